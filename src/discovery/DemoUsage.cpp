/*
 * Holds a fixed table of demo call counts, built on the first call and handed out by reference
 * afterwards.
 */
#include "discovery/DemoUsage.h"

#include "discovery/ClaudeProjectOff.h"

namespace torvik::DemoData {

const std::vector<UsageCalls>& usage() {
  // A static local is initialised once even when several threads call at the same time. In each
  // row the three numbers are the counts for two, twenty and fifty-five days ago, in that order.
  static const std::vector<UsageCalls> rows = [] {
    const std::string marker(ClaudeProjectOff::accountConnectorMarker);
    return std::vector<UsageCalls>{
        {"Code", "github", 18, 42, 31},        {"Code", "brave-search", 20, 33, 12},
        {"Code", marker + "Gmail", 14, 27, 9}, {"Code", marker + "Canva", 3, 5, 0},
        {"Cursor", "filesystem", 25, 30, 10},  {"Cursor", "memory", 7, 9, 3},
        {"Cursor", "stripe", 5, 6, 2},         {"Grok", "slack", 15, 25, 18},
        {"Grok", "cloudflare-docs", 0, 2, 5},  {"Goose", "playwright", 6, 14, 9},
        {"Goose", "figma", 2, 3, 1},           {"Hermes", "context7", 12, 20, 5},
        {"Hermes", "notion", 0, 1, 0},         {"Claude Desktop", "linear", 9, 11, 4},
        {"Claude Desktop", "stripe", 3, 4, 1}, {"Codex", "sentry", 4, 8, 2},
        {"Codex", "postgres", 1, 2, 0},
    };
  }();
  return rows;
}

} // namespace torvik::DemoData
