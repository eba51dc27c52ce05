#pragma once

#include "model/ProbeInterval.h"
#include "model/UsageWindow.h"
#include "platform/Paths.h"
#include "platform/TextMap.h"
#include "platform/UserDefaults.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::AppPreferences {

/// The application's own defaults suite.
inline constexpr std::string_view kSuiteName = "com.torvik.app";

/// The names of the preference keys.
namespace Keys {
inline constexpr std::string_view kAppTheme = "appTheme";
inline constexpr std::string_view kProbeInterval = "probeInterval";
inline constexpr std::string_view kUsageWindow = "usageWindow";
inline constexpr std::string_view kHiddenServers = "hiddenServers";
inline constexpr std::string_view kPausedServers = "pausedServers";
inline constexpr std::string_view kPinnedServers = "pinnedServers";
inline constexpr std::string_view kAllowedScanFiles = "allowedScanFiles";
inline constexpr std::string_view kAllowedScanFingerprints = "allowedScanFingerprints";
inline constexpr std::string_view kAllowedScanFilesSeeded = "allowedScanFilesSeeded";
inline constexpr std::string_view kAllowedScanFingerprintsUpgraded = "allowedScanFingerprintsUpgraded";
inline constexpr std::string_view kDiffersAcknowledged = "differsAcknowledged";
inline constexpr std::string_view kHostAppPorts = "hostAppPorts";
inline constexpr std::string_view kShowManagedOnline = "showManagedOnline";
inline constexpr std::string_view kManagedOnlineServerNames = "managedOnlineServerNames";
inline constexpr std::string_view kOpenPanelHotKey = "openPanelHotKey";
inline constexpr std::string_view kPanelShortcut = "panelShortcut";
inline constexpr std::string_view kPanelFilter = "panelFilter";
inline constexpr std::string_view kIncludeClaudeConnectors = "includeClaudeConnectors";
inline constexpr std::string_view kClaudeConnectorsList = "claudeConnectorsList";
inline constexpr std::string_view kClaudeConnectorsListedAt = "claudeConnectorsListedAt";
inline constexpr std::string_view kClaudeConnectorsAskedAt = "claudeConnectorsAskedAt";
inline constexpr std::string_view kWelcomeShown = "welcomeShown";
inline constexpr std::string_view kUsageNoteShown = "usageNoteShown";
inline constexpr std::string_view kWhatsNewLastSeenVersion = "whatsNewLastSeenVersion";
inline constexpr std::string_view kMigratedFromQUABEL = "migratedFromQUABEL";
inline constexpr std::string_view kTestCallLeftoversRemoved = "testCallLeftoversRemoved";
} // namespace Keys

/// What a key reads as when it is missing or holds a value of another type. Keys not listed
/// here read as empty or as no value.
namespace Defaults {
inline constexpr std::string_view kAppTheme = "system";
inline constexpr ProbeInterval kProbeInterval = ProbeInterval::fifteenMinutes;
inline constexpr UsageWindow kUsageWindow = UsageWindow::off;
inline constexpr bool kAllowedScanFilesSeeded = false;
inline constexpr bool kAllowedScanFingerprintsUpgraded = false;
inline constexpr bool kShowManagedOnline = true;
inline constexpr bool kOpenPanelHotKey = true;
inline constexpr std::string_view kPanelFilter = "all";
inline constexpr bool kIncludeClaudeConnectors = false;
inline constexpr bool kWelcomeShown = false;
inline constexpr bool kUsageNoteShown = false;
} // namespace Defaults

/// The standard defaults of the application: its suite in the preferences folder, written in the
/// background so that no change waits for the disk. Opened once at start-up and shared.
std::shared_ptr<UserDefaults> openStandardDefaults(const Paths& paths);

/// The one store of the run, made once by the app shell and handed to everything that reads or
/// writes preferences: a throw-away store in demo mode (so that a demo neither reads nor changes
/// the user's settings), otherwise the given standard defaults.
std::shared_ptr<UserDefaults> makeStore(const std::vector<std::string>& arguments,
                                        const TextMap& environment,
                                        std::shared_ptr<UserDefaults> standardDefaults);

/// Writes the names, sorted in plain string order, as an array under "hiddenServers".
void saveHiddenServers(const std::set<std::string>& names, UserDefaults& store);
/// The same under "pausedServers".
void savePausedServers(const std::set<std::string>& names, UserDefaults& store);
/// The same under "pinnedServers".
void savePinnedServers(const std::set<std::string>& names, UserDefaults& store);
/// The same under "allowedScanFiles".
void saveAllowedScanFiles(const std::set<std::string>& paths, UserDefaults& store);

/// Launch-setup fingerprints marked as intended, by server name, each list sorted. Reads the
/// JSON text and the older dictionary form; anything unreadable gives the empty map.
std::map<std::string, std::vector<std::string>> loadDiffersAcknowledged(const UserDefaults& store);
/// Stores the map as compact JSON text with sorted keys and sorted lists.
void saveDiffersAcknowledged(const std::map<std::string, std::vector<std::string>>& acknowledged,
                             UserDefaults& store);

/// Learned owners of local ports: port to desktop app name. Entries whose key is not a decimal
/// integer are skipped; unreadable text gives the empty map.
std::map<int64_t, std::string> loadHostAppPorts(const UserDefaults& store);
/// Stores the map as compact JSON text, ports written in decimal, keys sorted.
void saveHostAppPorts(const std::map<int64_t, std::string>& ports, UserDefaults& store);

/// "showManagedOnline"; true unless a Boolean says otherwise.
bool loadShowManagedOnline(const UserDefaults& store);
/// "openPanelHotKey"; true unless a Boolean says otherwise.
bool loadOpenPanelHotKey(const UserDefaults& store);
/// "usageWindow": 7, 30 and -1 give their windows; absent or any other value gives off.
UsageWindow loadUsageWindow(const UserDefaults& store);
/// "probeInterval" through ProbeInterval::fromStored; fifteen minutes when absent or not an
/// integer.
ProbeInterval loadProbeInterval(const UserDefaults& store);

/// Stores the per-agent server name lists under "managedOnlineServerNames", dropping entries
/// that are empty once spaces and tabs are trimmed (the kept texts are written as given).
void saveManagedOnlineNames(const std::map<std::string, std::string>& names, UserDefaults& store);

} // namespace torvik::AppPreferences
