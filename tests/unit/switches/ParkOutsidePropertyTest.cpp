// Random server files of the agents without an "off" flag, as people write them (comments above
// and after entries, with commas in them, blank lines, one-line and spread-out entries, a blank or a
// comment before a comma or before a key, CRLF, CR alone, tabs, trailing commas, a byte-order
// mark): several
// servers turned off and on again in a random order, or in every order, one after another or in
// between, come back as support/ParkedRoundTrip.h says, and byte for byte, never refused, wherever
// each entry stands on lines of its own or shares one line with all its neighbours; and where the
// file was indented anew while they were off, as that file would stand with them in it.
#include "FormatOracle.h"
#include "support/ParkedRoundTrip.h"

#include <gtest/gtest.h>
#include <numeric>
#include <random>

namespace torvik::park_outside_property_test {
namespace {

/// Renders one random servers file.
class ServersFileMaker {
public:
  explicit ServersFileMaker(std::mt19937& random) : m_random(random) {}

  /// The file of `fewest` to five servers, and whether every entry stands on lines of its own.
  std::pair<std::string, bool> file(const std::string& key, int fewest = 1) {
    m_fewest = fewest;
    m_lined = true;
    m_break = chance(0.3) ? "\r\n" : chance(0.15) ? "\r" : "\n";
    m_unit = chance(0.2) ? "\t" : chance(0.5) ? "  " : "    ";
    // As VS Code writes and reads its files: a comma after every member, the last one too.
    m_trailing = chance(0.3);
    const bool compact = chance(0.15);
    std::string text = chance(0.1) ? "\xEF\xBB\xBF" : "";
    if (chance(0.3)) {
      text += lineComment("my servers") + m_break;
    }
    if (compact) {
      text += "{\"" + key + "\": {" + compactServers() + "}}";
    } else {
      text += "{" + m_break;
      if (chance(0.4)) {
        text += m_unit + "\"theme\": \"dark\"," + m_break;
      }
      text += m_unit + "\"" + key + "\": {" + (chance(0.2) ? " " + lineComment("servers") : "") + m_break;
      text += servers(m_unit + m_unit);
      text += m_unit + "}" + (chance(0.3) ? "," + m_break + m_unit + "\"inputs\": []" : "") +
              (m_trailing ? "," : "") + m_break + "}";
    }
    if (chance(0.7)) {
      text += m_break;
    }
    return {text, m_lined};
  }

  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }
  /// One level of indentation of the last file made.
  const std::string& unit() const { return m_unit; }
  unsigned number() { return std::uniform_int_distribution<unsigned>(0, 1u << 30)(m_random); }

private:
  /// A comment to the end of its line; one that a carriage return alone ends is written as a block
  /// comment, since the agents' readers differ on where such a line ends.
  std::string lineComment(const std::string& words) const {
    return m_break == "\r" ? "/* " + words + " */" : "// " + words;
  }

  std::string name(int i) {
    // One name written with an escape now and then: the line it stood on comes back as written.
    if (i == 1 && chance(0.2)) {
      return "\"d\\u006fcs\"";
    }
    return "\"s" + std::to_string(i) + "\"";
  }

  std::string value(const std::string& indent) {
    if (chance(0.5)) {
      return "{\"command\": \"npx\", \"args\": [\"-y\", \"x\"]}";
    }
    return "{" + m_break + indent + m_unit + "\"command\": \"uvx\"," +
           (chance(0.3) ? " " + lineComment("the runner") : "") + m_break + indent + m_unit +
           "\"env\": {\"TOKEN\": \"t\"}" + m_break + indent + "}";
  }

  std::string servers(const std::string& indent) {
    const int count = std::uniform_int_distribution<int>(m_fewest, 5)(m_random);
    std::string text;
    for (int i = 0; i < count; ++i) {
      const bool last = i + 1 == count;
      if (chance(0.2)) {
        text += m_break; // a blank line
      }
      if (chance(0.4)) {
        text +=
            indent +
            (chance(0.7) ? lineComment("server " + std::to_string(i) + ", token in env") : "/* server */") +
            m_break;
      }
      text += indent + (chance(0.1) ? "/* needs the repo */ " : "") + name(i) + ": " + value(indent);
      if (!last && chance(0.1)) {
        // A second server on the same line: it shares its line on one side only.
        m_lined = false;
        text += ", " + name(i + count) + ": " + value(indent);
      }
      if (!last || m_trailing) {
        // The comma right after the value, or apart from it.
        text += chance(0.8) ? "," : chance(0.5) ? " ," : " /* local zone */ ,";
      } else if (chance(0.1)) {
        text += " /* last */";
      }
      if (chance(0.3)) {
        text += " " + (chance(0.5) ? lineComment("after " + std::to_string(i))
                                   : lineComment(std::to_string(i) + ", with retries, for docs"));
      }
      text += m_break;
    }
    if (chance(0.15)) {
      text += indent + lineComment("the end") + m_break;
    }
    return text;
  }

  std::string compactServers() {
    const int count = std::uniform_int_distribution<int>(m_fewest, 4)(m_random);
    const std::string inside = chance(0.3) ? " " : "";
    std::string text = inside;
    for (int i = 0; i < count; ++i) {
      text += (i > 0 ? (chance(0.2) ? "," : ", ") : "") + std::string(chance(0.1) ? "/* c */ " : "") +
              name(i) + ": {\"command\": \"x" + std::to_string(i) + "\"}";
    }
    return text + (m_trailing ? "," : "") + inside;
  }

