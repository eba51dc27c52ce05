#include "usage/ByteSearch.h"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace torvik::ByteSearch {

namespace {

// The search compares the needle's first and last bytes at many positions at once and looks
// closer only where both match, which is rare for a marker such as "mcp__" in prose and JSON.

// The first start among the candidates in `mask` (bit i: position at + i) where the whole
// needle matches.
const char* verify(const char* at, unsigned mask, std::string_view needle) {
  for (; mask != 0; mask &= mask - 1) {
    const char* start = at + __builtin_ctz(mask);
    if (std::memcmp(start + 1, needle.data() + 1, needle.size() - 2) == 0) {
      return start;
    }
  }
  return nullptr;
}

#if defined(__x86_64__)
// 64 positions per step with AVX2, where the processor has it. Leaves `haystack` at the first
// start it did not look at when the needle is not found.
[[gnu::target("avx2")]] const char* findWide(std::string_view& haystack, std::string_view needle) {
  const __m256i first = _mm256_set1_epi8(needle.front());
  const __m256i last = _mm256_set1_epi8(needle.back());
  const char* at = haystack.data();
  const char* const startsEnd = haystack.data() + haystack.size() - needle.size() + 1; // past the last start
  for (; at + 64 <= startsEnd; at += 64) {
    const char* tail = at + needle.size() - 1;
    const __m256i a =
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), first),
                         _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail)), last));
    const __m256i b = _mm256_and_si256(
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)), first),
        _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail + 32)), last));
    const __m256i either = _mm256_or_si256(a, b);
    if (_mm256_testz_si256(either, either)) {
      continue;
    }
    if (const char* found = verify(at, static_cast<unsigned>(_mm256_movemask_epi8(a)), needle)) {
      return found;
    }
    if (const char* found = verify(at + 32, static_cast<unsigned>(_mm256_movemask_epi8(b)), needle)) {
      return found;
    }
  }
  haystack.remove_prefix(static_cast<std::size_t>(at - haystack.data()));
  return nullptr;
}
#endif

#if defined(__SSE2__)
// 16 positions per step. Leaves `haystack` at the first start it did not look at when the needle
// is not found.
const char* findNarrow(std::string_view& haystack, std::string_view needle) {
  const __m128i first = _mm_set1_epi8(needle.front());
  const __m128i last = _mm_set1_epi8(needle.back());
  const char* at = haystack.data();
  const char* const startsEnd = haystack.data() + haystack.size() - needle.size() + 1;
  for (; at + 16 <= startsEnd; at += 16) {
    const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + needle.size() - 1));
    const int mask =
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(heads, first), _mm_cmpeq_epi8(tails, last)));
    if (mask != 0) {
      if (const char* found = verify(at, static_cast<unsigned>(mask), needle)) {
        return found;
      }
    }
  }
  haystack.remove_prefix(static_cast<std::size_t>(at - haystack.data()));
  return nullptr;
}
#endif

} // namespace

const char* find(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) {
    return haystack.data();
  }
  if (haystack.size() < needle.size()) {
    return nullptr;
  }
  if (needle.size() >= 2) {
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
      if (const char* found = findWide(haystack, needle)) {
        return found;
      }
    }
#endif
#if defined(__SSE2__)
    if (const char* found = findNarrow(haystack, needle)) {
      return found;
    }
#endif
  }
  return static_cast<const char*>(::memmem(haystack.data(), haystack.size(), needle.data(), needle.size()));
}

} // namespace torvik::ByteSearch
