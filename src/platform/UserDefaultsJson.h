#pragma once

#include "platform/UserDefaults.h"

#include <nlohmann/json.hpp>
#include <optional>

namespace torvik::UserDefaultsJson {

// The on-disk form of a typed value: an object with one member whose name is the type, so that
// types JSON cannot tell apart (integer and real, text, data and date) survive a round trip:
// {"bool": true}, {"integer": 5}, {"real": 0.5}, {"string": "x"}, {"data": "<base64>"},
// {"date": "2026-01-02T03:04:05Z"}, {"array": [<value>, …]}, {"dictionary": {"k": <value>, …}}.

/// The tagged JSON of a value. Dates keep whole seconds.
nlohmann::json encode(const DefaultsValue& value);

/// The value of tagged JSON; nothing when the tag is unknown or the member does not fit it.
std::optional<DefaultsValue> decode(const nlohmann::json& tagged);

/// Standard base64 with padding.
std::string base64(std::string_view bytes);
/// Strict standard base64 with padding; nothing on any other text.
std::optional<std::string> fromBase64(std::string_view text);

} // namespace torvik::UserDefaultsJson
