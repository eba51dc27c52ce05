/*
 * Picks four text fields out of one JSON line as a streaming parser reports its pieces. The
 * handler tracks nesting depth; a key at depth 1 selects the field that the next value fills or
 * clears, and deeper content is skipped. A callback that returns false stops the parse, and
 * LogLine::read() then gives no result, just as for malformed JSON.
 */
#include "engine/LogLine.h"

#include <cstdint>
#include <nlohmann/json.hpp>

namespace torvik {

namespace {

// Keeps the four text fields of the top-level object and skips everything else.
class Fields final : public nlohmann::json_sax<nlohmann::json> {
public:
  explicit Fields(LogLine& line) : m_line(line) {}

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  bool binary(binary_t&) override { return scalar(); }
  bool string(string_t& value) override {
    if (!isTopLevelValue()) {
      // Text inside a nested value is skipped; at depth 0 the text is the whole line, which is
      // refused.
      return m_depth > 0;
    }
    if (m_slot) {
      *m_slot = std::move(value);
    }
    m_slot = nullptr;
    return true;
  }
  bool start_object(std::size_t) override {
    if (m_depth == 0 && m_sawRoot) {
      return false;
    }
    if (isTopLevelValue()) {
      clearSlot();
    }
    m_sawRoot = true;
    ++m_depth;
    return true;
  }
  bool end_object() override {
    --m_depth;
    return true;
  }
  bool start_array(std::size_t) override {
    if (m_depth == 0) {
      return false; // the line must be an object
    }
    if (isTopLevelValue()) {
      clearSlot();
    }
    ++m_depth;
    return true;
  }
  bool end_array() override {
    --m_depth;
    return true;
  }
  bool key(string_t& key) override {
    // Keys of nested objects arrive at depth 2 or more and select nothing, so {"a":{"error":"x"}}
    // leaves error unset.
    if (m_depth == 1) {
      m_slot = key == "sessionId"   ? &m_line.sessionId
               : key == "timestamp" ? &m_line.timestamp
               : key == "error"     ? &m_line.error
               : key == "debug"     ? &m_line.debug
                                    : nullptr;
      m_awaitingValue = true;
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  bool isObject() const { return m_sawRoot; }

private:
  // The value that follows a key of the top-level object.
  bool isTopLevelValue() {
    // Asking uses up the flag, so each value may ask only once. In {"error":["a"]} the bracket
    // takes it, and "a" is then no value of the top-level key.
    if (m_depth == 1 && m_awaitingValue) {
      m_awaitingValue = false;
      return true;
    }
    return false;
  }
  // A later value of another type replaces an earlier text of the same key.
  void clearSlot() {
    // {"error":"x","error":null} ends with error unset. The slot is null for a key outside the
    // four, and nothing is cleared.
    if (m_slot) {
      m_slot->reset();
    }
    m_slot = nullptr;
  }
  bool scalar() {
    if (m_depth == 0) {
      return false;
    }
    if (isTopLevelValue()) {
      clearSlot();
    }
    return true;
  }

  LogLine& m_line;
  std::optional<std::string>* m_slot = nullptr;
  int64_t m_depth = 0;
  bool m_awaitingValue = false;
  bool m_sawRoot = false;
};

} // namespace

std::optional<LogLine> LogLine::read(std::string_view line) {
  LogLine result;
  Fields fields(result);
  // The last two arguments refuse text after the object and comments inside it. Fields are written
  // during the parse, so a failed one may leave the result half filled; it is dropped below.
  const bool parsed = nlohmann::json::sax_parse(line.begin(), line.end(), &fields,
                                                nlohmann::json::input_format_t::json, true, false);
  if (!parsed || !fields.isObject()) {
    return std::nullopt;
  }
  return result;
}

} // namespace torvik
