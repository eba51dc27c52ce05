#pragma once

#include <string>
#include <string_view>

/// Random UUIDs in their 36-character text form (8-4-4-4-12 hexadecimal digits).
namespace torvik::UUID {

/// A new random (version 4) UUID in upper case.
std::string random();

/// True for 8-4-4-4-12 hexadecimal digits, either case.
bool isValid(std::string_view text);

} // namespace torvik::UUID
