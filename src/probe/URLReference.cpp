/*
 * Combines a base URL and a reference into one absolute URL text. Both are split into components,
 * the target is filled from the reference as far as it goes and from the base for the rest, and a
 * path taken from the reference is freed of dot segments before the parts are joined again.
 */
#include "probe/URLReference.h"

#include "platform/URLComponents.h"

namespace torvik::URLReference {

namespace {

// Replaces what follows the last slash of the base path: "/a/b" with "c" gives "/a/c". A base with
// a host but no path needs the added slash, or the host and the path would run together.
std::string merge(const URLComponents& base, std::string_view referencePath) {
  if (base.host && base.path.empty()) {
    return "/" + std::string(referencePath);
  }
  const auto slash = base.path.rfind('/');
  if (slash == std::string::npos) {
    return std::string(referencePath);
  }
  return base.path.substr(0, slash + 1) + std::string(referencePath);
}

} // namespace

std::string removeDotSegments(std::string_view path) {
  std::string input(path);
  std::string output;
  // Removes the last segment with its slash. On empty output it does nothing, so surplus ".."
  // segments cannot climb above the root.
  const auto dropLastSegment = [&output] {
    const auto slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!input.empty()) {
    if (input.rfind("../", 0) == 0) {
      input.erase(0, 3);
    } else if (input.rfind("./", 0) == 0) {
      input.erase(0, 2);
    } else if (input.rfind("/./", 0) == 0) {
      input.erase(0, 2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.rfind("/../", 0) == 0) {
      // Leaves the second slash in place as the start of the next segment. For "/a/b/../c" the
      // output is "/a/b" here, shrinks to "/a" and ends as "/a/c".
      input.erase(0, 3);
      dropLastSegment();
    } else if (input == "/..") {
      input = "/";
      dropLastSegment();
    } else if (input == "." || input == "..") {
      input.clear();
    } else {
      const auto next = input.find('/', input.front() == '/' ? 1 : 0);
      output += input.substr(0, next);
      input.erase(0, next == std::string::npos ? input.size() : next);
    }
  }
  return output;
}

std::optional<std::string> resolve(std::string_view base, std::string_view reference) {
  auto baseParts = URLComponents::parse(base);
  auto ref = URLComponents::parse(reference);
  if (!baseParts || !ref || !baseParts->scheme) {
    return std::nullopt;
  }
  URLComponents target;
  if (ref->scheme) {
    target = *ref;
    target.path = removeDotSegments(ref->path);
  } else {
    if (ref->host) {
      target.user = ref->user;
      target.password = ref->password;
      target.host = ref->host;
      target.port = ref->port;
      target.path = removeDotSegments(ref->path);
      target.query = ref->query;
    } else {
      // A reference such as "?x=1" keeps the base path and replaces the query; one with only a
      // fragment keeps both.
      if (ref->path.empty()) {
        target.path = baseParts->path;
        target.query = ref->query ? ref->query : baseParts->query;
      } else {
        target.path = removeDotSegments(ref->path.front() == '/' ? ref->path : merge(*baseParts, ref->path));
        target.query = ref->query;
      }
      target.user = baseParts->user;
      target.password = baseParts->password;
      target.host = baseParts->host;
      target.port = baseParts->port;
    }
    target.scheme = baseParts->scheme;
  }
  // The fragment comes from the reference in every case; the base's own is dropped.
  target.fragment = ref->fragment;
  return target.text();
}

} // namespace torvik::URLReference
