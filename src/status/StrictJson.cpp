/*
 * Checks JSON values strictly and keeps the first problem as text. A public read of `ObjectReader`
 * picks its value with `required` or `optional` and passes the pointer to a type check; a null
 * pointer means there is nothing to check and adds no error. Nested readers hold a reference to
 * the same error text, so a failure deep in the document also stops the readers above it. A caller
 * can therefore read all fields in a row and test `ok()` once at the end, but must not use the
 * values before that test.
 */
#include "status/StrictJson.h"

#include <cmath>
#include <limits>

namespace torvik::StrictJson {

namespace {

constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();
// The 32-bit limits are kept in 64 bits so that both widths can go through `numberOf`.
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

} // namespace

std::optional<int64_t> wholeNumber(const nlohmann::json& value, int64_t min, int64_t max) {
  // This test must come first, because `is_number_integer` is also true for unsigned values. Read
  // as `int64_t`, 18446744073709551615 would turn into -1 and could pass the range test.
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    // A negative `max` is tested before the cast, which would turn -1 into the largest unsigned
    // value and let every number through.
    if (max < 0 || number > static_cast<uint64_t>(max)) {
      return std::nullopt;
    }
    return static_cast<int64_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<int64_t>();
    if (number < min || number > max) {
      return std::nullopt;
    }
    return number;
  }
  if (value.is_number_float()) {
    // 2.0 or 1e3 are whole numbers too; 2.5, 1e300 and anything past the width are not.
    const double number = value.get<double>();
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // The range test must stay ahead of the cast below, since converting a double that does not
    // fit is undefined. The bounds are uneven on purpose: -2^63 fits in 64 bits, but 2^63 is one
    // past the largest value, hence `>=`.
    if (!std::isfinite(number) || number != std::trunc(number) || number < -kTwoTo63 || number >= kTwoTo63) {
      return std::nullopt;
    }
    const auto whole = static_cast<int64_t>(number);
    if (whole < min || whole > max) {
      return std::nullopt;
    }
    return whole;
  }
  return std::nullopt;
}

// Keeps a pointer to `value` and a reference to `error`, so both must outlive the reader. If an
// error is already set, `m_object` stays null and the value is not looked at. `object` relies on
// this: for a missing key it passes a null value, and the message stays "is missing".
ObjectReader::ObjectReader(const nlohmann::json& value, std::string path, std::string& error)
    : m_path(std::move(path)), m_error(error) {
  if (!ok()) {
    return;
  }
  if (value.is_object()) {
    m_object = &value;
  } else {
    fail(m_path, value.is_null() ? "is null" : "is not an object");
  }
}

// The first failure wins, because a text that is already set is not replaced. Paths grow from
// reader to reader: a missing name in the third server reads "servers[2].name is missing".
void ObjectReader::fail(const std::string& path, std::string_view problem) {
  if (ok()) {
    m_error = (path.empty() ? std::string("the document") : path) + " " + std::string(problem);
  }
}

// The top-level reader has an empty path, so its keys get no leading dot.
std::string ObjectReader::childPath(std::string_view key) const {
  return m_path.empty() ? std::string(key) : m_path + "." + std::string(key);
}

// Null is tested here, before any type check, so it is reported as "is null" and not as a wrong
// type. The returned pointer leads into the document and is valid only as long as that is.
const nlohmann::json* ObjectReader::required(std::string_view key) {
  if (!ok() || m_object == nullptr) {
    return nullptr;
  }
  const auto found = m_object->find(key);
  if (found == m_object->end()) {
    fail(childPath(key), "is missing");
    return nullptr;
  }
  if (found->is_null()) {
    fail(childPath(key), "is null");
    return nullptr;
  }
  return &*found;
}

// A missing key and a null value look the same to the caller, and neither is a failure.
const nlohmann::json* ObjectReader::optional(std::string_view key) {
  if (!ok() || m_object == nullptr) {
    return nullptr;
  }
  const auto found = m_object->find(key);
  if (found == m_object->end() || found->is_null()) {
    return nullptr;
  }
  return &*found;
}

// The empty text is only a filler: whenever it replaces a value, the error is already set.
std::string ObjectReader::text(std::string_view key) {
  return optionalTextOf(key, required(key)).value_or(std::string());
}

std::optional<std::string> ObjectReader::optionalText(std::string_view key) {
  return optionalTextOf(key, optional(key));
}

