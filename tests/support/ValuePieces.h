#pragma once

#include "masking/SecretMask.h"
#include "platform/Unicode.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What "no piece of a secret shows" means in the masking tests and fuzz targets: no run of three
// characters or more of the value, as the text reads (invisible characters out, each run of white
// space one space), appears in the shown text; and no mask is cut.
namespace torvik::test {

/// The text as it reads: invisible characters, joiners and non-joiners out, each run of white space one
/// space.
inline std::string asItReads(std::string_view text) {
  std::string out;
  bool space = false;
  for (const char32_t c : Unicode::codePoints(SecretMask::withoutInvisibles(text))) {
    if (c == 0x200C || c == 0x200D) {
      continue;
    }
    if (Unicode::isWhitespaceOrNewline(c)) {
      space = true;
      continue;
    }
    if (space && !out.empty()) {
      out += ' ';
    }
    space = false;
    out += Unicode::encode(c);
  }
  return out;
}

/// The first run of at least `shortest` characters (grapheme clusters) of `value` (as it reads)
/// that `shown` holds, neither beginning nor ending with a space; nothing when none does.
inline std::optional<std::string>
pieceShown(std::string_view shown, std::string_view value, std::size_t shortest = 3) {
  const std::string text = asItReads(shown);
  const std::string reads = asItReads(value);
  const std::vector<std::size_t> bounds = Unicode::graphemeBoundaries(reads);
  const auto isSpace = [&](std::size_t i) {
    return reads.substr(bounds[i], bounds[i + 1] - bounds[i]) == " ";
  };
  for (std::size_t begin = 0; begin + 1 < bounds.size(); ++begin) {
    if (isSpace(begin)) {
      continue;
    }
    for (std::size_t end = begin + shortest - 1; end + 1 < bounds.size(); ++end) {
      const std::string piece = reads.substr(bounds[begin], bounds[end + 1] - bounds[begin]);
      if (text.find(piece) == std::string::npos) {
        break; // a longer run holds this one
      }
      if (!isSpace(end)) {
        return piece;
      }
    }
  }
  return std::nullopt;
}

/// A run of bullets whose length is no multiple of four: a mask that was cut.
inline bool holdsCutMask(std::string_view shown) {
  std::size_t run = 0;
  for (std::size_t at = 0; at <= shown.size(); ++at) {
    if (at < shown.size() && shown.substr(at).starts_with("\u2022")) {
      ++run;
      at += 2;
      continue;
    }
    if (run % 4 != 0) {
      return true;
    }
    run = 0;
  }
  return false;
}

/// Values of every kind that masking must hide whole: with spaces, beyond ASCII, with invisible
/// characters inside, over lines, inside another value, given as an argument or in a URL.
struct PlantedValue {
  const char* name;
  std::vector<std::string> known;
  std::string printed;
  std::vector<std::string> secrets; ///< no piece of these may show
};

inline std::vector<PlantedValue> plantedValues() {
  const std::string key = "mNvXqoqT9jk2pqL/9Yg5s8F8hNzWk9bZw3oRk+eF/yp0lHzQ==";
  return {
      {"plain", {"hunter-Vex9-plum"}, "hunter-Vex9-plum", {"hunter-Vex9-plum"}},
      {"spaces",
       {"correct horse battery staple"},
       "correct horse battery staple",
       {"correct horse battery staple"}},
      {"unicode",
       {"p\u00e4ssw\u00f6rd-\u03a9mega-\u043a\u043b\u044e\u044777"},
       "p\u00e4ssw\u00f6rd-\u03a9mega-\u043a\u043b\u044e\u044777",
       {"p\u00e4ssw\u00f6rd-\u03a9mega-\u043a\u043b\u044e\u044777"}},
      {"a direction mark inside", {"hunter-Vex9-plum"}, "hunter-V\u200eex9-plum", {"hunter-Vex9-plum"}},
      {"an isolate inside", {"argKey-Nimbus-4470"}, "argKey-\u2066Nimbus-4470\u2069", {"argKey-Nimbus-4470"}},
      {"an override inside", {"hunter-Vex9-plum"}, "hunter-Vex9\u202E-plum", {"hunter-Vex9-plum"}},
      {"a zero-width space inside", {"hunter-Vex9-plum"}, "hun\u200Bter-Vex9-plum", {"hunter-Vex9-plum"}},
      {"an Arabic letter mark inside", {"hunter-Vex9-plum"}, "hunter-Vex9-\u061Cplum", {"hunter-Vex9-plum"}},
      {"lines printed as lines",
       {"line1-Ruby\nline2-Topaz"},
       "line1-Ruby\nline2-Topaz",
       {"line1-Ruby line2-Topaz"}},
      {"lines printed on one line",
       {"line1-Ruby\nline2-Topaz"},
       "line1-Ruby line2-Topaz",
       {"line1-Ruby line2-Topaz"}},
      {"one line of a private key",
       {"-----BEGIN PRIVATE KEY-----\n" + key + "\n-----END PRIVATE KEY-----"},
       "bad key - " + key,
       {key}},
      {"a tab", {"tab\tSeparated-99"}, "tab\tSeparated-99", {"tab Separated-99"}},
      {"one value inside another",
       {"Wizard-Falcon", "plumbago-Wizard-Falcon-2291"},
       "plumbago-Wizard-Falcon-2291",
       {"plumbago-Wizard-Falcon-2291"}},
      {"an --api-key= argument",
       SecretMask::hiddenInCommandLine("srv", {"--api-key=argKey-Nimbus-4470"}),
       "--api-key=argKey-Nimbus-4470",
       {"argKey-Nimbus-4470"}},
      {"a percent-encoded URL password, decoded",
       SecretMask::urlSecrets("https://me:p%40ss%2Fw0rd-Zq7@db.example/x"),
       "password p@ss/w0rd-Zq7 refused",
       {"p@ss/w0rd-Zq7"}},
      {"a percent-encoded URL password, as written",
       SecretMask::urlSecrets("https://me:p%40ss%2Fw0rd-Zq7@db.example/x"),
       "password p%40ss%2Fw0rd-Zq7 refused",
       {"p%40ss%2Fw0rd-Zq7", "p@ss/w0rd-Zq7"}},
  };
}

} // namespace torvik::test
