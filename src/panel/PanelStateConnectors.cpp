/*
 * Keeps the list of the Claude account's connectors: asks Claude Code for it in the background,
 * saves the answer in the preferences and uses the saved list until a newer one comes.
 * refreshConnectorsIfDue decides whether to ask, the query then waits for a running check of the
 * servers, and connectorsAnswered stores the list or a note. While m_connectorsQuery is set, from
 * the first wait step to the answer or a cancel, no second query starts. The project-off map is
 * read in the background too, but without such a guard.
 */
#include "discovery/AgentRegistry.h"
#include "discovery/ClaudeProjectOff.h"
#include "discovery/ParsedFileCache.h"
#include "model/AppPreferences.h"
#include "panel/PanelState.h"
#include "panel/PanelStateBatch.h"
#include "platform/Json.h"
#include "platform/LocalTime.h"
#include "probe/DemoConnectors.h"

namespace torvik {

namespace {

namespace Keys = AppPreferences::Keys;

constexpr auto kDueAfter = std::chrono::seconds(1800);
constexpr auto kWaitStep = std::chrono::milliseconds(200);
constexpr int kWaitSteps = 600; ///< at most 120 s behind a check of all servers
// The limit for Claude Code's answer alone; the wait behind a check comes before it and is not
// counted.
constexpr auto kConnectorsTimeout = std::chrono::seconds(90);
// cancelConnectorQuery compares the note with this text to tell progress from a result, so both
// places must use this constant.
constexpr std::string_view kAsking = "Asking Claude Code\u2026";

/// Claude Code answered with an empty list.
std::string noConnectorsNote() {
  return "Claude Code lists no " + std::string(ClaudeConnectors::kWebServiceName) + " connectors.";
}

} // namespace

std::optional<PanelState::StandIns> PanelState::standIns(bool isDemo, bool /*isHostingTests*/) {
  if (!isDemo) {
    return std::nullopt;
  }
  // In the order of the StandIns fields: the connectors' loader, then the project-off one.
  return StandIns{
      [](std::stop_token) { return ClaudeConnectors::LoadResult::list(DemoData::connectors()); },
      [] { return ProjectOffMap(); },
  };
}

// The day is left out only when both times fall on one day in the zone: a list from 23:50 read at
// 00:10 shows its day, though it is 20 minutes old.
std::string PanelState::listAge(Date date, Date now, const icu::TimeZone& zone) {
  const char* pattern = LocalTime::sameDay(date, now, zone) ? "HH:mm" : "d MMM, HH:mm";
  return "This list is from " + LocalTime::format(date, pattern, zone) + ".";
}

std::optional<Date> PanelState::storedDate(std::string_view key) const {
  return m_defaults->date(key);
}

// force skips the test of the last asking time only: with the preference off the list is still
// forgotten, and a running query is still left to finish.
void PanelState::refreshConnectorsIfDue(bool force, Date now) {
  Batch batch(*this);
  if (!m_defaults->boolean(Keys::kIncludeClaudeConnectors).value_or(false)) {
    cancelConnectorQuery();
    // With nothing in memory and no asking time there is nothing to forget, so repeated calls
    // leave the preferences alone.
    if (m_connectors.empty() && !m_connectorsNote && !storedDate(Keys::kClaudeConnectorsAskedAt)) {
      return;
    }
    forgetConnectors();
    return;
  }
  // Before the tests below, so that the saved list shows even when no query is started.
  loadSavedConnectors();
  if (m_connectorsQuery) {
    return;
  }
  if (!force) {
    // A time stored in the future (the clock was set back) counts as due.
    const auto askedAt = storedDate(Keys::kClaudeConnectorsAskedAt);
    // Asked at 10:00:00, the list is not due at 10:29:59 and is due at 10:30:00.
    if (askedAt && now >= *askedAt && now - *askedAt < kDueAfter) {
      return;
    }
  }
  // With connectors listed, they and their note stay as they are until the answer comes.
  if (m_connectors.empty()) {
    assign(m_connectorsNote, std::optional<std::string>(kAsking), PanelField::connectorsNote);
  }
  startConnectorQuery();
}

void PanelState::startConnectorQuery() {
  // Marks the query as under way during the wait already; the handle from runThenPost replaces it
  // when the work starts.
  m_connectorsQuery.emplace();
  waitThenAskConnectors(kWaitSteps);
}

// Calls itself through the timer while a check runs. At 0 steps left it asks even though the check
// goes on.
void PanelState::waitThenAskConnectors(int stepsLeft) {
  // The timer that led here has fired, so cancelConnectorQuery must not find its handle.
  m_connectorsWaitTimer.reset();
  if (!m_connectorsQuery || m_connectorsQuery->stop_requested()) {
    return;
  }
  // Claude Code starts every server to answer: let a check of all servers end first.
  if (stepsLeft > 0 && m_engine.isRefreshing()) {
    m_connectorsWaitTimer = m_loop.after(kWaitStep, [this, weak = m_owner.weak(), stepsLeft] {
      if (!weak.expired()) {
        waitThenAskConnectors(stepsLeft - 1);
      }
    });
    return;
  }
  // The query runs on when the panel closes: it is never started twice, ends within Claude Code's
  // own time-out, and its answer is what "asked at" records.
  m_connectorsQuery = runThenPost(
      m_executor, m_loop, m_owner.weak(),
      [load = m_loadConnectors](std::stop_token stop) {
        return load ? load(stop)
                    : ClaudeConnectors::LoadResult::unavailable("Claude Code could not list its servers.");
      },
      [this](ClaudeConnectors::LoadResult result) { connectorsAnswered(result); });
}

std::function<ClaudeConnectors::LoadResult(std::stop_token)>
PanelState::defaultConnectorsLoader(const ClaudeConnectors::Services& services, std::string claudeJSONPath) {
  // services is held by reference and must outlive the returned loader; the path is the loader's
  // own.
  return [&services, path = std::move(claudeJSONPath)](std::stop_token stop) {
    return ClaudeConnectors::load(path, kConnectorsTimeout, services, stop);
  };
}

std::function<PanelState::ProjectOffMap()> PanelState::defaultProjectOffLoader(Paths paths) {
  return [paths = std::move(paths)] {
    for (const auto& agent : AgentRegistry::known(paths)) {
      if (agent.label == "Code") {
        // A cache of its own: reads may overlap on the workers.
        ParsedFileCache cache;
        return ClaudeProjectOff::projects(ClaudeProjectOff::byPathOfFile(agent.path, cache));
      }
    }
    return ProjectOffMap();
  };
}

void PanelState::cancelConnectorQuery() {
  if (!m_connectorsQuery) {
    return;
  }
  // Stopping the work ends Claude Code's wait and its whole process tree; a late answer is dropped.
  m_connectorsQuery->request_stop();
  m_connectorsQuery.reset();
  if (m_connectorsWaitTimer) {
    m_loop.cancel(*m_connectorsWaitTimer);
    m_connectorsWaitTimer.reset();
  }
  // Only the progress note is taken back; a note from an earlier answer stays.
  if (m_connectorsNote == kAsking) {
    assign(m_connectorsNote, std::optional<std::string>(), PanelField::connectorsNote);
  }
}

void PanelState::connectorsAnswered(const ClaudeConnectors::LoadResult& result) {
  Batch batch(*this);
  m_connectorsQuery.reset();
  const Date now = m_now();
  // Stored for a failed answer too, so a failure is not asked about again before the list is due,
  // unless forced.
  m_defaults->set(Keys::kClaudeConnectorsAskedAt, now);
  if (!result.connectors) {
    std::string note = result.message;
    // The old connectors stay after a failure, so the note also tells their age.
    if (!m_connectors.empty()) {
      if (const auto listedAt = storedDate(Keys::kClaudeConnectorsListedAt)) {
        note += (note.empty() ? "" : " ") + listAge(*listedAt, now, *m_timeZone());
      }
    }
    assign(m_connectorsNote, std::optional<std::string>(note), PanelField::connectorsNote);
    return;
  }
  assign(m_connectors, *result.connectors, PanelField::connectors);
  m_defaults->set(Keys::kClaudeConnectorsListedAt, now);
  nlohmann::json list = nlohmann::json::array();
  for (const auto& connector : m_connectors) {
    list.push_back(connector.toJSON());
  }
  m_defaults->set(Keys::kClaudeConnectorsList, DefaultsData{Json::dump(list)});
  assign(m_connectorsNote,
         m_connectors.empty() ? std::optional<std::string>(noConnectorsNote()) : std::optional<std::string>(),
         PanelField::connectorsNote);
}

// Fills an empty list only, so a newer answer is not overwritten. One entry that can't be read
// drops the whole saved list, so a part of it is never shown as if complete.
void PanelState::loadSavedConnectors() {
  if (!m_connectors.empty()) {
    return;
  }
  const auto data = m_defaults->data(Keys::kClaudeConnectorsList);
  const auto parsed = data ? Json::parse(*data) : std::nullopt;
  if (!parsed || !parsed->is_array()) {
    return;
  }
  std::vector<ClaudeConnector> saved;
  for (const auto& item : *parsed) {
    auto connector = ClaudeConnector::fromJSON(item);
    if (!connector) {
      return;
    }
    saved.push_back(std::move(*connector));
  }
  assign(m_connectors, saved, PanelField::connectors);
}

void PanelState::forgetConnectors() {
  assign(m_connectors, std::vector<ClaudeConnector>(), PanelField::connectors);
  assign(m_connectorsNote, std::optional<std::string>(), PanelField::connectorsNote);
  // Without an asking time, turning the preference on again counts as due at once.
  m_defaults->removeObject(Keys::kClaudeConnectorsAskedAt);
  m_defaults->removeObject(Keys::kClaudeConnectorsListedAt);
  m_defaults->removeObject(Keys::kClaudeConnectorsList);
}

void PanelState::refreshClaudeProjectOff() {
  if (!m_loadClaudeProjectOff) {
    return;
  }
  // Overlapping reads are not prevented; the last to finish wins.
  runThenPost(
      m_executor, m_loop, m_owner.weak(), [load = m_loadClaudeProjectOff](std::stop_token) { return load(); },
      [this](ProjectOffMap map) {
        Batch batch(*this);
        assign(m_claudeProjectOff, std::move(map), PanelField::claudeProjectOff);
      });
}

std::optional<int64_t> PanelState::connectorCalls(const ClaudeConnector& connector, Date now) const {
  const UsageWindow window = usageWindow();
  if (window == UsageWindow::off || m_usage == nullptr) {
    return std::nullopt;
  }
  // Claude Code files its calls of an account connector under the name it lists the connector by.
  const std::string server = std::string(ClaudeProjectOff::accountConnectorMarker) + connector.name;
  return m_usage->count("Code", server, window, std::nullopt, now);
}

} // namespace torvik
