#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace torvik {

/// Reads strict JSON (RFC 8259) a token at a time without building anything, checking the grammar
/// as it goes. It can start in the middle of a text from a state another reading of an equal
/// prefix reached, so two texts that share most of their bytes are read once where they agree.
///
/// It accepts only what the document parser accepts with the same meaning, and refuses some valid
/// JSON it cannot vouch for that way: numbers with an exponent or of more than 300 characters (the
/// parser refuses those that overflow), a byte-order mark, nesting deeper than the parser allows.
/// It does not check UTF-8: callers check the bytes they read.
class JSONTokenizer {
public:
  enum class Kind : std::uint8_t {
    openObject,
    closeObject,
    openArray,
    closeArray,
    colon,
    comma,
    key,    ///< a string in a key's place
    string, ///< a string in a value's place
    scalar  ///< a number, true, false or null
  };

  /// A token's bytes [start, end) and the container it stands in: the offset of that container's
  /// opening bracket, or `kTop` outside any. A bracket stands in the container around it.
  struct Token {
    Kind kind = Kind::scalar;
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t container = 0;
  };

  static constexpr std::size_t kTop = static_cast<std::size_t>(-1);

  /// What the reader expects next.
  enum class Expect : std::uint8_t { value, valueOrClose, keyOrClose, key, colon, commaOrClose, end };

  /// One open container: an object or an array, and where its bracket is.
  struct Frame {
    bool object = false;
    std::size_t open = 0;
  };

  /// Everything that decides how the rest of a text reads.
  struct State {
    std::vector<Frame> frames;
    Expect expect = Expect::value;

    /// The same expectation inside the same kinds of containers: the rest of a text reads the
    /// same from either.
    bool sameShape(const State& other) const;
  };

  /// Reads the text from its start, expecting one value.
  explicit JSONTokenizer(std::string_view text);
  /// Reads the text from the byte offset on, in the state a reading of the bytes before it
  /// reached.
  JSONTokenizer(std::string_view text, std::size_t from, const State& state);

  /// Skips whitespace; the offset where the next token starts (the text's size at its end).
  std::size_t skipSpace();
  /// The next token; nothing at the end of the text or on an error.
  std::optional<Token> next();

  /// Nothing was refused so far.
  bool ok() const { return !m_failed; }
  /// The whole text was read without error and held exactly one value.
  bool finished() const { return !m_failed && m_pos >= m_text.size() && m_expect == Expect::end; }

  /// The state now, between tokens.
  State state() const;
  /// The state before the token `next` returned last.
  State stateBeforeLast() const;

private:
  bool fail();
  bool lexString(std::size_t& end);
  bool lexScalar(std::size_t& end);
  bool open(bool object, std::size_t at);
  bool close(bool object);
  void afterValue();
  std::size_t container() const { return m_depth == 0 ? kTop : m_frames[m_depth - 1].open; }

  std::string_view m_text;
  std::size_t m_pos = 0;
  // Frames above m_depth are left in place when a container closes, so the state before the last
  // token can still be told after it.
  std::vector<Frame> m_frames;
  std::size_t m_depth = 0;
  Expect m_expect = Expect::value;
  std::size_t m_depthBefore = 0;
  Expect m_expectBefore = Expect::value;
  bool m_failed = false;
};

} // namespace torvik
