#pragma once

#include "usage/UsageReader.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::NameParts {

/// The text cut at every occurrence of the separator, left to right, empty parts kept:
/// "a__b" by "__" gives "a", "b"; "" gives one empty part.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);

/// The parts joined with the separator between them.
std::string join(const std::vector<std::string_view>& parts, std::string_view separator);

/// How many leading parts, joined with the separator, make the longest name whose normalized
/// form is a known server; 1 when no such prefix is shorter than all the parts. Tool names that
/// join a server and a tool with the same separator the server's name may hold are cut here.
std::size_t knownServerParts(const std::vector<std::string_view>& parts,
                             std::string_view separator,
                             const KnownServers& knownServers);

} // namespace torvik::NameParts
