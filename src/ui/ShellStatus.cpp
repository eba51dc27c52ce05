/*
 * Stores the summary and server rows, emitting changed() only when either one differs.
 */
#include "ui/ShellStatus.h"

namespace torvik {

void ShellStatus::set(QString summary, QVariantList servers) {
  if (summary == m_summary && servers == m_servers) {
    return;
  }
  m_summary = std::move(summary);
  m_servers = std::move(servers);
  Q_EMIT changed();
}

} // namespace torvik
