/*
 * Splits incoming bytes into lines at line feeds, however the chunks fall. feed carries an
 * unfinished line over in buffer, and finish, called at the end of input, gives out what is left.
 * While discarding is set, bytes are dropped up to the next line feed.
 */
#include "helper/StdinLineReader.h"

#include "platform/Unicode.h"

#include <cstring>

namespace torvik {

namespace {

StdinLineReader::Event decodedLine(const std::string& bytes) {
  return StdinLineReader::Event::line(Unicode::sanitizedUTF8(bytes));
}

} // namespace

std::vector<StdinLineReader::Event> StdinLineReader::feed(std::string_view chunk) {
  std::vector<Event> events;
  // A negative cap counts as 0; cast directly, it would become a huge limit.
  const auto cap = static_cast<std::uint64_t>(maxBytes < 0 ? 0 : maxBytes);
  while (!chunk.empty()) {
    const void* found = std::memchr(chunk.data(), '\n', chunk.size());
    if (found != nullptr) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - chunk.data());
      const std::string_view piece = chunk.substr(0, length);
      chunk.remove_prefix(length + 1);
      if (discarding) {
        discarding = false; // the over-long line ends here; it was reported already
      } else if (buffer.size() + piece.size() > cap) {
        // discarding stays false because this line's feed has already been consumed.
        events.push_back(Event::tooLong());
      } else {
        buffer.append(piece);
        events.push_back(decodedLine(buffer));
      }
      buffer.clear();
      continue;
    }
    if (!discarding) {
      if (buffer.size() + chunk.size() > cap) {
        // Report now and drop the bytes at once, so memory stays bounded by the cap.
        events.push_back(Event::tooLong());
        discarding = true;
        buffer.clear();
        // clear alone may keep the capacity.
        buffer.shrink_to_fit();
      } else {
        buffer.append(chunk);
      }
    }
    chunk = {};
  }
  return events;
}

std::optional<StdinLineReader::Event> StdinLineReader::finish() {
  std::optional<Event> last;
  // A line being skipped was already reported, so it yields nothing here.
  if (!discarding && !buffer.empty()) {
    last = decodedLine(buffer);
  }
  buffer.clear();
  discarding = false;
  return last;
}

} // namespace torvik
