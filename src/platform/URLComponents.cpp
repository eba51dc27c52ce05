/*
 * Takes a URI reference apart into its components and puts it back together, without decoding or
 * normalizing anything on the way. Parsing walks one shrinking view from left to right (scheme,
 * authority, path, query, fragment), and each step removes what it has read, so the steps depend
 * on their order. An absent component stays an empty optional, distinct from one that is present
 * but empty; rebuilding relies on this to put back the right delimiters. The query helpers work on
 * the same raw text, which leaves percent-escapes for the caller to decode piece by piece.
 */
#include "platform/URLComponents.h"

#include "platform/Numbers.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <charconv>

namespace torvik {

namespace {

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
bool isScheme(std::string_view text) {
  if (text.empty() || !isAsciiLetter(text.front())) {
    return false;
  }
  for (char c : text) {
    if (!isAsciiLetter(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
      return false;
    }
  }
  return true;
}

// True for empty text as well, so "host:" is accepted and keeps an empty port.
bool allDigits(std::string_view text) {
  for (char c : text) {
    if (!isDigit(c)) {
      return false;
    }
  }
  return true;
}

// Space and control characters can never stand in a reference; everything else is kept as written.
bool hasForbiddenByte(std::string_view text) {
  for (char c : text) {
    // Without the cast, the bytes of non-ASCII characters would be negative where char is signed
    // and would fall under the 0x20 test.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) {
      return true;
    }
  }
  return false;
}

// authority = [ userinfo "@" ] host [ ":" port ]
bool splitAuthority(std::string_view authority, URLComponents& parts) {
  std::string_view hostPort = authority;
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    hostPort = authority.substr(at + 1);
    // Only the first ":" separates, so "u:p:q" gives user "u" and password "p:q".
    if (const auto colon = userInfo.find(':'); colon != std::string_view::npos) {
      parts.user = std::string(userInfo.substr(0, colon));
      parts.password = std::string(userInfo.substr(colon + 1));
    } else {
      parts.user = std::string(userInfo);
    }
  }
  std::string_view host = hostPort;
  std::optional<std::string_view> port;
  // A bracketed host has colons of its own, so the port is looked for only after the "]":
  // "[::1]:80" gives host "[::1]", brackets included, and port "80".
  if (!hostPort.empty() && hostPort.front() == '[') {
    const auto close = hostPort.find(']');
    if (close == std::string_view::npos) {
      return false;
    }
    host = hostPort.substr(0, close + 1);
    const std::string_view rest = hostPort.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') {
        return false;
      }
      port = rest.substr(1);
    }
  } else if (const auto colon = hostPort.rfind(':'); colon != std::string_view::npos) {
    host = hostPort.substr(0, colon);
    port = hostPort.substr(colon + 1);
  }
  // Only the digits are checked here, not the range: "99999" is kept as text and portNumber()
  // refuses it later.
  if (port && !allDigits(*port)) {
    return false;
  }
  parts.host = std::string(host);
  if (port) {
    parts.port = std::string(*port);
  }
  return true;
}

} // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
  if (hasForbiddenByte(text)) {
    return std::nullopt;
  }
  URLComponents parts;
  std::string_view rest = text;

  // The split of the RFC's appendix B: scheme ":" "//" authority path "?" query "#" fragment.
  if (const auto end = rest.find_first_of(":/?#"); end != std::string_view::npos && rest[end] == ':') {
    // A reference without a scheme cannot hold a ":" in its first segment, so a bad scheme
    // makes the whole text unreadable rather than a relative path.
    if (!isScheme(rest.substr(0, end))) {
      return std::nullopt;
    }
    parts.scheme = std::string(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    // A search without a match gives npos; the minimum turns it into the length, which keeps
    // remove_prefix within the view.
    const auto end = std::min(rest.find_first_of("/?#"), rest.size());
    if (!splitAuthority(rest.substr(0, end), parts)) {
      return std::nullopt;
    }
    rest.remove_prefix(end);
  }
  const auto pathEnd = std::min(rest.find_first_of("?#"), rest.size());
  parts.path = std::string(rest.substr(0, pathEnd));
  rest.remove_prefix(pathEnd);
  if (!rest.empty() && rest.front() == '?') {
    rest.remove_prefix(1);
    // Only "#" ends the query, so a further "?" belongs to it: "a?b?c#d" has the query "b?c".
    const auto end = std::min(rest.find('#'), rest.size());
    parts.query = std::string(rest.substr(0, end));
    rest.remove_prefix(end);
  }
  if (!rest.empty() && rest.front() == '#') {
    parts.fragment = std::string(rest.substr(1));
  }
  return parts;
}

