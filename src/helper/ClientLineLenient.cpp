#include "helper/ClientLine.h"
#include "helper/LenientJson.h"

#include <cstdint>
#include <utility>

namespace torvik::ClientLine {

namespace {

// What an open container is to the filter. Only the first three levels can matter (a batch, a
// request in it, that request's params); everything deeper is only read past.
enum class Role : std::uint8_t { other, batch, request, params };

// What a member's value is to the filter.
enum class Slot : std::uint8_t { none, id, method, params, name };

constexpr std::size_t kRoleDepths = 4; // depth 0 is outside every container

// An id as reply text: its received text without the spaces between tokens, and with a control
// character inside a string, which a lenient reader let through, written as its escape, so that
// the reply stays one line that strict readers take.
std::string compactId(std::string_view raw) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(raw.size());
  bool inString = false;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (!inString) {
      if (!LenientJson::isSpace(c)) {
        text += c;
      }
      inString = c == '"';
    } else if (c == '\\' && i + 1 < raw.size()) {
      text += c;
      text += raw[++i];
    } else if (static_cast<unsigned char>(c) < 0x20) {
      text += "\\u00";
      text += kHex[(c >> 4) & 0xF];
      text += kHex[c & 0xF];
    } else {
      text += c;
      inString = c != '"';
    }
  }
  return text;
}

// What the lenient reader meets, kept where it decides what the line does: the first three levels
// (a batch, a request in it, that request's params) and the ids.
class RequestReader final : public LenientJson::Handler {
public:
  explicit RequestReader(std::string_view text) : m_text(text) {}

  Read take() { return std::move(m_read); }

  void open(bool object, std::size_t start) override {
    const std::size_t depth = m_depth;
    const Slot slot = currentSlot();
    Role role = Role::other;
    if (depth == 0) {
      role = object ? Role::request : Role::batch;
      m_read.batch = !object;
    } else if (roleAt(depth) == Role::batch && object) {
      role = Role::request;
    } else if (slot == Slot::params && object) {
      role = Role::params;
    }
    // A repeated member counts with its last value, so a container in a member's place undoes
    // what an earlier value of that member said.
    switch (slot) {
    case Slot::id:
      m_capture = IdCapture{depth + 1, start, m_request};
      break;
    case Slot::method:
      request().callsTool = false;
      break;
    case Slot::params:
    case Slot::name:
      request().tool.reset();
      break;
    case Slot::none:
      break;
    }
    ++m_depth;
    if (m_depth < kRoleDepths) {
      m_roles[m_depth] = role;
      m_keys[m_depth].clear();
    }
    if (role == Role::request) {
      m_request = m_read.requests.size();
      m_read.requests.emplace_back();
    }
  }

  void close(std::size_t end) override {
    if (m_capture && m_capture->depth == m_depth) {
      m_read.requests[m_capture->request].id =
          compactId(m_text.substr(m_capture->start, end - m_capture->start));
      m_capture.reset();
    }
    --m_depth;
  }

  bool wantsText(bool key) override {
    if (key) {
      const Role role = roleAt(m_depth);
      return role == Role::request || role == Role::params;
    }
    const Slot slot = currentSlot();
    return slot == Slot::method || slot == Slot::name;
  }

  void key(std::string_view text) override {
    if (m_depth < kRoleDepths) {
      m_keys[m_depth] = text;
    }
  }

  void scalar(LenientJson::Scalar kind, std::size_t start, std::size_t end, std::string_view text) override {
    const bool isString = kind == LenientJson::Scalar::string;
    switch (currentSlot()) {
    case Slot::id:
      if (kind == LenientJson::Scalar::null) {
        request().id.reset();
      } else {
        request().id = compactId(m_text.substr(start, end - start));
      }
      break;
    case Slot::method:
      request().callsTool = isString && text == "tools/call";
      break;
    case Slot::params:
      request().tool.reset();
      break;
    case Slot::name:
      if (isString) {
        request().tool = std::string(text);
      } else {
        request().tool.reset();
      }
      break;
    case Slot::none:
      break;
    }
  }

private:
  Role roleAt(std::size_t depth) const { return depth < kRoleDepths ? m_roles[depth] : Role::other; }

  // What the value that starts now is to the filter, from the container it is in and its key.
  Slot currentSlot() const {
    const Role role = roleAt(m_depth);
    if (role != Role::request && role != Role::params) {
      return Slot::none;
    }
    const std::string& key = m_keys[m_depth];
    if (role == Role::request) {
      return key == "id"       ? Slot::id
             : key == "method" ? Slot::method
             : key == "params" ? Slot::params
                               : Slot::none;
    }
    return key == "name" ? Slot::name : Slot::none;
  }

  Request& request() { return m_read.requests[m_request]; }

  struct IdCapture {
    std::size_t depth; ///< the depth of the container that is the id
    std::size_t start;
    std::size_t request;
  };

  std::string_view m_text;
  std::size_t m_depth = 0;         ///< open containers
  Role m_roles[kRoleDepths] = {};  ///< of the open containers at depths 1 to 3
  std::string m_keys[kRoleDepths]; ///< the last key read in a request or params object at that depth
  std::size_t m_request = 0;       ///< the request being read
  std::optional<IdCapture> m_capture;
  Read m_read;
};

} // namespace

std::optional<Read> lenient(std::string_view line) {
  RequestReader reader(line);
  if (!LenientJson::read(line, reader)) {
    return std::nullopt;
  }
  return reader.take();
}

} // namespace torvik::ClientLine
