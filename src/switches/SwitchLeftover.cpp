#include "switches/SwitchLeftover.h"

#include "discovery/ServerSwitch.h"
#include "masking/SecretMask.h"
#include "model/CardText.h"
#include "model/SecretMaskConfig.h"
#include "platform/Json.h"
#include "platform/Unicode.h"
#include "switches/ConfigLines.h"
#include "switches/JSONSpanEditor.h"

#include <vector>

namespace torvik::SwitchLeftover {

namespace {

using Kind = SwitchMechanism::Kind;

/// What differs between two texts, each piece quoted as its file writes it.
struct Pieces {
  std::vector<std::string> added;                             ///< there now, not before
  std::vector<std::pair<std::string, std::string>> rewritten; ///< before, and as it is now
  bool spacing = false; ///< the texts differ, but in none of the pieces above

  bool empty() const { return added.empty() && rewritten.empty() && !spacing; }
};

std::string quotedPiece(std::string_view text, const Known& known) {
  return "`" + SecretMask::scrub(text, known.computer, known.own) + "`";
}

/// One JSON member as a line of its file would read: the key, a colon and the compact value.
std::string memberText(const std::string& key, const nlohmann::json& value) {
  return JSONSpanEditor::quoted(key) + ": " + Json::dump(value);
}

/// The members of `now` that `was` lacks or holds with another value, object by object.
void jsonPieces(const nlohmann::json& was, const nlohmann::json& now, Pieces& pieces) {
  for (const auto& [key, value] : now.items()) {
    const auto old = was.find(key);
    if (old == was.end()) {
      pieces.added.push_back(memberText(key, value));
    } else if (*old != value) {
      if (old->is_object() && value.is_object()) {
        jsonPieces(*old, value, pieces);
      } else {
        pieces.rewritten.emplace_back(memberText(key, *old), memberText(key, value));
      }
    }
  }
}

/// The lines between the common leading and trailing runs, trimmed; blank ones left out.
std::vector<std::string> window(std::string_view text, std::size_t from, std::size_t count) {
  const std::vector<std::string> lines = ConfigLines::split(text);
  std::vector<std::string> kept;
  for (std::size_t i = from; i < from + count && i < lines.size(); ++i) {
    std::string line = Unicode::trimmed(ConfigLines::body(lines[i]));
    if (!line.empty()) {
      kept.push_back(std::move(line));
    }
  }
  return kept;
}

/// The changed lines of a line-based file: lines added, or lines written anew one for one.
void linePieces(std::string_view was, std::string_view now, Pieces& pieces) {
  const ConfigLines::ChangedLines changed = ConfigLines::changedLines(was, now);
  const std::vector<std::string> removed = window(was, changed.prefix, changed.removed);
  const std::vector<std::string> added = window(now, changed.prefix, changed.added);
  if (removed.empty()) {
    pieces.added = added;
  } else if (removed.size() == added.size()) {
    for (std::size_t i = 0; i < added.size(); ++i) {
      if (removed[i] != added[i]) {
        pieces.rewritten.emplace_back(removed[i], added[i]);
      }
    }
  }
}

bool isLineBased(const SwitchMechanism& mechanism) {
  return mechanism.kind() == Kind::toml || mechanism.kind() == Kind::yaml;
}

bool isParked(const SwitchMechanism& mechanism) {
  return mechanism.kind() == Kind::parkOutside || mechanism.kind() == Kind::park;
}

/// The pieces by which `now` differs from `was` (absent or blank: no file, or nothing in it).
Pieces
differences(const std::optional<std::string>& was, std::string_view now, const SwitchMechanism& mechanism) {
  Pieces pieces;
  const std::string_view old = was ? std::string_view(*was) : std::string_view();
  if (isLineBased(mechanism)) {
    linePieces(old, now, pieces);
  } else {
    const std::optional<nlohmann::json> before =
        was && !ServerSwitch::isBlank(*was) ? ServerSwitch::jsonObject(*was) : nlohmann::json::object();
    const std::optional<nlohmann::json> after = ServerSwitch::jsonObject(now);
    if (before && after && before->is_object() && after->is_object()) {
      jsonPieces(*before, *after, pieces);
    }
  }
  pieces.spacing = pieces.added.empty() && pieces.rewritten.empty() && old != now;
  return pieces;
}

std::vector<std::string> quotedAll(const std::vector<std::string>& pieces, const Known& known) {
  std::vector<std::string> quoted;
  for (const std::string& piece : pieces) {
    quoted.push_back(quotedPiece(piece, known));
  }
  return quoted;
}

/// "`a` as `b`" for each piece written anew.
std::string rewrittenWords(const Pieces& pieces, const Known& known) {
  std::vector<std::string> each;
  for (const auto& [was, now] : pieces.rewritten) {
    each.push_back(quotedPiece(was, known) + " as " + quotedPiece(now, known));
  }
  return CardText::list(each);
}

/// Whether the value of an "on" is a marker that stays: a flag, or a list or object left empty.
bool staysAsMarker(const nlohmann::json& value) {
  return !value.is_structured() || value.empty();
}

} // namespace

std::optional<std::string> afterOffThenOn(const std::optional<std::string>& before,
                                          std::string_view back,
                                          const SwitchMechanism& mechanism,
                                          const Known& known) {
  if (isParked(mechanism) || (before && *before == back)) {
    return std::nullopt;
  }
  const Pieces pieces = differences(before, back, mechanism);
  if (!before) {
    if (pieces.added.empty()) {
      return "This file is new: turning it on again leaves it in place.";
    }
    return "This file is new: turning it on again leaves it in place, holding " +
           CardText::list(quotedAll(pieces.added, known)) + ".";
  }
  std::vector<std::string> sentences;
  if (!pieces.added.empty()) {
    sentences.push_back("Turning it on again leaves " + CardText::list(quotedAll(pieces.added, known)) +
                        " in the file.");
  }
  if (!pieces.rewritten.empty()) {
    sentences.push_back("Turning it on again writes " + rewrittenWords(pieces, known) + ".");
  }
  if (pieces.spacing) {
    sentences.emplace_back("Turning it on again leaves some of the file's spacing as torvik writes it.");
  }
  std::string text;
  for (const std::string& sentence : sentences) {
    text += (text.empty() ? "" : " ") + sentence;
  }
  return text;
}

std::optional<std::string> afterOn(std::string_view before,
                                   std::string_view after,
                                   const SwitchMechanism& mechanism,
                                   const Known& known) {
  if (isParked(mechanism) || before == after) {
    return std::nullopt;
  }
  std::vector<std::string> staying;
  if (isLineBased(mechanism)) {
    Pieces pieces;
    linePieces(before, after, pieces);
    staying = pieces.added;
    for (const auto& rewritten : pieces.rewritten) {
      staying.push_back(rewritten.second);
    }
  } else {
    const std::optional<nlohmann::json> was = ServerSwitch::jsonObject(before);
    const std::optional<nlohmann::json> now = ServerSwitch::jsonObject(after);
    if (!was || !now) {
      return std::nullopt;
    }
    // Only the members whose new value says "on" by itself: a flag, or a list left empty.
    const auto markers = [](const nlohmann::json& old, const nlohmann::json& value, auto& self,
                            std::vector<std::string>& found) -> void {
      for (const auto& [key, member] : value.items()) {
        const auto previous = old.find(key);
        if (previous != old.end() && *previous == member) {
          continue;
        }
        if (previous != old.end() && previous->is_object() && member.is_object()) {
          self(*previous, member, self, found);
        } else if (staysAsMarker(member)) {
          found.push_back(memberText(key, member));
        }
      }
    };
    if (was->is_object() && now->is_object()) {
      markers(*was, *now, markers, staying);
    }
  }
  if (staying.empty()) {
    return std::nullopt;
  }
  return CardText::list(quotedAll(staying, known)) + (staying.size() == 1 ? " stays" : " stay") +
         " in the file.";
}

} // namespace torvik::SwitchLeftover
