#pragma once

// Steps the switch of the agents without an "off" flag shares among its source files only.

#include "switches/JSONSpan.h"
#include "switches/ParkOutside.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace torvik::ParkOutside::detail {

/// The lines of an entry cut along its stretch; nothing for one stored without lines, or with what
/// its cut left between its neighbours.
const ParkedStore::Lines* stretchOf(const ParkedStore::Entry& entry);

/// The text with the entry put back: by its lines where they fit and `accept` takes the result,
/// else as a member written next to its neighbours, again only when `accept` takes it. The entry
/// is written with the file's line breaks (`withLineBreaks`) and indentation (`withIndentation`).
Expected<Put, ServerSwitch::SwitchError> putBack(std::string_view text,
                                                 const std::string& key,
                                                 const std::string& name,
                                                 const ParkedStore::Entry& entry,
                                                 const Parked& parked,
                                                 const std::function<bool(std::string_view)>& accept);

/// How text kept from a file goes back into it: as it was kept, or, where the file now breaks its
/// lines one way only and the kept text may break them the other way (the file was converted since
/// the entry went off), with line feeds or with carriage returns and line feeds.
enum class LineBreaks : unsigned char { asKept, lineFeed, carriageReturnLineFeed };

/// The way the text breaks its lines, as `LineBreaks` says: `asKept` for a text that breaks them
/// both ways or not at all.
LineBreaks lineBreaksOf(std::string_view text);

/// The kept text with its line breaks written that way, where it breaks them the other way only.
std::string withLineBreaks(std::string kept, LineBreaks breaks);

/// The entry (its text and every part of its lines) with its line breaks written that way, where
/// its file broke them the other way when it went off (`Lines::lineBreak`), or, kept without
/// that, where all of its parts together break them the other way only.
ParkedStore::Entry withLineBreaks(ParkedStore::Entry entry, LineBreaks breaks);

/// An entry made ready to go back into its file as the file is indented now.
struct Indented {
  ParkedStore::Entry entry;
  /// The file was indented anew since the entry went off, and the entry's lines could not follow
  /// (a line began with no whole number of levels): it goes back indented as it was.
  bool asKept = false;
};

/// The spaces and tabs before the member's key where only they stand between it and the start of
/// its line; nothing else.
std::optional<std::string> keyLineIndent(std::string_view text, const JSONSpan::Member& member);

/// The entry with its lines indented as its file is now, where the file was indented anew since
/// it went off: `levelNow` begins the line of the servers object's key now, and another began it
/// then (`Lines::level`); each line of the entry that began with n levels of then begins with n of
/// now. The entry as kept where the two agree, or either is not known.
Indented withIndentation(ParkedStore::Entry entry, const std::optional<std::string>& levelNow);

/// True when turning the parked entries back on into `off`, in every order (every order of up to
/// `kEveryOrderUpTo`, a fixed sample of orders of more), gives one text for each set of them that
/// is back, whatever the order they came back in: then no order of turning them on, one after
/// another or with others turned off in between (each checked so in turn), gives another text.
bool everyOrderAgrees(std::string_view off, const std::string& key, const Parked& parked);

/// Up to this many parked entries every order is tried; of more, a fixed sample.
inline constexpr std::size_t kEveryOrderUpTo = 5;

/// True when the entry, which does not go back into `text` by its lines, would, once the other
/// parked entries were back: then it is their order that keeps its lines out, not a change of the
/// file.
bool backByItsLinesAfterTheOthers(std::string_view text,
                                  const std::string& key,
                                  const std::string& name,
                                  const ParkedStore::Entry& entry,
                                  const Parked& others);

} // namespace torvik::ParkOutside::detail
