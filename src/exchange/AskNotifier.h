#pragma once

#include "exchange/DesktopNotifications.h"
#include "masking/KnownSet.h"
#include "platform/Loop.h"
#include "platform/RunThenPost.h"
#include "status/AgentAsk.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvik {

/// Turns each newly announced ask into a desktop notification, and a click on one into a request
/// to show the ask's server. The ask center decides what is new and withdraws a notification
/// (identified by the ask's id) once the ask is answered or expires. An ask whose server's entries
/// are not read yet waits here until they are: its reason is masked with their secret values.
/// One per run, created at start-up. Main thread.
class AskNotifier final {
public:
  /// The secret values of the entries of a server; nothing while its entries may not be read yet.
  using SecretsOf = std::function<std::optional<std::vector<std::string>>(const std::string& server)>;

  /// The loop and the notification service must outlive the notifier.
  AskNotifier(Loop& loop, DesktopNotifications& notifications, SecretsOf secretsOf);

  /// Called on the loop's thread with the server and the id of a clicked notification's ask that
  /// still waits, and the click's activation token (empty when the desktop gave none).
  std::function<void(const std::string& server, const std::string& askID, const std::string& activationToken)>
      open;
  /// Whether the ask of that id still waits for an answer (unset: every ask does).
  std::function<bool(const std::string& askID)> waits;
  /// Called on the loop's thread with the click's activation token when the clicked
  /// notification's ask no longer waits (its request went away, say): the list of the asks that
  /// wait opens then, never another ask of its server.
  std::function<void(const std::string& activationToken)> openAsks;
  /// The computer's known values, which mask every notification besides the server's own (unset:
  /// only those). Asked when a notification is shown.
  std::function<std::shared_ptr<const SecretMask::KnownSet>()> computerSet;
  /// The names of the tools a server lists, which its notifications show as they are (unset:
  /// none). Asked when a notification is shown.
  std::function<std::vector<std::string>(const std::string& server)> toolNamesOf;

  /// One notification per ask, in order; those whose server's secret values are not known yet
  /// wait for `entriesRead`.
  void post(const std::vector<AgentAsk>& asks);
  /// The engine read its entries (again): the asks that waited for them are posted now, those
  /// whose server is known by now or for good.
  void entriesRead();
  /// Withdraws the notifications of these asks (nothing for an empty list).
  void remove(const std::vector<std::string>& askIDs);

  /// The notification's text: the ask's title with its server, then ": " and the quoted reason,
  /// masked with the computer's known values (when given) and the server's; the server's `tools`
  /// named in it show as they are.
  static std::string body(const AgentAsk& ask,
                          const std::vector<std::string>& known,
                          const SecretMask::KnownSet* computer = nullptr,
                          const std::vector<std::string>& tools = {});

private:
  void show(const AgentAsk& ask, const std::vector<std::string>& known);

  Loop& m_loop;
  DesktopNotifications& m_notifications;
  SecretsOf m_secretsOf;
  std::vector<AgentAsk> m_waiting; ///< announced before their server's entries were read
  OwnerGuard m_owner;
};

} // namespace torvik
