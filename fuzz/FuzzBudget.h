#pragma once

// A bound on the work one input of an editor fuzz target may cost. Each costly check (a round trip
// through the planners, an edit read back by a strict reader) reads the whole text several times
// over, and an input may name several entries: run them all and a few kilobytes take seconds under
// the sanitizers. So each input runs the checks its budget holds, starting at a place its own
// bytes pick: every check keeps running, for a share of the inputs, and which ones ran is the same
// each time the input is run. A replay of the seeds without libFuzzer (`TORVIK_FUZZ_REPLAY`) has
// no time to share out, and runs every check of every seed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace torvik::fuzz {

#ifdef TORVIK_FUZZ_REPLAY
inline constexpr bool kEveryCheck = true;
#else
inline constexpr bool kEveryCheck = false;
#endif

/// One check and what it costs, in bytes of text read.
struct CostlyCheck {
  std::size_t cost = 0;
  std::function<void()> run;
};

/// A hash of the input (FNV-1a): where its round of checks starts.
inline std::uint64_t inputHash(std::string_view input) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : input) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  }
  return hash;
}

/// Runs the checks in turn from the one the input picks, round to the first, each while what it
/// costs fits in what is left of the budget; the first always runs, and a check too costly for
/// what is left is passed over for a cheaper one after it.
inline void runWithin(std::string_view input, const std::vector<CostlyCheck>& checks, std::size_t budget) {
  if (checks.empty()) {
    return;
  }
  const std::size_t first = static_cast<std::size_t>(inputHash(input) % checks.size());
  std::size_t spent = 0;
  for (std::size_t i = 0; i < checks.size(); ++i) {
    const CostlyCheck& check = checks[(first + i) % checks.size()];
    if (!kEveryCheck && i > 0 && spent + check.cost > budget) {
      continue;
    }
    spent += check.cost;
    check.run();
  }
}

} // namespace torvik::fuzz
