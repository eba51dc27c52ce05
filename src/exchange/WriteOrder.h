#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

namespace torvik {

/// Keeps the file of a writer in the order its snapshots were taken, although the writes run on
/// whichever worker takes them: each snapshot gets the next number on the loop's thread, and a
/// write whose number is not newer than the newest written is skipped, so a slow write can never
/// put an earlier state over a later one. Writes also run one at a time, so the check and the
/// write of one snapshot cannot interleave with another's.
class WriteOrder final {
  /// The newest number written, shared by the loop's thread and the writes.
  struct Shared {
    std::mutex mutex;
    int64_t newest = 0;
  };

public:
  /// One snapshot's place in the order; copied into its write.
  class Ticket {
  public:
    /// Runs `write` unless a later snapshot was written already; false when skipped. Any thread.
    template <class Write> bool runIfNewest(Write&& write) const {
      std::lock_guard lock(m_shared->mutex);
      if (m_number <= m_shared->newest) {
        return false;
      }
      m_shared->newest = m_number;
      write();
      return true;
    }
    int64_t number() const { return m_number; }

  private:
    friend class WriteOrder;
    Ticket(std::shared_ptr<Shared> shared, int64_t number) : m_shared(std::move(shared)), m_number(number) {}

    std::shared_ptr<Shared> m_shared; ///< outlives the writer while writes still run
    int64_t m_number;
  };

  /// The place of the snapshot taken now. Loop's thread.
  Ticket next() { return Ticket(m_shared, ++m_lastNumber); }
  /// The number of the newest snapshot handed out. Loop's thread.
  int64_t lastNumber() const { return m_lastNumber; }

private:
  std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
  int64_t m_lastNumber = 0;
};

} // namespace torvik