std::string URLComponents::text() const {
  std::string out;
  if (scheme) {
    out += *scheme + ":";
  }
  // The fields can be set one by one, so any authority part is enough to call for the "//".
  const bool hasAuthority = host || user || password || port;
  if (hasAuthority) {
    out += "//";
    if (user || password) {
      out += user.value_or("");
      if (password) {
        out += ":" + *password;
      }
      out += "@";
    }
    out += host.value_or("");
    if (port) {
      out += ":" + *port;
    }
    // With an authority the path must begin with "/" or it would run into the host.
    if (!path.empty() && path.front() != '/') {
      out += "/";
    }
  }
  out += path;
  if (query) {
    out += "?" + *query;
  }
  if (fragment) {
    out += "#" + *fragment;
  }
  return out;
}

std::vector<URLComponents::QueryItem> URLComponents::queryItems() const {
  std::vector<QueryItem> items;
  // Without this test an empty query would yield one item with an empty name.
  if (!query || query->empty()) {
    return items;
  }
  std::string_view rest = *query;
  // Empty pieces are kept as items: "a=1&&b" gives "a" with "1", then an empty name and "b", both
  // without a value.
  while (true) {
    const auto amp = rest.find('&');
    const std::string_view piece = rest.substr(0, amp);
    if (const auto eq = piece.find('='); eq != std::string_view::npos) {
      items.push_back({std::string(piece.substr(0, eq)), std::string(piece.substr(eq + 1))});
    } else {
      items.push_back({std::string(piece), std::nullopt});
    }
    if (amp == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(amp + 1);
  }
  return items;
}

// Names and values are joined exactly as given, so the caller must already have escaped a "&" or
// "#" that belongs to one of them.
void URLComponents::setQueryItems(const std::vector<QueryItem>& items) {
  if (items.empty()) {
    query.reset();
    return;
  }
  std::string joined;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) {
      joined += "&";
    }
    joined += items[i].name;
    if (items[i].value) {
      joined += "=" + *items[i].value;
    }
  }
  query = std::move(joined);
}

std::optional<uint16_t> URLComponents::portNumber() const {
  if (!port || port->empty()) {
    return std::nullopt;
  }
  unsigned value = 0;
  const auto result = std::from_chars(port->data(), port->data() + port->size(), value);
  // A number too large for unsigned shows in ec, 65536 fails the comparison, and the pointer test
  // refuses trailing non-digits, which a directly assigned port may hold.
  if (result.ec != std::errc() || result.ptr != port->data() + port->size() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

// Only "%" is special here: a "+" stays a plus and does not become a space.
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two characters must follow the "%": in "a%4" i is 1 and 1 + 2 reaches the size 3, so the
    // escape is cut short.
    if (i + 2 >= text.size()) {
      return std::nullopt;
    }
    const int high = Numbers::hexDigitValue(text[i + 1]);
    const int low = Numbers::hexDigitValue(text[i + 2]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    // "%C3" gives 12 * 16 + 3 = 195, a single byte that need not be a whole character.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Checked once at the end because a character may span several escapes: "%C3%A9" is valid as a
  // whole, while "%C3" alone is not.
  if (!Unicode::isValidUTF8(out)) {
    return std::nullopt;
  }
  return out;
}

} // namespace torvik
