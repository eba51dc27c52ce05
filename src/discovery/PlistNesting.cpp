/*
 * Measures how deep a property list nests, and how large a binary one would grow, without building
 * its tree. The leading bytes choose between two walks. The binary one first has its trailer
 * checked by open(), which must succeed before the other methods are used, and then follows
 * references with a stack of its own, keeping the finished size of each object. The XML one scans
 * for container tags and tracks the depth.
 */
#include "discovery/PlistNesting.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace torvik::PlistNesting {

namespace {

constexpr std::size_t kTrailerSize = 32;

std::optional<std::uint64_t> readBigEndian(std::string_view bytes, std::uint64_t at, std::size_t width) {
  // The position is compared with the size before the subtraction, which would otherwise wrap
  // around. Eight bytes are the most that the result can hold.
  if (width == 0 || width > 8 || at > bytes.size() || bytes.size() - at < width) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// The object table of a binary list, enough to walk its containers.
class BinaryList {
public:
  bool open(std::string_view bytes) {
    m_bytes = bytes;
    if (bytes.size() < 8 + kTrailerSize) {
      return false;
    }
    const std::size_t trailer = bytes.size() - kTrailerSize;
    m_offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    m_refSize = static_cast<unsigned char>(bytes[trailer + 7]);
    const auto count = readBigEndian(bytes, trailer + 8, 8);
    const auto top = readBigEndian(bytes, trailer + 16, 8);
    const auto table = readBigEndian(bytes, trailer + 24, 8);
    // Dividing the room before the trailer avoids a product that could overflow. With the trailer
    // at 68, the table at 48 and offsets of 2 bytes, at most 10 objects fit. This also bounds the
    // arrays that are later sized by the count.
    if (!count || !top || !table || m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 ||
        *count == 0 || *top >= *count || *table >= trailer || *count > (trailer - *table) / m_offsetSize) {
      return false;
    }
    m_count = *count;
    m_top = *top;
    m_table = *table;
    return true;
  }

  std::uint64_t count() const { return m_count; }
  std::uint64_t top() const { return m_top; }

  // The references a container holds (none for other values); nothing when malformed.
  std::optional<std::vector<std::uint64_t>> children(std::uint64_t object) const {
    // The object number must be below the count; open() checks this for the top object and the
    // loop below for each reference.
    const auto offset = readBigEndian(m_bytes, m_table + object * m_offsetSize, m_offsetSize);
    if (!offset || *offset >= m_bytes.size()) {
      return std::nullopt;
    }
    const auto marker = static_cast<unsigned char>(m_bytes[*offset]);
    const unsigned type = marker >> 4;
    // Arrays, ordered sets and sets hold references; dictionaries hold key and value references.
    if (type != 0xA && type != 0xB && type != 0xC && type != 0xD) {
      return std::vector<std::uint64_t>{};
    }
    std::uint64_t entries = marker & 0x0F;
    std::uint64_t at = *offset + 1;
    // A low half of 0x0F says that the length follows as an integer object. The bytes DF 10 14 are
    // a dictionary with a length one byte wide, 20, so 40 references start three bytes after the
    // marker.
    if (entries == 0x0F) {
      const auto sizeMarker = readBigEndian(m_bytes, at, 1);
      if (!sizeMarker || (*sizeMarker >> 4) != 0x1 || (*sizeMarker & 0x0F) > 3) {
        return std::nullopt;
      }
      const std::size_t width = std::size_t{1} << (*sizeMarker & 0x0F);
      const auto length = readBigEndian(m_bytes, at + 1, width);
      if (!length) {
        return std::nullopt;
      }
      entries = *length;
      at += 1 + width;
    }
    const std::uint64_t refs = type == 0xD ? entries * 2 : entries;
    // The first test also covers the doubling for dictionaries: a length large enough to make it
    // wrap exceeds the size of the data. The last one keeps the reservation below within what the
    // bytes can hold.
    if (entries > m_bytes.size() || at > m_bytes.size() || refs > (m_bytes.size() - at) / m_refSize) {
      return std::nullopt;
    }
    std::vector<std::uint64_t> out;
    out.reserve(static_cast<std::size_t>(refs));
    for (std::uint64_t i = 0; i < refs; ++i) {
      const auto ref = readBigEndian(m_bytes, at + i * m_refSize, m_refSize);
      if (!ref || *ref >= m_count) {
        return std::nullopt;
      }
      out.push_back(*ref);
    }
    return out;
  }

private:
  std::string_view m_bytes;
  std::size_t m_offsetSize = 0;
  std::size_t m_refSize = 0;
  std::uint64_t m_count = 0;
  std::uint64_t m_top = 0;
  std::uint64_t m_table = 0;
};

// Walks the object graph without recursion: every object's expanded size is computed once, a
// cycle or a path deeper than the limit refuses the list.
bool binaryIsSafe(std::string_view bytes) {
  BinaryList list;
  if (!list.open(bytes)) {
    return false;
  }
  // Zero can mark an unfinished object because a finished size is at least 1, the object itself.
  constexpr std::uint64_t kUnknown = 0;
  std::vector<std::uint64_t> expanded(static_cast<std::size_t>(list.count()), kUnknown);
  std::vector<bool> onPath(static_cast<std::size_t>(list.count()), false);
  struct Frame {
    std::uint64_t object;
    std::vector<std::uint64_t> children;
    std::size_t next = 0;
    std::uint64_t size = 1;
  };
  std::vector<Frame> path;
  const auto enter = [&](std::uint64_t object) {
    auto children = list.children(object);
    // Plain values get a frame too, so the limit applies to the whole path and not just to its
    // containers.
    if (!children || path.size() >= static_cast<std::size_t>(kMaxDepth)) {
      return false;
    }
    onPath[object] = true;
    path.push_back({object, std::move(*children)});
    return true;
  };
  if (!enter(list.top())) {
    return false;
  }
  while (!path.empty()) {
    Frame& frame = path.back();
    if (frame.next < frame.children.size()) {
      const std::uint64_t child = frame.children[frame.next++];
      // This must come before the size lookup: an object still on the path has no size yet and
      // would be entered again without end.
      if (onPath[child]) {
        return false;
      }
      if (expanded[child] == kUnknown) {
        if (!enter(child)) {
          return false;
        }
        // Entering a child may move the frames in memory, so the reference to the current one must
        // not be used after it. The child's size is added when its frame is finished.
        continue;
      }
      // A shared object counts in full for each reference: one of size 3 held twice makes its
      // parent 1 + 3 + 3 = 7. Checking after each addition keeps the sum far from overflow.
      frame.size += expanded[child];
      if (frame.size > kMaxValues) {
        return false;
      }
      continue;
    }
    // The frame is moved out first because removing it from the path destroys it.
    const Frame done = std::move(frame);
    path.pop_back();
    onPath[done.object] = false;
    expanded[done.object] = done.size;
    if (!path.empty()) {
      path.back().size += done.size;
      if (path.back().size > kMaxValues) {
        return false;
      }
    }
  }
  return true;
}

// Counts container tags; text that only looks like a tag (in a comment) can only make the
// count higher, never lower.
bool xmlIsSafe(std::string_view text) {
  int depth = 0;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    const std::string_view rest = text.substr(at + 1);
    const bool closing = rest.starts_with('/');
    const std::string_view name = closing ? rest.substr(1) : rest;
    if (!name.starts_with("array") && !name.starts_with("dict")) {
      continue;
    }
    if (closing) {
      depth = depth > 0 ? depth - 1 : 0;
      continue;
    }
    const std::size_t end = rest.find('>');
    // An empty container such as "<dict/>" opens and closes at once and adds no depth.
    if (end != std::string_view::npos && end > 0 && rest[end - 1] == '/') {
      continue;
    }
    if (++depth > kMaxDepth) {
      return false;
    }
  }
  return true;
}

} // namespace

bool isSafe(std::string_view bytes) {
  return bytes.starts_with("bplist00") ? binaryIsSafe(bytes) : xmlIsSafe(bytes);
}

} // namespace torvik::PlistNesting
