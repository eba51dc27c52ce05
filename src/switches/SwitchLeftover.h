#pragma once

#include "discovery/SwitchMechanism.h"
#include "masking/KnownSet.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What a server switch leaves in its file that an "on" does not take out again, in words for
/// the preview. An "off" that adds a flag, a line or a list, or that makes the file, is undone by
/// an "on" that says "on" there rather than by one that takes them out (an "on" that removed
/// lines would have to guess which ones the user wrote): the preview says exactly what stays,
/// quoting it as the file will have it. Entries parked whole, in their file or outside it, say
/// their own words.
namespace torvik::SwitchLeftover {

/// What the quoted pieces are masked with besides the secret shapes: the planned entries' known
/// values and the computer's (a piece may be a whole line, which may hold a neighbour's values).
struct Known {
  std::vector<std::string> own;
  const SecretMask::KnownSet* computer = nullptr;
};

/// The sentence of an "off" change, from the text before it (`before`; absent: the file does not
/// exist yet) and the text its planned "on" gives back (`back`): nothing when the bytes come back
/// as they were.
std::optional<std::string> afterOffThenOn(const std::optional<std::string>& before,
                                          std::string_view back,
                                          const SwitchMechanism& mechanism,
                                          const Known& known = {});

/// The sentence of an "on" change from `before` to `after`: the flags and lines that stay in the
/// file saying "on", and a blocked list that stays empty; nothing when the "on" leaves none.
std::optional<std::string> afterOn(std::string_view before,
                                   std::string_view after,
                                   const SwitchMechanism& mechanism,
                                   const Known& known = {});

} // namespace torvik::SwitchLeftover
