#pragma once

#include "platform/Date.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The strict coding rules of the shared records: required keys present, non-null and of their
/// type; optional keys absent or null; unknown keys ignored; no defaults; the first bad value
/// fails the whole document.
namespace torvik::StrictJson {

/// Reads the fields of one JSON object. The first failure is kept in the shared error text
/// (as "<path> <problem>"); after it, every read gives a default value that nobody uses.
class ObjectReader {
public:
  /// Fails at once when `value` is not an object.
  ObjectReader(const nlohmann::json& value, std::string path, std::string& error);

  bool ok() const { return m_error.empty(); }
  bool isObject() const { return m_object != nullptr; }

  std::string text(std::string_view key);
  std::optional<std::string> optionalText(std::string_view key);
  int64_t integer(std::string_view key);
  int32_t integer32(std::string_view key);
  std::optional<int64_t> optionalInteger(std::string_view key);
  bool boolean(std::string_view key);
  std::optional<bool> optionalBoolean(std::string_view key);
  Date date(std::string_view key);
  std::optional<Date> optionalDate(std::string_view key);
  std::vector<std::string> texts(std::string_view key);
  std::optional<std::vector<std::string>> optionalTexts(std::string_view key);
  std::optional<std::map<std::string, std::vector<std::string>>> optionalTextLists(std::string_view key);

  /// Fails the document at `key` (for values of the right type that are still not valid).
  void invalid(std::string_view key, std::string_view problem) { fail(childPath(key), problem); }

  /// A required object decoded by `read(ObjectReader&)`.
  template <class Read> auto object(std::string_view key, Read read) -> decltype(read(*this)) {
    static const nlohmann::json kNothing;
    const nlohmann::json* value = required(key);
    ObjectReader nested(value ? *value : kNothing, childPath(key), m_error);
    return read(nested);
  }

  /// A required list of objects, each decoded by `read(ObjectReader&)`.
  template <class Read> auto list(std::string_view key, Read read) {
    using T = decltype(read(*this));
    std::vector<T> items;
    if (const nlohmann::json* value = required(key)) {
      readList(*value, key, read, items);
    }
    return items;
  }

  /// An optional list of objects, each decoded by `read(ObjectReader&)`.
  template <class Read> auto optionalList(std::string_view key, Read read) {
    using T = decltype(read(*this));
    std::optional<std::vector<T>> items;
    if (const nlohmann::json* value = optional(key)) {
      items.emplace();
      readList(*value, key, read, *items);
    }
    return items;
  }

private:
  const nlohmann::json* required(std::string_view key);
  const nlohmann::json* optional(std::string_view key);
  std::string childPath(std::string_view key) const;
  void fail(const std::string& path, std::string_view problem);
  std::optional<std::string> optionalTextOf(std::string_view key, const nlohmann::json* value);
  std::optional<int64_t> numberOf(
      std::string_view key, const nlohmann::json* value, int64_t min, int64_t max, std::string_view problem);
  std::optional<Date> dateOf(std::string_view key, const nlohmann::json* value);
  std::optional<std::vector<std::string>> textsOf(const std::string& path, const nlohmann::json* value);

  template <class Read, class T>
  void readList(const nlohmann::json& value, std::string_view key, Read read, std::vector<T>& items) {
    if (!value.is_array()) {
      fail(childPath(key), "is not a list");
      return;
    }
    items.reserve(value.size());
    for (std::size_t i = 0; i < value.size() && ok(); ++i) {
      ObjectReader element(value[i], childPath(key) + "[" + std::to_string(i) + "]", m_error);
      items.push_back(read(element));
    }
  }

  const nlohmann::json* m_object = nullptr;
  std::string m_path;
  std::string& m_error;
};

/// A whole number within [min, max]; a float is accepted only when its value is whole.
std::optional<int64_t> wholeNumber(const nlohmann::json& value, int64_t min, int64_t max);

/// Adds `key` only when the value is set: the writer never writes null.
template <class T> void putOptional(nlohmann::json& object, const char* key, const std::optional<T>& value) {
  if (value) {
    object[key] = *value;
  }
}

/// ISO-8601 text in UTC with whole seconds.
inline std::string dateText(Date date) {
  return IsoDate::format(date);
}

} // namespace torvik::StrictJson
