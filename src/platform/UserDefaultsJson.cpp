/*
 * Turns typed defaults values into tagged JSON and back. encode and decode mirror each other: both
 * call themselves for the elements of arrays and dictionaries, so nested values carry their own
 * tags at each level. Bytes pass through the base64 pair and dates through IsoDate, since JSON has
 * no type for either. Decoding is all or nothing: one nested value that does not fit makes the
 * whole result empty. The only shared data is a lookup table built at compile time.
 */
#include "platform/UserDefaultsJson.h"

#include <array>
#include <cstdint>
#include <limits>

namespace torvik::UserDefaultsJson {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts kAlphabet into a table indexed by byte value: 'A' gives 0, '/' gives 63, and a byte
// outside the alphabet, '=' included, gives -1.
constexpr std::array<int8_t, 256> decodingTable() {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
  return table;
}

constexpr std::array<int8_t, 256> kDecoding = decodingTable();

} // namespace

std::string base64(std::string_view bytes) {
  std::string text;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Adding to i, rather than subtracting 3 from the size, keeps inputs shorter than three bytes
  // from wrapping the unsigned arithmetic.
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form 24 bits, read out as four indexes of six: "Man" is 0x4D616E, giving 19, 22,
    // 5, 46 and so "TWFu". Without the unsigned casts, a byte from 0x80 up could be sign-extended
    // over its neighbours' bits.
    const uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += kAlphabet[group >> 6 & 63];
    text += kAlphabet[group & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two bytes remain, padded with zero bits on the right: "M" becomes "TQ==", and "Ma"
    // becomes "TWE=".
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (rest == 2) {
      group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    }
    text += kAlphabet[group >> 18 & 63];
    text += kAlphabet[group >> 12 & 63];
    text += rest == 2 ? kAlphabet[group >> 6 & 63] : '=';
    text += '=';
  }
  return text;
}

std::optional<std::string> fromBase64(std::string_view text) {
  // Empty text passes this test and decodes to empty bytes, not to a failure.
  if (text.size() % 4 != 0) {
    return std::nullopt;
  }
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int padding = 0;
    uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // Padding only at the very end, and only in the last one or two places.
      if (c == '=' && last && j >= 2 && (j == 3 || text[i + 3] == '=')) {
        ++padding;
        // Shifting for padding too keeps the group 24 bits wide, so the bytes sit at the same
        // offsets below.
        group <<= 6;
        continue;
      }
      // A misplaced '=' also ends up here, and its -1 rejects the text.
      const int8_t sextet = kDecoding[static_cast<unsigned char>(c)];
      if (sextet < 0 || padding > 0) {
        return std::nullopt;
      }
      group = group << 6 | static_cast<uint32_t>(sextet);
    }
    bytes += static_cast<char>(group >> 16 & 0xFF);
    // Each '=' stands for one byte less: "TQ==" yields one byte, "TWE=" two.
    if (padding < 2) {
      bytes += static_cast<char>(group >> 8 & 0xFF);
    }
    if (padding < 1) {
      bytes += static_cast<char>(group & 0xFF);
    }
  }
  return bytes;
}

nlohmann::json encode(const DefaultsValue& value) {
  if (const bool* flag = value.as<bool>()) {
    return {{"bool", *flag}};
  }
  if (const int64_t* integer = value.as<int64_t>()) {
    return {{"integer", *integer}};
  }
  if (const double* real = value.as<double>()) {
    return {{"real", *real}};
  }
  if (const std::string* text = value.as<std::string>()) {
    return {{"string", *text}};
  }
  if (const DefaultsData* data = value.as<DefaultsData>()) {
    return {{"data", base64(data->bytes)}};
  }
  if (const Date* date = value.as<Date>()) {
    return {{"date", IsoDate::format(*date)}};
  }
  if (const DefaultsValue::Array* array = value.as<DefaultsValue::Array>()) {
    // Starting from an explicit array writes an empty one as [] instead of null, which decode
    // would refuse. The object below is made for the same reason.
    nlohmann::json elements = nlohmann::json::array();
    for (const DefaultsValue& element : *array) {
      elements.push_back(encode(element));
    }
    return {{"array", std::move(elements)}};
  }
  nlohmann::json members = nlohmann::json::object();
  // Whatever matched no branch above is taken to be a dictionary and dereferenced unchecked, so a
  // new kind of value needs its own branch before this.
  for (const auto& [key, element] : *value.as<DefaultsValue::Dictionary>()) {
    members[key] = encode(element);
  }
  return {{"dictionary", std::move(members)}};
}

std::optional<DefaultsValue> decode(const nlohmann::json& tagged) {
  if (!tagged.is_object() || tagged.size() != 1) {
    return std::nullopt;
  }
  const auto only = tagged.begin();
  const std::string& tag = only.key();
  const nlohmann::json& member = only.value();
  if (tag == "bool" && member.is_boolean()) {
    return DefaultsValue(member.get<bool>());
  }
  if (tag == "integer" && member.is_number_integer()) {
    // The parser keeps large positive numbers as unsigned: 9223372036854775808 is one past the
    // int64_t maximum and would turn negative in the conversion below.
    if (member.is_number_unsigned() &&
        member.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return std::nullopt;
    }
    return DefaultsValue(member.get<int64_t>());
  }
  // Whole numbers are accepted too, so {"real": 1} decodes to 1.0; the tag decides the type, not
  // the spelling of the number.
  if (tag == "real" && member.is_number()) {
    return DefaultsValue(member.get<double>());
  }
  if (tag == "string" && member.is_string()) {
    return DefaultsValue(member.get<std::string>());
  }
  if (tag == "data" && member.is_string()) {
    if (std::optional<std::string> bytes = fromBase64(member.get_ref<const std::string&>())) {
      return DefaultsValue(DefaultsData{std::move(*bytes)});
    }
    return std::nullopt;
  }
  if (tag == "date" && member.is_string()) {
    if (std::optional<Date> date = IsoDate::parse(member.get_ref<const std::string&>(), true)) {
      return DefaultsValue(*date);
    }
    return std::nullopt;
  }
  if (tag == "array" && member.is_array()) {
    DefaultsValue::Array array;
    for (const nlohmann::json& element : member) {
      std::optional<DefaultsValue> decoded = decode(element);
      if (!decoded) {
        return std::nullopt;
      }
      array.push_back(std::move(*decoded));
    }
    return DefaultsValue(std::move(array));
  }
  if (tag == "dictionary" && member.is_object()) {
    DefaultsValue::Dictionary dictionary;
    for (const auto& [key, element] : member.items()) {
      std::optional<DefaultsValue> decoded = decode(element);
      if (!decoded) {
        return std::nullopt;
      }
      dictionary.emplace(key, std::move(*decoded));
    }
    return DefaultsValue(std::move(dictionary));
  }
  // Reached by unknown tags and by known ones whose member has the wrong JSON type.
  return std::nullopt;
}

} // namespace torvik::UserDefaultsJson
