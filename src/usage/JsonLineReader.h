#pragma once

#include "usage/HistoryLines.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace torvik {

/// Reads the JSON text of one line, handed over in pieces, exactly as strictly as the document
/// parser does, without building anything: a base for single-pass readers that keep only the few
/// members they need. Each reading function returns false at the first problem, and `verdict()`
/// then tells whether the text is not JSON or whether only the document parser can judge it.
class JsonLineReader {
public:
  enum class Verdict { decoded, undecodable, unsure };

  /// The text of a string that is kept, up to a limit: past it only the fact is kept.
  struct Kept {
    std::string text;
    bool truncated = false;
    bool is(std::string_view expected) const { return !truncated && text == expected; }
  };

  explicit JsonLineReader(HistoryLines::Line& line) : m_line(line) {}

  Verdict verdict() const { return m_verdict; }

protected:
  /// Nesting deeper than this is left to the document parser, which applies its own limit.
  static constexpr int kDeepest = 64;

  void advance() { ++m_at; }
  int peek() {
    if (m_at == m_end && !refill()) {
      return -1;
    }
    return static_cast<unsigned char>(*m_at);
  }
  int get() {
    const int c = peek();
    if (c >= 0) {
      ++m_at;
    }
    return c;
  }
  void skipSpace() {
    for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek()) {
      ++m_at;
    }
  }
  bool fail(Verdict verdict) {
    m_verdict = verdict;
    return false;
  }

  /// Any JSON value, checked and passed over; `depth` is the nesting it would open.
  bool value(int depth);
  /// A string after its opening quote; its text goes to `kept` when given (up to `limit` bytes).
  /// Kept texts are names and words that never hold an escape: one is left to the document
  /// parser.
  bool string(Kept* kept, std::size_t limit);
  bool literal(std::string_view word);

  /// The members of an object after its "{", each value read by `member(key)`. The key's text is
  /// kept only where `keyed` (and only up to 16 bytes: longer keys come as empty text), and only
  /// until `member` reads on.
  template <class Member> bool members(int depth, bool keyed, Member&& member) {
    if (depth > kDeepest) {
      return fail(Verdict::unsure);
    }
    skipSpace();
    if (peek() == '}') {
      ++m_at;
      return true;
    }
    while (true) {
      skipSpace();
      if (get() != '"') {
        return fail(Verdict::undecodable);
      }
      std::string_view key;
      if (keyed) {
        m_key = Kept{};
        if (!string(&m_key, 16)) {
          return false;
        }
        key = m_key.truncated ? std::string_view() : std::string_view(m_key.text);
      } else if (!string(nullptr, 0)) {
        return false;
      }
      skipSpace();
      if (get() != ':') {
        return fail(Verdict::undecodable);
      }
      skipSpace();
      if (!member(key)) {
        return false;
      }
      skipSpace();
      const int c = get();
      if (c == '}') {
        return true;
      }
      if (c != ',') {
        return fail(Verdict::undecodable);
      }
    }
  }

  /// The elements of an array after its "[".
  template <class Element> bool elements(int depth, Element&& element) {
    if (depth > kDeepest) {
      return fail(Verdict::unsure);
    }
    skipSpace();
    if (peek() == ']') {
      ++m_at;
      return true;
    }
    while (true) {
      skipSpace();
      if (!element()) {
        return false;
      }
      skipSpace();
      const int c = get();
      if (c == ']') {
        return true;
      }
      if (c != ',') {
        return fail(Verdict::undecodable);
      }
    }
  }

private:
  bool refill();
  bool number();
  bool escape();
  bool hex(int& value);
  bool multiByte(Kept* kept, std::size_t limit);
  static void keep(Kept& kept, std::string_view bytes, std::size_t limit);

  HistoryLines::Line& m_line;
  const char* m_at = nullptr;
  const char* m_end = nullptr;
  Verdict m_verdict = Verdict::undecodable;
  Kept m_key;
};

} // namespace torvik
