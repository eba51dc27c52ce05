#pragma once

// Runs format_oracle.py, which checks edited texts with Python's own JSON, TOML and YAML readers.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace torvik::test {

/// The verdict on each case ({"format", "before", "after", "edit"}): "" when the oracle agrees.
/// One entry with the reason when the oracle could not be run at all.
std::vector<std::string> askOracle(const nlohmann::json& cases, const std::filesystem::path& workFolder);

/// Fails the running test for every case on which the oracle disagrees, showing the texts.
void expectOracleAgrees(const nlohmann::json& cases);

/// The seed of a property test: TORVIK_PROPERTY_SEED when set, else a fresh random one.
std::uint32_t propertySeed();

} // namespace torvik::test
