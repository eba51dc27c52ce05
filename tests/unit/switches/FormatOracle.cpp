/*
 * Hands edited config texts to a Python script and turns its verdicts into test failures. Cases go
 * out and verdicts come back as JSON files in a work folder, which must exist until the verdicts
 * are read. The seed helper lets a failing random run be repeated.
 */
#include "FormatOracle.h"

#include "platform/Json.h"
#include "support/TempHome.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace torvik::test {

std::vector<std::string> askOracle(const nlohmann::json& cases, const std::filesystem::path& workFolder) {
  const auto in = workFolder / "oracle-cases.json";
  const auto out = workFolder / "oracle-verdicts.json";
  // The unnamed stream closes at the end of this statement, so the file is complete before the
  // script opens it.
  std::ofstream(in, std::ios::binary) << Json::dump(cases);
  const std::string script = std::string(TORVIK_SOURCE_DIR) + "/tests/unit/switches/format_oracle.py";
  const std::string command = "python3 '" + script + "' '" + in.string() + "' '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) {
    return {"the oracle did not run: " + command +
            " (python3 with PyYAML is installed by scripts/install-deps)"};
  }
  std::ifstream verdicts(out, std::ios::binary);
  std::stringstream text;
  text << verdicts.rdbuf();
  const auto parsed = Json::parse(text.str());
  // Verdicts are matched to cases by position alone, so a different count is refused.
  if (!parsed || !parsed->is_array() || parsed->size() != cases.size()) {
    return {"the oracle gave no verdict for every case"};
  }
  return parsed->get<std::vector<std::string>>();
}

void expectOracleAgrees(const nlohmann::json& cases) {
  const TempHome home;
  const std::vector<std::string> verdicts = askOracle(cases, home.path());
  // A failed run returns one entry. With a single case the sizes still match, and the loop reports
  // that reason as a non-empty verdict.
  ASSERT_EQ(verdicts.size(), cases.size()) << (verdicts.empty() ? "" : verdicts.front());
  for (std::size_t i = 0; i < verdicts.size(); ++i) {
    EXPECT_EQ(verdicts[i], "") << cases[i]["before"].get<std::string>() << "\n---\n"
                               << cases[i]["after"].get<std::string>() << "\n"
                               << cases[i]["edit"].dump();
  }
}

std::uint32_t propertySeed() {
  if (const char* fixed = std::getenv("TORVIK_PROPERTY_SEED")) {
    return static_cast<std::uint32_t>(std::strtoul(fixed, nullptr, 10));
  }
  return std::random_device{}();
}

} // namespace torvik::test
