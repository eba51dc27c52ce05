// The computer's known values: which values make the set, which variables of the environment, and
// the engine building it again as the entries change.
#include "engine/ComputerSecrets.h"

#include "EngineTestKit.h"
#include "masking/SecretMask.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace torvik::computer_secrets_test {
namespace {

using test::EngineKit;
using test::entry;

const std::string D(SecretMask::dots);

bool holds(const std::vector<std::string>& values, const std::string& value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

TEST(ComputerSecrets, EveryEntrysValuesAndTheEnvironmentsSecretOnesGetIn) {
  ServerConfig stdio = entry("stdio");
  stdio.env = {{"API_KEY", "Plover-Quail-Heron"}, {"FILLED", "${SESSION_VALUE}"}, {"LOG_LEVEL", "verbose"}};
  stdio.args = {"--api-key", "argKey-Nimbus-4470", "--port", "8080"};
  ServerConfig remote = entry("remote");
  remote.command.reset();
  remote.transport = TransportKind::http;
  remote.url = "https://user:urlPass-Falcon@example.com/mcp?token=query-Tern-Value";
  remote.headers = {{"Authorization", "Bearer header-Egret-Token"}};
  const TextMap environment{{"DB_PASSWORD", "Dipper-Wagtail-Accentor"},
                            {"GITHUB_TOKEN", "envTok-Grebe-9921"},
                            {"SESSION_VALUE", "session-Merlin-5510"},
                            {"HOME", "/home/someone-long"},
                            {"EDITOR", "visual-studio-code"}};
  const std::vector<std::string> values = ComputerSecrets::values(
      {{stdio, {"startFilled-Kestrel"}}, {remote, {}}}, environment, Paths("/home/someone-long"));

  struct Case {
    const char* value;
    bool in;
  };
  const Case cases[] = {
      {"Plover-Quail-Heron", true},      // a secret-named variable of an entry
      {"argKey-Nimbus-4470", true},      // what its command line hides
      {"urlPass-Falcon", true},          // a URL's password
      {"query-Tern-Value", true},        // a secret-named query item
      {"header-Egret-Token", true},      // a header's credential
      {"session-Merlin-5510", true},     // a variable filled in from the environment at a start
      {"startFilled-Kestrel", true},     // what the last start filled in
      {"Dipper-Wagtail-Accentor", true}, // the environment's secret-named variables
      {"envTok-Grebe-9921", true},       //
      {"verbose", false},                // an entry's ordinary variable
      {"8080", false},                   // an ordinary argument
      {"/home/someone-long", false},     // the environment's ordinary variables
      {"visual-studio-code", false},     //
  };
  for (const Case& c : cases) {
    EXPECT_EQ(holds(values, c.value), c.in) << c.value;
  }
  for (const std::string& value : values) {
    EXPECT_EQ(std::count(values.begin(), values.end(), value), 1) << value << " once";
  }
}

TEST(ComputerSecrets, EnvironmentNamesThatLookSecret) {
  const TextMap environment{
      {"DB_PASSWORD", "a"}, {"OPENAI_API_KEY", "b"}, {"SLACK_BOT_TOKEN", "c"}, {"AWS_SECRET_ACCESS_KEY", "d"},
      {"PATH", "e"},        {"LANG", "f"},           {"DISPLAY", "g"}};
  std::vector<std::string> found = ComputerSecrets::ofEnvironment(environment);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"a", "b", "c", "d"}));
}

/// An engine whose servers start from an environment that holds a password.
struct SetKit : EngineKit {
  SetKit() {
    ops = operations();
    ops.environment = [this] { return environment; };
  }
  TextMap environment{{"DB_PASSWORD", "Dipper-Wagtail-Accentor"}, {"HOME", "/home/u"}};
  MonitorOperations ops;
};

TEST(HealthMonitorKnownSet, BuiltFromTheEntriesAndTheEnvironmentAndAgainWhenTheEntriesChange) {
  SetKit kit;
  ServerConfig other = entry("other");
  other.env = {{"API_KEY", "Plover-Quail-Heron-Finch-Wren"}};
  kit.discovered = {other};
  HealthMonitor& engine = kit.make(kit.ops);
  EXPECT_FALSE(engine.knownSetIsCurrent()) << "nothing built before the start";
  kit.startAndSettle();
  ASSERT_TRUE(engine.knownSetIsCurrent());
  EXPECT_EQ(engine.knownSet()->masked("x Plover-Quail-Heron-Finch-Wren Dipper-Wagtail-Accentor"),
            "x " + D + " " + D);

  ServerConfig added = entry("added");
  added.args = {"--token", "argTok-Avocet-3308"};
  kit.discovered = {other, added};
  std::vector<MonitorField> told;
  engine.changed().connect([&](MonitorField field) { told.push_back(field); });
  engine.reloadConfigs(true);
  kit.executor.runAll(); // the discovery
  kit.loop.runPending(); // the intake: the entries change, their set is being built
  EXPECT_FALSE(engine.knownSetIsCurrent());
  EXPECT_EQ(engine.knownSet()->masked("argTok-Avocet-3308"), "argTok-Avocet-3308");
  kit.settle();
  EXPECT_TRUE(engine.knownSetIsCurrent());
  EXPECT_EQ(engine.knownSet()->masked("argTok-Avocet-3308"), D);
  EXPECT_NE(std::find(told.begin(), told.end(), MonitorField::knownSet), told.end());

  const auto built = engine.knownSet();
  engine.reloadConfigs(true); // the same entries: nothing to build
  kit.settle();
  EXPECT_EQ(engine.knownSet(), built);
}

TEST(HealthMonitorKnownSet, AValueAStartFilledInThatTheSetLacksIsAdded) {
  SetKit kit;
  kit.discovered = {entry("filled")};
  ProbeResult result = test::healthy();
  result.filledInSecrets = {"startFilled-Kestrel"};
  kit.results["filled"] = result;
  HealthMonitor& engine = kit.make(kit.ops);
  kit.startAndSettle();
  EXPECT_TRUE(engine.knownSetIsCurrent());
  EXPECT_EQ(engine.knownSet()->masked("startFilled-Kestrel"), D);
}

// Each text of a server is masked with every other server's values and the environment's: a
// server printing the password torvik's environment holds, and one quoting another's key.
TEST(HealthMonitorKnownSet, AServersReasonIsMaskedWithTheValuesOfTheWholeComputer) {
  SetKit kit;
  ServerConfig other = entry("other");
  other.env = {{"API_KEY", "Plover-Quail-Heron-Finch-Wren"}};
  kit.discovered = {other, entry("login"), entry("quoting")};
  kit.results["login"] = test::failed("login rejected for Dipper-Wagtail-Accentor");
  kit.results["quoting"] = test::failed("upstream said Plover-Quail-Heron-Finch-Wren is wrong");
  HealthMonitor& engine = kit.make(kit.ops);
  kit.startAndSettle();
  ASSERT_NE(engine.groupNamed("login"), nullptr);
  ASSERT_EQ(engine.groupNamed("login")->issues.size(), 1u);
  EXPECT_EQ(engine.groupNamed("login")->issues[0].reason, "login rejected for " + D);
  ASSERT_EQ(engine.groupNamed("quoting")->issues.size(), 1u);
  EXPECT_EQ(engine.groupNamed("quoting")->issues[0].reason, "upstream said " + D + " is wrong");
}

} // namespace
} // namespace torvik::computer_secrets_test
