/*
 * Builds the typed reads of the abstract store on its one untyped read, object(), and converts
 * between DefaultsValue and plain containers of text. A scalar read asks the value for exactly one
 * type; a collection read also checks the elements. Nothing is converted between types, so a
 * mismatch looks the same to the caller as a missing key. Results are copies and stay usable when
 * the store changes.
 */
#include "platform/UserDefaults.h"

namespace torvik {

namespace {

// The match is exact: a stored integer 3 is found as int64_t, but not as double or bool.
template <class T> std::optional<T> typed(const UserDefaults& store, std::string_view key) {
  const std::optional<DefaultsValue> value = store.object(key);
  if (!value) {
    return std::nullopt;
  }
  if (const T* found = value->as<T>()) {
    // Copied out, because the pointer leads into the local value, which ends with this call.
    return *found;
  }
  return std::nullopt;
}

} // namespace

DefaultsValue DefaultsValue::strings(const std::vector<std::string>& texts) {
  Array array;
  array.reserve(texts.size());
  for (const std::string& text : texts) {
    array.emplace_back(text);
  }
  return DefaultsValue(std::move(array));
}

DefaultsValue DefaultsValue::textDictionary(const std::map<std::string, std::string>& texts) {
  Dictionary dictionary;
  for (const auto& [key, text] : texts) {
    dictionary.emplace(key, DefaultsValue(text));
  }
  return DefaultsValue(std::move(dictionary));
}

// All or nothing: an array of "a" and 2 gives nothing rather than just "a", while an empty array
// gives an empty list.
std::optional<std::vector<std::string>> DefaultsValue::asStrings() const {
  const Array* array = as<Array>();
  if (array == nullptr) {
    return std::nullopt;
  }
  std::vector<std::string> texts;
  texts.reserve(array->size());
  for (const DefaultsValue& element : *array) {
    const std::string* text = element.as<std::string>();
    if (text == nullptr) {
      return std::nullopt;
    }
    texts.push_back(*text);
  }
  return texts;
}

// Follows the same rule as asStrings: one value that is not text voids the whole result.
std::optional<std::map<std::string, std::string>> DefaultsValue::asTextDictionary() const {
  const Dictionary* dictionary = as<Dictionary>();
  if (dictionary == nullptr) {
    return std::nullopt;
  }
  std::map<std::string, std::string> texts;
  for (const auto& [key, element] : *dictionary) {
    const std::string* text = element.as<std::string>();
    if (text == nullptr) {
      return std::nullopt;
    }
    texts.emplace(key, *text);
  }
  return texts;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  return typed<std::string>(*this, key);
}

std::optional<int64_t> UserDefaults::integer(std::string_view key) const {
  return typed<int64_t>(*this, key);
}

std::optional<double> UserDefaults::real(std::string_view key) const {
  return typed<double>(*this, key);
}

std::optional<bool> UserDefaults::boolean(std::string_view key) const {
  return typed<bool>(*this, key);
}

std::optional<Date> UserDefaults::date(std::string_view key) const {
  return typed<Date>(*this, key);
}

std::optional<std::string> UserDefaults::data(std::string_view key) const {
  if (std::optional<DefaultsData> found = typed<DefaultsData>(*this, key)) {
    // The wrapper type keeps data apart from text, so string() does not find it; only the bytes
    // are handed out.
    return std::move(found->bytes);
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArray(std::string_view key) const {
  // Fetched once, so the presence test and the conversion see the same value even if another
  // thread changes the key.
  const std::optional<DefaultsValue> value = object(key);
  return value ? value->asStrings() : std::nullopt;
}

std::optional<std::map<std::string, std::string>> UserDefaults::stringDictionary(std::string_view key) const {
  const std::optional<DefaultsValue> value = object(key);
  return value ? value->asTextDictionary() : std::nullopt;
}

} // namespace torvik
