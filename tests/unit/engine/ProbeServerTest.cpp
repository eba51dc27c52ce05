#include "engine/ProbeServer.h"

#include "EngineTestKit.h"
#include "discovery/ConfigVariables.h"

#include <gtest/gtest.h>

namespace torvik::probe_server_test {
namespace {

using test::failed;
using test::healthy;

// The probe over fake stdio and HTTP probes that record the entry they were handed.
struct ProbeKit {
  ProbeKit() : home() {}

  ProbeServer::Services services() {
    return ProbeServer::Services{
        [this] { return environment; },
        home.paths(),
        [this](const ServerConfig& config, bool, std::stop_token) {
          handed = config;
          return stdioResult;
        },
        [this](const ServerConfig& config, bool, std::stop_token) {
          handed = config;
          return httpResult;
        },
        [this](const std::string& path) { return path == executable; },
        [](const std::string& path) { return "helper gone: " + path; },
    };
  }

  ProbeResult probe(const ServerConfig& config) { return ProbeServer::probe(config, true, services(), {}); }

  test::TempHome home;
  TextMap environment = {{"TOKEN_DIR", "/tokens"}};
  ProbeResult stdioResult = healthy();
  ProbeResult httpResult = healthy();
  std::string executable = "/opt/torvik-mcp";
  std::optional<ServerConfig> handed;
};

ServerConfig remote(const std::string& url) {
  ServerConfig config = test::entry("remote");
  config.transport = TransportKind::http;
  config.command.reset();
  config.url = url;
  return config;
}

TEST(ProbeServer, AnswersAtOnceForEntriesThatCannotOrNeedNotStart) {
  ServerConfig builtin = test::entry("builtin");
  builtin.builtin = true;
  ServerConfig noCommand = test::entry("nocommand");
  noCommand.command = "";
  ServerConfig helperGone = test::entry("filtered");
  helperGone.filterHelper = "/gone/torvik-mcp";
  ServerConfig unresolved = test::entry("vars");
  unresolved.args = {"--key", "${MISSING_KEY}"};
  struct Case {
    const char* name;
    ServerConfig config;
    HealthState state;
    std::optional<std::string> reasonStart;
    bool needsAttention;
  };
  const Case cases[] = {
      {"built in", builtin, HealthState::selfManaged, std::nullopt, false},
      {"no command", noCommand, HealthState::broken, "Not checked: no command or url in the config", true},
      {"filter helper gone", helperGone, HealthState::broken, "helper gone: /gone/torvik-mcp", false},
      {"unresolved variable", unresolved, HealthState::broken, "Uses ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProbeKit kit;
    const ProbeResult result = kit.probe(c.config);
    EXPECT_EQ(result.state, c.state);
    EXPECT_EQ(result.needsAttention, c.needsAttention);
    EXPECT_FALSE(result.transientFailure);
    EXPECT_FALSE(kit.handed) << "nothing may be started";
    if (c.reasonStart) {
      ASSERT_TRUE(result.failureReason);
      EXPECT_TRUE(result.failureReason->starts_with(*c.reasonStart)) << *result.failureReason;
    } else {
      EXPECT_EQ(result.failureReason, std::nullopt);
    }
  }
}

TEST(ProbeServer, HandsTheExpandedEntryToItsTransportsProbe) {
  ProbeKit kit;
  ServerConfig local = test::entry("local");
  local.args = {"${TOKEN_DIR}/a"};
  local.filterHelper = kit.executable;
  kit.probe(local);
  ASSERT_TRUE(kit.handed);
  EXPECT_EQ(kit.handed->args, std::vector<std::string>{"/tokens/a"});

  kit.handed.reset();
  kit.httpResult = failed("HTTP 500");
  ServerConfig urlOnly = remote("http://example.test/${TOKEN_DIR}");
  urlOnly.transportInferred = true;
  const ProbeResult result = kit.probe(urlOnly);
  ASSERT_TRUE(kit.handed);
  EXPECT_EQ(kit.handed->url, "http://example.test//tokens");
  EXPECT_TRUE(kit.handed->transportInferred) << "the probe still knows the URL alone made it http";
  EXPECT_EQ(result.failureReason, "HTTP 500");
}

TEST(ProbeServer, ASignInWithoutCredentialsOfItsOwnIsTheAgents) {
  ProbeKit kit;
  kit.httpResult = failed("Needs authentication (HTTP 401)", false, true);
  const ProbeResult bare = kit.probe(remote("https://mcp.example.test/mcp"));
  EXPECT_EQ(bare.failureReason, "Signed in by the agent: the agent holds this server's sign-in, so torvik "
                                "can't check it (HTTP 401)");
  EXPECT_FALSE(bare.needsAttention);
  EXPECT_EQ(bare.state, HealthState::broken) << "the state stays as probed";

  ServerConfig helped = remote("https://mcp.example.test/mcp");
  helped.headersHelper = "print-token";
  EXPECT_EQ(kit.probe(helped).failureReason, "Needs authentication (HTTP 401)");
  ServerConfig withHeader = remote("https://mcp.example.test/mcp");
  withHeader.headers = {{"Authorization", "Bearer abcdefgh12345678"}};
  EXPECT_TRUE(kit.probe(withHeader).needsAttention);
}

TEST(ProbeServer, AVariablesValueIsMaskedInTheReasonAndItsNameIsNot) {
  // A value that no secret shape gives away: only knowing it masks it.
  const std::string value = "zebra-lantern-41";
  enum class Place { header, env, url };
  struct Case {
    const char* name;
    Place place;
    std::string reference;
  };
  const Case cases[] = {
      {"header", Place::header, "${TORVIK_TENANT}"},
      {"header, env: form", Place::header, "${env:TORVIK_TENANT}"},
      {"env", Place::env, "${TORVIK_TENANT}"},
      {"env, env: form", Place::env, "${env:TORVIK_TENANT}"},
      {"URL", Place::url, "${TORVIK_TENANT}"},
      {"URL, env: form", Place::url, "${env:TORVIK_TENANT}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ServerConfig config = remote("https://mcp.example.test/mcp");
    switch (c.place) {
    case Place::header:
      config.headers = {{"X-Tenant", c.reference}};
      break;
    case Place::env:
      config.env = {{"SERVICE_TOKEN", c.reference}};
      break;
    case Place::url:
      config.url = "https://mcp.example.test/mcp?tenant=" + c.reference;
      break;
    }

    ProbeKit set;
    set.environment = {{"TORVIK_TENANT", value}};
    set.httpResult = failed("HTTP 500: refused " + value);
    EXPECT_EQ(set.probe(config).failureReason, "HTTP 500: refused \u2022\u2022\u2022\u2022");

    ProbeKit unset;
    unset.environment = {};
    unset.httpResult = failed("HTTP 500: refused " + c.reference);
    const ProbeResult result = unset.probe(config);
    if (c.place == Place::env) {
      // A variable of the environment never holds the probe back.
      EXPECT_EQ(result.failureReason, "HTTP 500: refused " + c.reference);
    } else {
      EXPECT_FALSE(unset.handed);
      EXPECT_EQ(result.failureReason, ConfigVariables::reason({c.reference}));
    }
  }
}

TEST(ProbeServer, MasksTheEntrysSecretsInTheReason) {
  ProbeKit kit;
  ServerConfig local = test::entry("local");
  local.env = {{"API_KEY", "sk-verysecretvalue42"}};
  kit.stdioResult = failed("Exited after start (1) \u2014 bad key sk-verysecretvalue42");
  const ProbeResult result = kit.probe(local);
  ASSERT_TRUE(result.failureReason);
  EXPECT_EQ(result.failureReason->find("sk-verysecretvalue42"), std::string::npos) << *result.failureReason;
  EXPECT_NE(result.failureReason->find("\u2022\u2022\u2022\u2022"), std::string::npos);

  kit.httpResult = failed("HTTP 404 at https://user:hunter2hunter2@host.test/x");
  const ProbeResult viaURL = kit.probe(remote("https://user:hunter2hunter2@host.test/x"));
  EXPECT_EQ(viaURL.failureReason->find("hunter2hunter2"), std::string::npos) << *viaURL.failureReason;
}

TEST(ProbeServer, MasksWhatTheLaunchLineHidesWhenTheServerEchoesItsArguments) {
  // Values that no shape gives away in free text: the launch line hides them by their flags.
  ProbeKit kit;
  kit.environment = {{"TORVIK_KEY", "hunter2pass"}};
  ServerConfig local = test::entry("local", "python");
  local.args = {"server.py", "--api-key", "${TORVIK_KEY}", "--client-secret", "abcdef9", "-k", "kval123"};
  kit.stdioResult = failed("Non-zero exit (2) \u2014 Error: refused --api-key hunter2pass "
                           "--client-secret abcdef9 -k kval123");
  EXPECT_EQ(kit.probe(local).failureReason,
            "Non-zero exit (2) \u2014 Error: refused --api-key \u2022\u2022\u2022\u2022 --client-secret "
            "\u2022\u2022\u2022\u2022 -k \u2022\u2022\u2022\u2022");
}

TEST(ProbeServer, AFilledInValueIsMaskedInEveryTextOfTheServer) {
  // The entry names only the variable; the value it held when the server started is known all the
  // same, in the reason and in the tools' descriptions alike.
  const std::string value = "envExp-Marlin-7712";
  ProbeKit kit;
  kit.environment = {{"H_SECRET_ENV", value}};
  ServerConfig local = test::entry("local");
  local.env = {{"EXPANDED_API_KEY", "${H_SECRET_ENV}"}};
  kit.stdioResult = healthy();
  kit.stdioResult.tools =
      std::vector<MCPToolInfo>{{"query", "Runs a query as " + value + "."}, {"plain", "Lists things\u200b."}};
  const ProbeResult result = kit.probe(local);
  ASSERT_TRUE(result.tools);
  EXPECT_EQ(result.tools->at(0).description, "Runs a query as \u2022\u2022\u2022\u2022.");
  EXPECT_EQ(result.tools->at(1).description, "Lists things.");
  EXPECT_EQ(result.filledInSecrets, std::vector<std::string>{value});

  kit.stdioResult = failed("Non-zero exit (1) \u2014 key " + value);
  EXPECT_EQ(kit.probe(local).failureReason, "Non-zero exit (1) \u2014 key \u2022\u2022\u2022\u2022");
}

TEST(ProbeServer, OfWhatAStartFilledInOnlyTheSecretsByNameOrShapeAreForEveryText) {
  ProbeKit kit;
  kit.environment = {{"MCP_TOKEN", "Egret-Heron-Token-55"}, {"PROJECT", "weather-station"}};
  ServerConfig config = remote("https://mcp.example.com/v1");
  config.headers = {{"Authorization", "Bearer ${MCP_TOKEN}"}, {"X-Project", "${PROJECT}"}};
  const ProbeResult result = kit.probe(config);
  EXPECT_EQ(result.filledInSecrets, (std::vector<std::string>{"Bearer Egret-Heron-Token-55",
                                                              "Egret-Heron-Token-55", "weather-station"}));
  EXPECT_EQ(result.filledInSharedSecrets,
            (std::vector<std::string>{"Bearer Egret-Heron-Token-55", "Egret-Heron-Token-55"}));
}

} // namespace
} // namespace torvik::probe_server_test
