#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// What stat() says about a watched file: enough to tell a real change from a stray event.
/// Taken through symbolic links, so a linked config notices edits of the file it links to.
struct Signature {
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedSeconds = 0;
  int64_t modifiedNanoseconds = 0;

  bool operator==(const Signature&) const = default;

  /// The signature of the file at the path; nothing when stat() fails (a missing file).
  static std::optional<Signature> of(const std::string& path);
};

/// One signature per watched path; no value for a path that could not be stat-ed.
using SignatureTable = std::map<std::string, std::optional<Signature>>;

/// The signatures of every path, taken now.
SignatureTable takeSignatures(const std::vector<std::string>& paths);

} // namespace torvik
