/*
 * Posts one masked desktop notification per ask and holds back the asks whose server's secret
 * values can't be had yet. `post` either shows an ask or queues it in `m_waiting`; `entriesRead`
 * sends the queue through `post` again, and `remove` takes asks out of both the queue and the
 * desktop. A click comes back through the loop, which then picks between the ask itself and the
 * list of waiting asks.
 */
#include "exchange/AskNotifier.h"

#include "exchange/AskText.h"
#include "masking/SecretMask.h"
#include "model/SecretMaskConfig.h"

#include <algorithm>

namespace torvik {

AskNotifier::AskNotifier(Loop& loop, DesktopNotifications& notifications, SecretsOf secretsOf)
    : m_loop(loop), m_notifications(notifications), m_secretsOf(std::move(secretsOf)) {}

std::string AskNotifier::body(const AgentAsk& ask,
                              const std::vector<std::string>& known,
                              const SecretMask::KnownSet* computer,
                              const std::vector<std::string>& tools) {
  // The reason reaches here on one line already (the mailbox refuses anything else); the text
  // leaves the process, so secrets in it are masked.
  return SecretMask::scrub(AskText::title(ask, true), computer, known, tools) + ": " +
         AskText::quotedReason(ask, known, computer, tools);
}

void AskNotifier::post(const std::vector<AgentAsk>& asks) {
  for (const AgentAsk& ask : asks) {
    // An empty list counts as known and the ask is shown; only a missing one queues it.
    if (auto known = m_secretsOf(ask.server)) {
      show(ask, *known);
    } else {
      m_waiting.push_back(ask);
    }
  }
}

void AskNotifier::entriesRead() {
  std::vector<AgentAsk> waiting;
  // `post` may queue an ask again, so the member is emptied first: walking it directly would
  // append to the vector being iterated.
  waiting.swap(m_waiting);
  post(waiting);
}

void AskNotifier::show(const AgentAsk& ask, const std::vector<std::string>& known) {
  // The click may arrive on the notification service's thread; `open` runs on the loop.
  auto onClick = [&loop = m_loop, weak = m_owner.weak(), this, id = ask.id,
                  server = ask.server](const std::string& token) {
    // The notifier may be gone when the posted task runs, so `weak` is tested there before any
    // member is touched.
    loop.post([weak, this, id, server, token] {
      if (weak.expired()) {
        return;
      }
      if (waits && !waits(id)) {
        if (openAsks) {
          openAsks(token);
        }
      } else if (open) {
        open(server, id, token);
      }
    });
  };
  // Held in a local so that the set outlives the raw pointer `body` gets.
  const auto computer = computerSet ? computerSet() : nullptr;
  const std::vector<std::string> tools = toolNamesOf ? toolNamesOf(ask.server) : std::vector<std::string>();
  m_notifications.post({ask.id, "torvik", body(ask, known, computer.get(), tools)}, std::move(onClick));
}

void AskNotifier::remove(const std::vector<std::string>& askIDs) {
  // A queued ask has no notification yet; left here, it would be announced by `entriesRead` after
  // it was withdrawn.
  std::erase_if(m_waiting, [&askIDs](const AgentAsk& ask) {
    return std::find(askIDs.begin(), askIDs.end(), ask.id) != askIDs.end();
  });
  if (!askIDs.empty()) {
    m_notifications.remove(askIDs);
  }
}

} // namespace torvik
