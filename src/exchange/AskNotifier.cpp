#include "exchange/AskNotifier.h"

#include "exchange/AskText.h"
#include "masking/SecretMask.h"

namespace torvik {

AskNotifier::AskNotifier(Loop& loop, DesktopNotifications& notifications)
    : m_loop(loop), m_notifications(notifications) {}

std::string AskNotifier::body(const AgentAsk& ask) {
  // The reason reaches here on one line already (the mailbox refuses anything else); the text
  // leaves the process, so secrets in it are masked.
  return SecretMask::scrub(AskText::title(ask, true) + ": \u201C" + ask.reason + "\u201D");
}

void AskNotifier::post(const std::vector<AgentAsk>& asks) {
  for (const AgentAsk& ask : asks) {
    // The click may arrive on the notification service's thread; `open` runs on the loop.
    auto onClick = [&loop = m_loop, weak = m_owner.weak(), this,
                    server = ask.server](const std::string& token) {
      loop.post([weak, this, server, token] {
        if (!weak.expired() && open) {
          open(server, token);
        }
      });
    };
    m_notifications.post({ask.id, "torvik", body(ask)}, std::move(onClick));
  }
}

void AskNotifier::remove(const std::vector<std::string>& askIDs) {
  if (!askIDs.empty()) {
    m_notifications.remove(askIDs);
  }
}

} // namespace torvik
