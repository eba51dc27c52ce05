/*
 * Carries a change notice through to a widget redraw. A notice starts a timer, whose end builds
 * the snapshot and hands its write to the executor; the end of that write comes back to the loop
 * and leads to the reload decision. The members are used on the loop only, while the worker gets
 * its own copies and a ticket that keeps the writes in order.
 */
#include "exchange/WidgetSnapshotWriter.h"

#include "exchange/WidgetReloadPolicy.h"
#include "exchange/WidgetSnapshotStore.h"

#include <algorithm>

namespace torvik {

WidgetSnapshotWriter::WidgetSnapshotWriter(Loop& loop,
                                           Executor& executor,
                                           std::optional<std::filesystem::path> container,
                                           Build build,
                                           WidgetReloader& reloader)
    : m_loop(loop), m_executor(executor), m_container(std::move(container)), m_build(std::move(build)),
      m_reloader(reloader) {}

WidgetSnapshotWriter::~WidgetSnapshotWriter() {
  if (m_pending) {
    m_loop.cancel(*m_pending);
  }
  if (m_trailingReload) {
    m_loop.cancel(*m_trailingReload);
  }
}

void WidgetSnapshotWriter::setOnWrite(std::function<void(std::optional<std::string>)>) {}

void WidgetSnapshotWriter::scheduleWrite() {
  if (m_pending) {
    return;
  }
  m_pending = m_loop.after(kCoalescing, [this, weak = m_owner.weak()] {
    if (!weak.expired()) {
      fire();
    }
  });
}

void WidgetSnapshotWriter::fire() {
  m_pending.reset();
  std::optional<TorvikWidgetSnapshot> snapshot = m_build ? m_build() : std::nullopt;
  if (!snapshot || !m_container) {
    return;
  }
  // Copied before the snapshot is moved into the write below, and set before that write has ended;
  // reloadIfNeeded therefore compares ticket numbers before it relies on it.
  m_lastWritten = snapshot;
  // A failed write is not reported: the widgets keep drawing the previous file, and the reload
  // decision still runs.
  WriteOrder::Ticket ticket = m_order.next();
  // Read now because the ticket is moved into the write, while the completion needs the number
  // too.
  const int64_t number = ticket.number();
  runThenPost(
      m_executor, m_loop, m_owner.weak(),
      [ticket = std::move(ticket), container = *m_container, snapshot = std::move(*snapshot)](
          std::stop_token) { ticket.runIfNewest([&] { WidgetSnapshotStore::write(snapshot, container); }); },
      [this, number] { written(number); });
}

void WidgetSnapshotWriter::written(int64_t number) {
  // Writes may end out of order on different workers: if 5 ends before 4, the maximum stays 5.
  m_newestFinished = std::max(m_newestFinished, number);
  reloadIfNeeded();
}

void WidgetSnapshotWriter::reloadIfNeeded() {
  // While a newer snapshot is still on its way to the file, the widgets would read an older one:
  // the end of that write decides.
  if (!m_lastWritten || m_newestFinished < m_order.lastNumber()) {
    return;
  }
  const auto now = m_loop.now();
  if (!WidgetReloadPolicy::reloadWanted(m_lastDrawn, *m_lastWritten)) {
    return;
  }
  if (m_lastReloadAt && now - *m_lastReloadAt < kReloadInterval) {
    if (m_trailingReload) {
      return;
    }
    // Rounded up so that the timer does not end before the interval has passed: 39,999.6 ms left
    // becomes a wait of 40,000 ms.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(kReloadInterval - (now - *m_lastReloadAt));
    m_trailingReload = m_loop.after(wait, [this, weak = m_owner.weak()] {
      if (!weak.expired()) {
        m_trailingReload.reset();
        reloadIfNeeded();
      }
    });
    return;
  }
  // A write that ends after the minute can get here before the trailing timer runs; this reload
  // takes its place.
  if (m_trailingReload) {
    m_loop.cancel(*m_trailingReload);
    m_trailingReload.reset();
  }
  m_lastDrawn = m_lastWritten;
  m_lastReloadAt = m_loop.now();
  m_reloader.reloadAllTimelines();
}

} // namespace torvik
