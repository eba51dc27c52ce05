#include "engine/PanelSections.h"

#include "model/NormalizedName.h"
#include "support/GroupBuilder.h"

#include <gtest/gtest.h>

namespace torvik::panel_sections_test {
namespace {

using test::GroupBuilder;
using HS = HealthState;
using Kind = PanelSection::Kind;

std::vector<std::pair<Kind, std::vector<std::string>>> layout(const std::vector<PanelSection>& sections) {
  std::vector<std::pair<Kind, std::vector<std::string>>> out;
  for (const auto& section : sections) {
    std::vector<std::string> names;
    for (const auto& group : section.groups) {
      names.push_back(group.name);
    }
    out.emplace_back(section.kind, names);
  }
  return out;
}

TEST(PanelSections, NeedsYouRankAndTheQuietRules) {
  struct Case {
    const char* name;
    ServerGroup group;
    std::optional<int> rank;
  };
  const Case cases[] = {
      {"broken", GroupBuilder("a", HS::broken).source("Code", HS::broken, "Exited"), 0},
      {"slow", GroupBuilder("a", HS::degraded).source("Code", HS::degraded, "Timed out after 20s"), 1},
      {"signed in by the agent",
       GroupBuilder("a", HS::degraded).source("Code", HS::degraded, "Signed in by the agent (OAuth)"),
       std::nullopt},
      {"needs a variable", GroupBuilder("a", HS::degraded).source("Code", HS::degraded, "Uses ${TOKEN}"),
       std::nullopt},
      {"a variable and a sign-in",
       GroupBuilder("a", HS::degraded)
           .source("Code", HS::degraded, "Needs authentication (HTTP 401)")
           .source("Cursor", HS::degraded, "Uses ${TOKEN}"),
       1},
      {"a prefix test is case-sensitive",
       GroupBuilder("a", HS::degraded).source("Code", HS::degraded, "signed in by the agent"), 1},
      {"healthy with differences", GroupBuilder("a", HS::healthy).source("Code", HS::healthy).differ("Code"),
       2},
      {"healthy with session drops", GroupBuilder("a", HS::healthy).source("Code", HS::healthy).drops(1), 2},
      {"differences marked as intended",
       GroupBuilder("a", HS::healthy).source("Code", HS::healthy).acknowledged("Code"), std::nullopt},
      {"healthy", GroupBuilder("a", HS::healthy).source("Code", HS::healthy), std::nullopt},
      {"unknown", GroupBuilder("a", HS::unknown), std::nullopt},
      {"self-managed", GroupBuilder("a", HS::selfManaged).differ("Code"), std::nullopt},
      {"paused", GroupBuilder("a", HS::paused), std::nullopt},
      {"needs its app", GroupBuilder("a", HS::needsApp), std::nullopt},
      {"off", GroupBuilder("a", HS::off).differ("Code"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PanelSections::needsYouRank(c.group), c.rank);
  }
}

TEST(PanelSections, BucketsAndOrderInsideEachSection) {
  const std::vector<ServerGroup> groups = {
      GroupBuilder("beta", HS::healthy).source("Code", HS::healthy).differ("Code"),
      GroupBuilder("alpha", HS::degraded).source("Code", HS::degraded, "Timed out"),
      GroupBuilder("Zeta", HS::broken).source("Code", HS::broken, "Exited"),
      GroupBuilder("pinned-broken", HS::broken).source("Code", HS::broken, "Exited"),
      GroupBuilder("pinned-off", HS::off).source("Code", HS::off),
      GroupBuilder("Pinned-fine", HS::healthy).source("Code", HS::healthy),
      GroupBuilder("quiet", HS::degraded).source("Code", HS::degraded, "Uses ${KEY}"),
      GroupBuilder("aaa-paused", HS::paused).source("Code", HS::paused),
      GroupBuilder("zeta-fine", HS::healthy).source("Code", HS::healthy),
      GroupBuilder("app", HS::selfManaged).source("Code", HS::selfManaged),
      GroupBuilder("off-b", HS::off).source("Code", HS::off),
      GroupBuilder("Off-a", HS::off).source("Code", HS::off),
  };
  const std::set<std::string> pinned = {normalizedName("pinned-broken"), normalizedName("pinned-off"),
                                        normalizedName("pinned-fine")};
  EXPECT_EQ(layout(PanelSections::build(groups, pinned, PanelFilter::all, "")),
            (std::vector<std::pair<Kind, std::vector<std::string>>>{
                {Kind::needsYou, {"pinned-broken", "Zeta", "alpha", "beta"}},
                {Kind::pinned, {"Pinned-fine"}},
                {Kind::everythingElse, {"quiet", "zeta-fine", "aaa-paused", "app"}},
                {Kind::turnedOff, {"Off-a", "off-b", "pinned-off"}},
            }));
  EXPECT_EQ(layout(PanelSections::build(groups, pinned, PanelFilter::problems, "")),
            (std::vector<std::pair<Kind, std::vector<std::string>>>{
                {Kind::needsYou, {"pinned-broken", "Zeta", "alpha", "beta"}}}));
}

TEST(PanelSections, EmptyInputsAndAProblemsFilterWithNothingToShow) {
  EXPECT_TRUE(PanelSections::build({}, {}, PanelFilter::all, "").empty());
  const std::vector<ServerGroup> calm = {GroupBuilder("a", HS::healthy).source("Code", HS::healthy),
                                         GroupBuilder("b", HS::paused).source("Code", HS::paused),
                                         GroupBuilder("c", HS::off).source("Code", HS::off)};
  EXPECT_TRUE(PanelSections::build(calm, {}, PanelFilter::problems, "").empty());
  EXPECT_EQ(PanelSections::worstNeedsYouRank(calm), std::nullopt);
  EXPECT_EQ(PanelSections::worstNeedsYouRank(
                {GroupBuilder("a", HS::degraded).source("Code", HS::degraded, "Timed out"),
                 GroupBuilder("b", HS::healthy).source("Code", HS::healthy).drops(2)}),
            1);
}

TEST(PanelSections, SearchMatchesNamesAgentsAndToolsIgnoringCaseAndAccents) {
  const ServerGroup group = GroupBuilder("caf\u00E9-notes", HS::healthy)
                                .source("Cursor", HS::healthy)
                                .source("Code", HS::healthy, std::nullopt, "Code (site)")
                                .tools({"search_issues"});
  struct Case {
    const char* query;
    bool found;
  };
  const Case cases[] = {
      {"", true},       {" \n\t ", true}, {"CAFE", true},    {"  notes\n", true}, {"cursor", true},
      {"(site)", true}, {"ISSUES", true}, {"github", false}, {"claude", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(PanelSections::matches(group, c.query), c.found);
  }
  // A query narrows every section, turned-off servers included.
  const std::vector<ServerGroup> groups = {group, GroupBuilder("other", HS::off).source("Zed", HS::off)};
  EXPECT_EQ(layout(PanelSections::build(groups, {}, PanelFilter::all, "zed")),
            (std::vector<std::pair<Kind, std::vector<std::string>>>{{Kind::turnedOff, {"other"}}}));
}

} // namespace
} // namespace torvik::panel_sections_test
