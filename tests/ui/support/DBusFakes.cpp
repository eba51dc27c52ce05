#include "support/DBusFakes.h"

namespace torvik::test {

uint FakeNotificationServer::Notify(const QString&,
                                    uint replacesId,
                                    const QString&,
                                    const QString& summary,
                                    const QString& body,
                                    const QStringList& actions,
                                    const QVariantMap&,
                                    int) {
  const uint id = replacesId ? replacesId : ++m_next;
  shown.push_back({id, summary, body, actions});
  return id;
}

void FakeNotificationServer::CloseNotification(uint id) {
  closed.push_back(id);
}

} // namespace torvik::test
