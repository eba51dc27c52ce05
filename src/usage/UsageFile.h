#pragma once

#include "usage/UsageBuckets.h"
#include "usage/UsageCursor.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unicode/timezone.h>

namespace torvik::UsageFile {

/// The version the store writes.
inline constexpr int64_t kVersion = 4;

/// Reader agent name to its cursor.
using Cursors = std::map<std::string, UsageCursor, std::less<>>;

/// What usage.json holds, brought up to the current version except for what needs the
/// readers (tool counts of older files) or the file system (its modification time).
struct Contents {
  std::optional<int64_t> version; ///< nothing in the oldest files
  Buckets buckets;
  ToolBuckets toolBuckets;
  Cursors cursors;
};

/// Decodes usage.json. Day keys of files before version 3 counted universal days and are moved
/// to the local day (in `zone`) of their last second. Nothing when the file does not have the
/// required shape; day keys that are not integers are skipped.
std::optional<Contents> decode(std::string_view bytes, const icu::TimeZone& zone);

/// Version 4 without whitespace and with every object's keys sorted.
std::string encode(const Buckets& buckets, const ToolBuckets& toolBuckets, const Cursors& cursors);

} // namespace torvik::UsageFile
