#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// Decides whether every process listening on the yul agent's port really is the yul application
/// or a developer checkout of it. Only such a listener may hand the application server entries,
/// and with them commands that the application will start.
namespace YulListener {

/// What is known about one listening process.
struct Process {
  uint32_t uid = UINT32_MAX; ///< owner; all bits set when unknown
  std::optional<std::string> executable;
  std::optional<std::string> workingDirectory;

  bool operator==(const Process&) const = default;
};

/// Reads a whole file; nothing when it cannot.
using ReadFile = std::function<std::optional<std::string>(const std::string& path)>;
/// The signing identifier of a verified application bundle; nothing when it has none.
using SigningID = std::function<std::optional<std::string>(const std::string& bundle)>;

/// The signing identifier the yul application carries.
inline constexpr const char* kSigningIdentifier = "ai.ostrin";
/// The package name in a checkout's package.json.
inline constexpr const char* kPackageName = "ostrin";

/// True when something listens on the loopback port and every listener is yul.
bool isYul(int port);

/// True when the list is not empty and every process belongs to this user and is either the
/// signed yul application or runs in a yul checkout.
bool isYul(const std::vector<Process>& processes,
           uint32_t uid,
           const ReadFile& readFile,
           const SigningID& signingID);

/// The owner, executable and current folder of a process, from /proc.
Process process(int32_t pid);

/// Linux has no code signing, so no bundle ever shows a verified identity: a listener is accepted
/// only by the rules that remain (same user and a yul checkout).
std::optional<std::string> validSigningIdentifier(const std::string& bundle);

/// True when the folder holds a package.json whose "name" is the yul package's.
bool isYulCheckout(const std::optional<std::string>& folder, const ReadFile& readFile);

} // namespace YulListener

} // namespace torvik
