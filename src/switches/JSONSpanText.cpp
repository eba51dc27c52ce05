/*
 * Maps code-point positions to byte offsets, replaces byte ranges in a text, and scans for the
 * line breaks and indentation an edit has to match. The functions share no state; they work only
 * on what they are passed. Positions counted in code points have to go through byteOffsets first,
 * because the splices and the scans take bytes.
 */
#include "switches/JSONSpanText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace torvik::JSONSpanEditor::detail {

namespace {

// A UTF-8 continuation byte has 10 as its top two bits; a byte with other top bits begins a code
// point.
bool isLeadByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

bool isSpaceOrTab(char c) {
  return c == ' ' || c == '\t';
}

} // namespace

std::vector<std::size_t> byteOffsets(std::string_view text, const std::vector<std::size_t>& codePoints) {
  std::vector<std::size_t> order(codePoints.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Visiting the positions in ascending order lets one forward walk serve them all, while the
  // answers keep the caller's order: for "aéb" and positions {2, 1} the walk finds byte 1, then
  // byte 3, and returns {3, 1}.
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return codePoints[a] < codePoints[b]; });
  std::vector<std::size_t> offsets(codePoints.size(), text.size());
  std::size_t byte = 0;
  std::size_t codePoint = 0;
  for (const std::size_t index : order) {
    const std::size_t wanted = codePoints[index];
    while (byte < text.size() && codePoint < wanted) {
      // Eight ASCII bytes at a time are eight code points; the files edited are mostly ASCII.
      if (wanted - codePoint >= 8 && text.size() - byte >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + byte, sizeof word);
        // No high bit set means eight ASCII bytes. The check on `wanted` above keeps this jump
        // from passing the position sought.
        if ((word & 0x8080808080808080ULL) == 0) {
          byte += 8;
          codePoint += 8;
          continue;
        }
      }
      ++byte; // one code point: its lead byte and the continuation bytes after it
      while (byte < text.size() && !isLeadByte(text[byte])) {
        ++byte;
      }
      ++codePoint;
    }
    offsets[index] = byte;
  }
  return offsets;
}

std::string applySplices(std::string_view text, std::vector<Splice> splices) {
  std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.from < b.from; });
  std::size_t extra = 0;
  for (const Splice& splice : splices) {
    extra += splice.insert.size();
  }
  std::string result;
  result.reserve(text.size() + extra);
  std::size_t copied = 0;
  for (const Splice& splice : splices) {
    // `copied` is how far the source has been used up; the maximum keeps it from moving backwards.
    const std::size_t from = std::max(splice.from, copied);
    result.append(text.substr(copied, from - copied));
    result.append(splice.insert);
    copied = std::max(from, splice.to);
  }
  result.append(text.substr(std::min(copied, text.size())));
  return result;
}

std::string_view lineBreak(std::string_view text) {
  return text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
}

std::optional<std::string> lineIndentAt(std::string_view text, std::size_t byte) {
  std::size_t start = std::min(byte, text.size());
  while (start > 0 && isSpaceOrTab(text[start - 1])) {
    --start;
  }
  // Stopping at anything but a line feed or the start of the text means the offset is not first on
  // its line.
  if (start > 0 && text[start - 1] != '\n') {
    return std::nullopt;
  }
  return std::string(text.substr(start, byte - start));
}

std::string leadingWhitespaceAt(std::string_view text, std::size_t byte) {
  // The search ends before the offset, so an offset on a line feed belongs to the line which that
  // feed ends.
  const std::size_t lineFeed = text.substr(0, std::min(byte, text.size())).rfind('\n');
  std::size_t start = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
  std::size_t end = start;
  while (end < text.size() && isSpaceOrTab(text[end])) {
    ++end;
  }
  return std::string(text.substr(start, end - start));
}

// `limit` must not exceed the text's size; a `from` at or past it comes back unchanged.
std::size_t skipWhitespace(std::string_view text, std::size_t from, std::size_t limit) {
  while (from < limit && isJSONWhitespace(text[from])) {
    ++from;
  }
  return from;
}

} // namespace torvik::JSONSpanEditor::detail
