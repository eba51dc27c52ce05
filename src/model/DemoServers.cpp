// The fixed servers of demo mode: their declarations, probe results and hidden tools.
#include "model/AppPreferences.h"
#include "model/DemoData.h"
#include "model/NormalizedName.h"

namespace torvik::DemoData {

namespace {

struct Declaration {
  std::string agent;
  std::string path;
  std::string command;
  std::vector<std::string> args;
};

struct Spec {
  std::string name;
  Declaration declaration;
  ProbeResult result;
  std::optional<Declaration> extra;
};

constexpr const char* kClaudeCode = "~/.claude.json";
constexpr const char* kCursor = "~/.cursor/mcp.json";
constexpr const char* kGrok = "~/.grok/config.toml";
constexpr const char* kGoose = "~/.config/goose/config.yaml";
constexpr const char* kHermes = "~/.hermes/config.yaml";
constexpr const char* kClaudeDesktop = "~/.config/Claude/claude_desktop_config.json";
constexpr const char* kCodex = "~/.codex/config.toml";

Declaration npx(const char* agent, const char* path, std::vector<std::string> packageAndArgs) {
  std::vector<std::string> args = {"-y"};
  args.insert(args.end(), packageAndArgs.begin(), packageAndArgs.end());
  return {agent, path, "npx", std::move(args)};
}

ProbeResult healthy(std::vector<MCPToolInfo> tools) {
  ProbeResult result;
  result.state = HealthState::healthy;
  result.tools = std::move(tools);
  return result;
}

ProbeResult broken(const char* reason, bool transient, bool attention) {
  ProbeResult result;
  result.state = HealthState::broken;
  result.failureReason = reason;
  result.transientFailure = transient;
  result.needsAttention = attention;
  return result;
}

const std::vector<Spec>& specs() {
  static const std::vector<Spec> rows = {
      {"github",
       npx("Code", kClaudeCode, {"@modelcontextprotocol/server-github"}),
       healthy({{"create_issue", "Open a new issue in a repository."},
                {"search_repositories", "Search GitHub repositories by name or topic."},
                {"get_pull_request", "Fetch a pull request's details and review status."},
                {"search_code", "Search code across repositories."},
                {"get_file_contents", "Read a file from a repository."},
                {"list_pull_requests", "List the pull requests of a repository."},
                {"create_pull_request", "Open a pull request."},
                {"fork_repository", "Fork a repository to your account."}}),
       {}},
      {"brave-search",
       npx("Code", kClaudeCode, {"@modelcontextprotocol/server-brave-search"}),
       healthy({{"web_search", "Search the web and return ranked results."}}),
       {}},
      {"filesystem",
       npx("Cursor", kCursor, {"@modelcontextprotocol/server-filesystem", "~/Projects"}),
       healthy({{"read_file", "Read the contents of a file."},
                {"write_file", "Write text to a file, creating it if needed."},
                {"list_directory", "List the files and folders in a directory."}}),
       {}},
      {"memory",
       npx("Cursor", kCursor, {"@modelcontextprotocol/server-memory"}),
       healthy({{"create_entities", "Add entities to the knowledge graph."},
                {"search_nodes", "Search the knowledge graph by keyword."}}),
       {}},
      {"slack",
       npx("Grok", kGrok, {"@modelcontextprotocol/server-slack"}),
       healthy({{"send_message", "Post a message to a channel."},
                {"list_channels", "List the channels in a workspace."},
                {"get_user_info", "Look up a workspace member's profile."}}),
       {}},
      {"cloudflare-docs",
       npx("Grok", kGrok, {"@cloudflare/mcp-server-docs"}),
       healthy({{"search_docs", "Search Cloudflare's developer documentation."}}),
       {}},
      {"playwright",
       npx("Goose", kGoose, {"@playwright/mcp"}),
       healthy({{"navigate", "Open a URL in the browser."},
                {"screenshot", "Capture a screenshot of the current page."},
                {"click", "Click an element on the page."}}),
       {}},
      {"figma",
       npx("Goose", kGoose, {"figma-developer-mcp"}),
       broken("Timed out after 10s", true, false),
       {}},
      {"context7",
       npx("Hermes", kHermes, {"@upstash/context7-mcp"}),
       healthy({{"resolve_library_id", "Find a library's Context7 ID from its name."},
                {"get_library_docs", "Fetch up-to-date documentation for a library."}}),
       {}},
      {"notion",
       npx("Hermes", kHermes, {"@notionhq/notion-mcp-server"}),
       broken("Needs authentication (HTTP 401)", false, true),
       {}},
      {"linear",
       npx("Claude Desktop", kClaudeDesktop, {"@linear/mcp-server"}),
       healthy({{"create_issue", "Create a new issue in a Linear project."},
                {"list_issues", "List issues assigned to you or your team."},
                {"update_issue", "Change an issue's status, assignee or priority."}}),
       {}},
      {"stripe", npx("Cursor", kCursor, {"@stripe/mcp"}),
       healthy({{"create_payment_link", "Create a shareable payment link."},
                {"list_charges", "List recent charges."}}),
       Declaration{"Claude Desktop", kClaudeDesktop, "stripe-mcp", {"--tools=all"}}},
      {"sentry",
       npx("Codex", kCodex, {"@sentry/mcp-server"}),
       healthy({{"list_issues", "List recent error issues for a project."},
                {"get_event", "Fetch one error event's details and stack trace."},
                {"resolve_issue", "Mark an issue as resolved."}}),
       {}},
      {"postgres",
       npx("Codex", kCodex,
           {"@modelcontextprotocol/server-postgres", "postgres://demo:pwlk@localhost:5432/demo"}),
       broken("Non-zero exit (1) — Error: connect ECONNREFUSED 127.0.0.1:5432", false, false),
       {}},
  };
  return rows;
}

ServerConfig config(const std::string& name, const Declaration& declaration, bool turnedOff) {
  ServerConfig result;
  result.id = declaration.agent + ":" + name;
  result.name = name;
  result.source = {declaration.agent, declaration.path};
  result.transport = TransportKind::stdio;
  result.command = declaration.command;
  result.args = declaration.args;
  result.turnedOff = turnedOff;
  return result;
}

} // namespace

const std::vector<ServerConfig>& configs() {
  static const std::vector<ServerConfig> all = [] {
    std::vector<ServerConfig> built;
    for (const Spec& spec : specs()) {
      built.push_back(config(spec.name, spec.declaration, false));
      if (spec.extra) {
        built.push_back(config(spec.name, *spec.extra, false));
      }
    }
    built.push_back(
        config("puppeteer", npx("Goose", kGoose, {"@modelcontextprotocol/server-puppeteer"}), true));
    built.push_back(config("sqlite", npx("Grok", kGrok, {"mcp-server-sqlite"}), true));
    return built;
  }();
  return all;
}

const std::map<std::string, ProbeResult>& probeResultsByID() {
  static const std::map<std::string, ProbeResult> results = [] {
    std::map<std::string, ProbeResult> built;
    for (const Spec& spec : specs()) {
      built.emplace(spec.declaration.agent + ":" + spec.name, spec.result);
      if (spec.extra) {
        built.emplace(spec.extra->agent + ":" + spec.name, spec.result);
      }
    }
    return built;
  }();
  return results;
}

ProbeResult probeResult(const std::string& configID) {
  const auto& results = probeResultsByID();
  if (const auto found = results.find(configID); found != results.end()) {
    return found->second;
  }
  return healthy({});
}

const std::map<std::string, std::set<std::string>>& hiddenTools() {
  static const std::map<std::string, std::set<std::string>> hidden = {
      {"Code:github", {"create_pull_request", "fork_repository"}},
      {"Cursor:filesystem", {"write_file"}},
  };
  return hidden;
}

void seedPreferences(UserDefaults& store) {
  AppPreferences::savePausedServers({normalizedName("cloudflare-docs")}, store);
  store.set(AppPreferences::Keys::kUsageWindow, rawValue(UsageWindow::thirtyDays));
  store.set(AppPreferences::Keys::kIncludeClaudeConnectors, true);
  AppPreferences::saveManagedOnlineNames({{"chatgpt", "notion, canva"}}, store);
}

} // namespace torvik::DemoData
