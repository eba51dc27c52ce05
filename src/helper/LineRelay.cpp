#include "helper/LineRelay.h"

#include <climits>
#include <cstring>

namespace torvik {

namespace {

char kLineFeed = '\n';
constexpr std::size_t kMaxParts = IOV_MAX - 2;

iovec part(const char* data, std::size_t size) {
  return iovec{const_cast<char*>(data), size};
}

} // namespace

LineRelay::LineRelay(HideFile& hideFile, Screen screen, Decide decide, Output output)
    : m_hideFile(hideFile), m_screen(std::move(screen)), m_decide(std::move(decide)),
      m_output(std::move(output)) {}

void LineRelay::feed(std::string_view chunk) {
  const auto list = m_hideFile.current();
  const auto& hidden = list->names;
  if (m_splitter.pendingSize() != 0) {
    // First the rest of a line begun in an earlier chunk, which is decided on whole.
    const void* first = std::memchr(chunk.data(), '\n', chunk.size());
    const std::size_t length =
        first == nullptr ? chunk.size()
                         : static_cast<std::size_t>(static_cast<const char*>(first) - chunk.data()) + 1;
    m_splitter.feed(chunk.substr(0, length), [&](std::string_view line) {
      if (hidden.empty()) {
        // Nothing is hidden: it needs no decision. It lies in the splitter's storage, which the
        // next line reuses, so it goes out at once.
        m_parts.push_back(part(line.data(), line.size()));
        m_parts.push_back(part(&kLineFeed, 1));
        flush();
      } else {
        addLine(line, false, hidden);
      }
    });
    flush();
    chunk.remove_prefix(length);
  }
  if (hidden.empty() || !m_screen(chunk, hidden)) {
    passWhole(chunk);
    return;
  }
  const char* const begin = chunk.data();
  const char* const end = begin + chunk.size();
  m_splitter.feed(chunk, [&](std::string_view line) {
    addLine(line, line.data() >= begin && line.data() < end, hidden);
  });
  flush();
}

// No line of the chunk needs a decision: its complete lines go on as one piece, without looking
// at each of them, and the unfinished tail waits for its line feed.
void LineRelay::passWhole(std::string_view chunk) {
  const void* last = ::memrchr(chunk.data(), '\n', chunk.size());
  if (last != nullptr) {
    const auto length = static_cast<std::size_t>(static_cast<const char*>(last) - chunk.data()) + 1;
    m_parts.push_back(part(chunk.data(), length));
    flush();
    chunk.remove_prefix(length);
  }
  m_splitter.feed(chunk, [](std::string_view) {}); // no line feed is left: this only keeps the tail
}

void LineRelay::addLine(std::string_view line, bool insideChunk, const ToolFilterCore::ToolNames& hidden) {
  Decision decision = m_decide(line, hidden);
  if (decision.kind == Decision::Kind::dropped) {
    return;
  }
  if (decision.kind == Decision::Kind::replaced) {
    m_replacements.push_back(std::move(decision.text));
    m_parts.push_back(part(m_replacements.back().data(), m_replacements.back().size()));
    m_parts.push_back(part(&kLineFeed, 1));
  } else if (!insideChunk) {
    // The collected tail of an earlier chunk: its storage is reused after this call.
    m_parts.push_back(part(line.data(), line.size()));
    m_parts.push_back(part(&kLineFeed, 1));
    flush();
    return;
  } else if (!m_parts.empty() &&
             static_cast<const char*>(m_parts.back().iov_base) + m_parts.back().iov_len == line.data()) {
    m_parts.back().iov_len += line.size() + 1; // joins the line before it, line feed included
  } else {
    m_parts.push_back(part(line.data(), line.size() + 1));
  }
  if (m_parts.size() >= kMaxParts) {
    flush();
  }
}

void LineRelay::flush() {
  if (!m_parts.empty()) {
    m_output(m_parts);
  }
  m_parts.clear();
  m_replacements.clear();
}

void LineRelay::finish() {
  if (auto last = m_splitter.finish()) {
    addLine(*last, false, m_hideFile.current()->names);
    flush();
  }
}

} // namespace torvik