std::optional<std::string> ObjectReader::optionalTextOf(std::string_view key, const nlohmann::json* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->is_string()) {
    fail(childPath(key), "is not a text");
    return std::nullopt;
  }
  return value->get<std::string>();
}

// The caller supplies the problem text because only it knows which width the limits stand for.
std::optional<int64_t> ObjectReader::numberOf(
    std::string_view key, const nlohmann::json* value, int64_t min, int64_t max, std::string_view problem) {
  if (value == nullptr) {
    return std::nullopt;
  }
  auto number = wholeNumber(*value, min, max);
  if (!number) {
    fail(childPath(key), problem);
  }
  return number;
}

int64_t ObjectReader::integer(std::string_view key) {
  return numberOf(key, required(key), kInt64Min, kInt64Max, "is not a whole number within 64 bits")
      .value_or(0);
}

int32_t ObjectReader::integer32(std::string_view key) {
  // The cast loses nothing: `numberOf` has refused anything outside 32 bits, so 2147483648 sets
  // the error and gives 0.
  return static_cast<int32_t>(
      numberOf(key, required(key), kInt32Min, kInt32Max, "is not a whole number within 32 bits").value_or(0));
}

std::optional<int64_t> ObjectReader::optionalInteger(std::string_view key) {
  return numberOf(key, optional(key), kInt64Min, kInt64Max, "is not a whole number within 64 bits");
}

bool ObjectReader::boolean(std::string_view key) {
  const nlohmann::json* value = required(key);
  if (value == nullptr) {
    return false;
  }
  if (!value->is_boolean()) {
    fail(childPath(key), "is not true or false");
    return false;
  }
  return value->get<bool>();
}

std::optional<bool> ObjectReader::optionalBoolean(std::string_view key) {
  const nlohmann::json* value = optional(key);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->is_boolean()) {
    fail(childPath(key), "is not true or false");
    return std::nullopt;
  }
  return value->get<bool>();
}

std::optional<Date> ObjectReader::dateOf(std::string_view key, const nlohmann::json* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  // A value that is not a string and a string that does not parse both leave `date` empty, so they
  // share one message.
  std::optional<Date> date;
  if (value->is_string()) {
    date = IsoDate::parse(value->get_ref<const std::string&>());
  }
  if (!date) {
    fail(childPath(key), "is not an ISO-8601 date-time");
  }
  return date;
}

Date ObjectReader::date(std::string_view key) {
  return dateOf(key, required(key)).value_or(Date{});
}

std::optional<Date> ObjectReader::optionalDate(std::string_view key) {
  return dateOf(key, optional(key));
}

// Takes a finished path and not a key, because `optionalTextLists` also calls it for lists one
// level deeper. One bad item drops the whole list, and its index goes into the message, as in
// "tools[1] is null".
std::optional<std::vector<std::string>> ObjectReader::textsOf(const std::string& path,
                                                              const nlohmann::json* value) {
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->is_array()) {
    fail(path, "is not a list");
    return std::nullopt;
  }
  std::vector<std::string> items;
  items.reserve(value->size());
  for (std::size_t i = 0; i < value->size(); ++i) {
    const nlohmann::json& item = (*value)[i];
    if (!item.is_string()) {
      fail(path + "[" + std::to_string(i) + "]", item.is_null() ? "is null" : "is not a text");
      return std::nullopt;
    }
    items.push_back(item.get<std::string>());
  }
  return items;
}

std::vector<std::string> ObjectReader::texts(std::string_view key) {
  return textsOf(childPath(key), required(key)).value_or(std::vector<std::string>{});
}

std::optional<std::vector<std::string>> ObjectReader::optionalTexts(std::string_view key) {
  return textsOf(childPath(key), optional(key));
}

std::optional<std::map<std::string, std::vector<std::string>>>
ObjectReader::optionalTextLists(std::string_view key) {
  const nlohmann::json* value = optional(key);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->is_object()) {
    fail(childPath(key), "is not an object");
    return std::nullopt;
  }
  std::map<std::string, std::vector<std::string>> lists;
  for (const auto& [name, item] : value->items()) {
    auto items = textsOf(childPath(key) + "." + name, &item);
    // `&item` is never a null pointer, so an empty result can only mean a failure that `textsOf`
    // has already recorded.
    if (!items) {
      return std::nullopt;
    }
    lists.emplace(name, std::move(*items));
  }
  return lists;
}

} // namespace torvik::StrictJson
