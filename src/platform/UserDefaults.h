#pragma once

#include "platform/Date.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torvik {

/// Raw bytes kept as a data value, so that they never read as text.
struct DefaultsData {
  std::string bytes;
  bool operator==(const DefaultsData&) const = default;
};

/// One typed value of a defaults store: a Boolean, integer, real, text, data, date, array or
/// dictionary. The type is part of the value, so a value of the wrong type reads as absent.
class DefaultsValue {
public:
  using Array = std::vector<DefaultsValue>;
  using Dictionary = std::map<std::string, DefaultsValue>;

  DefaultsValue(bool value) : m_value(value) {}
  DefaultsValue(int value) : m_value(int64_t{value}) {}
  DefaultsValue(int64_t value) : m_value(value) {}
  DefaultsValue(double value) : m_value(value) {}
  DefaultsValue(std::string value) : m_value(std::move(value)) {}
  DefaultsValue(const char* value) : m_value(std::string(value)) {}
  DefaultsValue(DefaultsData value) : m_value(std::move(value)) {}
  DefaultsValue(Date value) : m_value(value) {}
  DefaultsValue(Array value) : m_value(std::move(value)) {}
  DefaultsValue(Dictionary value) : m_value(std::move(value)) {}

  /// An array of texts.
  static DefaultsValue strings(const std::vector<std::string>& texts);
  /// A dictionary of texts.
  static DefaultsValue textDictionary(const std::map<std::string, std::string>& texts);

  /// The value when it holds a T (bool, int64_t, double, std::string, DefaultsData, Date, Array,
  /// Dictionary); null otherwise.
  template <class T> const T* as() const { return std::get_if<T>(&m_value); }

  /// The texts when this is an array holding only texts.
  std::optional<std::vector<std::string>> asStrings() const;
  /// The texts by key when this is a dictionary holding only texts.
  std::optional<std::map<std::string, std::string>> asTextDictionary() const;

  bool operator==(const DefaultsValue&) const = default;

private:
  std::variant<bool, int64_t, double, std::string, DefaultsData, Date, Array, Dictionary> m_value;
};

/// A store of typed settings under text keys, one store per suite. Implementations are safe to
/// use from any thread.
class UserDefaults {
public:
  virtual ~UserDefaults() = default;

  /// The name of the suite this store holds.
  virtual std::string suiteName() const = 0;
  /// The value under the key, of whatever type; nothing when the key is absent.
  virtual std::optional<DefaultsValue> object(std::string_view key) const = 0;
  /// Stores the value under the key, replacing any value of any type.
  virtual void set(std::string_view key, DefaultsValue value) = 0;
  /// Removes the key; nothing happens when it is absent.
  virtual void removeObject(std::string_view key) = 0;
  /// Every key with its value.
  virtual DefaultsValue::Dictionary dictionaryRepresentation() const = 0;

  // Typed reads: nothing when the key is absent or holds a value of another type.

  bool contains(std::string_view key) const { return object(key).has_value(); }
  std::optional<std::string> string(std::string_view key) const;
  std::optional<int64_t> integer(std::string_view key) const;
  std::optional<double> real(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;
  std::optional<Date> date(std::string_view key) const;
  /// The bytes of a data value.
  std::optional<std::string> data(std::string_view key) const;
  /// An array whose elements are all texts.
  std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
  /// A dictionary whose values are all texts.
  std::optional<std::map<std::string, std::string>> stringDictionary(std::string_view key) const;
};

} // namespace torvik
