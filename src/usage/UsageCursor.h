#pragma once

#include "usage/UsageEvent.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik {

/// A history reader's saved position, with the rules that keep a call from being counted twice.
/// Keys are chosen by each reader (a file's key, a database's key, a fixed word); times are
/// milliseconds since 1970.
struct UsageCursor {
  using Map = std::map<std::string, int64_t, std::less<>>;

  /// The reader's positions: byte offsets, row ids, inode numbers.
  Map values;
  /// Per key, the time of the latest event already counted from it.
  Map newest;
  /// Events at or before this instant count as already counted everywhere (set when an old
  /// usage file without versions was migrated).
  std::optional<int64_t> countedBefore;
  /// Per key, set when the source started over: events at or before it are not counted again.
  Map restartCutoff;
  /// Items counted one by one, with each item's time, per kind.
  std::map<std::string, Map, std::less<>> countedKeys;

  bool operator==(const UsageCursor&) const = default;

  /// Marks that the source under `key` begins again from its start: its restart cut-off rises to
  /// the latest of its newest time, `countedBefore` and the old cut-off (nothing when none is
  /// present). The reader resets its own position.
  void startOver(std::string_view key);

  /// Raises `newest[key]` to the latest time among the events (nothing for none).
  void noteCounted(const std::vector<UsageEvent>& events, std::string_view key);

  /// The events strictly later than the later of `newest[key]` and `countedBefore`; all of them
  /// when neither is present.
  std::vector<UsageEvent> uncounted(std::vector<UsageEvent> events, std::string_view key) const;

  /// The events strictly later than `restartCutoff[key]`; all of them when it is absent.
  std::vector<UsageEvent> uncountedAfterRestart(std::vector<UsageEvent> events, std::string_view key) const;

  /// Moves what is filed under `from` to `to`; an entry already under `to` wins.
  void rekey(std::string_view from, std::string_view to);

  /// 64-bit FNV-1a of the text's bytes in lower-case hexadecimal without leading zeros: the same
  /// on every run and machine, so it can stand for a file path in a key.
  static std::string stableHash(std::string_view text);

  /// The JSON object of usage.json: all four maps always, "countedBefore" only when present.
  nlohmann::json toJson() const;
  /// Reads a cursor object; "values" is required, the other keys may be missing or null.
  /// Nothing when the object does not have that shape.
  static std::optional<UsageCursor> fromJson(const nlohmann::json& object);
};

} // namespace torvik