  std::mt19937& m_random;
  std::string m_break;
  std::string m_unit;
  bool m_trailing = false;
  bool m_lined = true;
  int m_fewest = 1;
};

TEST(ParkOutsideProperty, ServersTurnedOffAndOnInAnyOrderComeBackAsTheyStood) {
  const std::uint32_t seed = test::propertySeed();
  SCOPED_TRACE("TORVIK_PROPERTY_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  ServersFileMaker maker(random);
  for (int round = 0; round < 400; ++round) {
    const std::string key = maker.chance(0.3) ? "servers" : "mcpServers";
    const auto [text, lined] = maker.file(key);
    SCOPED_TRACE(text);
    std::vector<std::string> servers = test::switchableServers(text, key, 5);
    ASSERT_FALSE(servers.empty());
    if (maker.chance(0.5)) {
      std::shuffle(servers.begin(), servers.end(), random);
    }
    // Half the time each server goes off once, then they all come back in a random order; else
    // they go off and come back in between.
    std::vector<unsigned> moves(servers.size());
    std::iota(moves.begin(), moves.end(), 0u);
    if (maker.chance(0.5)) {
      std::vector<unsigned> back = moves;
      std::shuffle(back.begin(), back.end(), random);
      moves.insert(moves.end(), back.begin(), back.end());
    } else {
      moves = test::movesFrom(maker.number(), servers.size());
    }
    const test::ParkedTrip trip = test::parkedSequence(text, key, servers, moves, maker.chance(0.5));
    EXPECT_EQ(trip.fault, "");
    // Every layout the maker calls lined must be cut along stretches of their own, and never refused.
    if (lined) {
      EXPECT_TRUE(trip.lined);
      EXPECT_EQ(trip.refused, std::vector<std::string>{});
    }
  }
}

TEST(ParkOutsideProperty, ThreeServersInEveryOrderOfOffsAndOnsComeBackOrAreRefused) {
  const std::uint32_t seed = test::propertySeed();
  SCOPED_TRACE("TORVIK_PROPERTY_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  ServersFileMaker maker(random);
  const std::vector<std::vector<unsigned>> orders = test::everyOrderOfOffsAndOns(3);
  for (int round = 0; round < 24; ++round) {
    const std::string key = maker.chance(0.3) ? "servers" : "mcpServers";
    const auto [text, lined] = maker.file(key, 3);
    SCOPED_TRACE(text);
    const std::vector<std::string> servers = test::switchableServers(text, key, 3);
    ASSERT_EQ(servers.size(), 3u);
    for (const std::vector<unsigned>& moves : orders) {
      const test::ParkedTrip trip = test::parkedSequence(text, key, servers, moves, false);
      ASSERT_EQ(trip.fault, "");
      if (lined) {
        ASSERT_EQ(trip.refused, std::vector<std::string>{});
        ASSERT_EQ(trip.text, text);
      }
    }
  }
}

/// The text as an agent that writes its file anew with another indentation writes it: each line
/// that begins with whole levels of `unit` begins with as many of `other`.
std::string indentedAnew(const std::string& text, const std::string& unit, const std::string& other) {
  std::string written;
  std::size_t at = 0;
  while (at < text.size()) {
    // A line ends after its line feed, its carriage return and line feed, or its carriage return.
    std::size_t end = std::min(text.find_first_of("\r\n", at), text.size() - 1) + 1;
    if (text[end - 1] == '\r' && end < text.size() && text[end] == '\n') {
      ++end;
    }
    std::size_t past = at;
    std::string levels;
    while (text.compare(past, unit.size(), unit) == 0) {
      past += unit.size();
      levels += other;
    }
    const bool whole = past == end || (text[past] != ' ' && text[past] != '\t');
    written += whole ? levels + text.substr(past, end - past) : text.substr(at, end - at);
    at = end;
  }
  return written;
}

// Servers turned off, then the file indented anew by its agent (tabs for spaces, four spaces for
// two, and back), then the servers turned on again in any order: the file is the one the agent
// would have written with them in it, and no preview says otherwise.
TEST(ParkOutsideProperty, ServersGoBackIndentedAsTheirFileWasIndentedAnew) {
  const std::uint32_t seed = test::propertySeed();
  SCOPED_TRACE("TORVIK_PROPERTY_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  ServersFileMaker maker(random);
  const std::vector<std::string> units = {"\t", "  ", "    "};
  for (int round = 0; round < 200; ++round) {
    const std::string key = maker.chance(0.3) ? "servers" : "mcpServers";
    const auto [text, lined] = maker.file(key);
    if (!lined) {
      continue;
    }
    SCOPED_TRACE(text);
    std::vector<std::string> servers = test::switchableServers(text, key, 5);
    std::shuffle(servers.begin(), servers.end(), random);
    ParkOutside::PlannedStore store("/parked/cursor.json", {});
    std::string now = text;
    for (const std::string& name : servers) {
      const auto off = ParkOutside::planOff(now, "Cursor", "/c.json", key, name, store);
      ASSERT_TRUE(off) << name << ": " << off.error().reason;
      now = off->text;
    }
    std::string other = maker.unit();
    while (other == maker.unit()) {
      other = units[std::uniform_int_distribution<std::size_t>(0, units.size() - 1)(random)];
    }
    now = indentedAnew(now, maker.unit(), other);
    std::shuffle(servers.begin(), servers.end(), random);
    for (const std::string& name : servers) {
      const auto on = ParkOutside::planOn(now, "Cursor", "/c.json", key, name, store);
      ASSERT_TRUE(on) << name << ": " << on.error().reason;
      EXPECT_EQ(on->note, std::nullopt) << name;
      now = on->text;
    }
    EXPECT_EQ(now, indentedAnew(text, maker.unit(), other));
  }
}

} // namespace
} // namespace torvik::park_outside_property_test
