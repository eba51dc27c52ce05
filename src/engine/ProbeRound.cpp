#include "engine/ProbeRound.h"

#include "platform/RunThenPost.h"

#include <deque>
#include <mutex>
#include <optional>

namespace torvik {

namespace {

struct Round : std::enable_shared_from_this<Round> {
  Executor& executor;
  Loop& loop;
  std::weak_ptr<void> owner;
  std::stop_token cancel;
  CheckProbe probe;
  std::size_t limit;
  ProbeRound::OnResult onResult;
  std::function<void()> onDone;

  std::mutex mutex; ///< guards what follows: probes end on the executor's threads
  std::deque<ProbeJob> pending;
  std::size_t running = 0;    ///< probes on the executor
  std::size_t unreported = 0; ///< probes whose result has not reached the loop yet

  Round(Executor& e, Loop& l, std::weak_ptr<void> o, std::stop_token c, CheckProbe p, std::size_t lim)
      : executor(e), loop(l), owner(std::move(o)), cancel(std::move(c)), probe(std::move(p)), limit(lim) {}

  /// The next pending probe when there is room; none otherwise, and none once the round is
  /// cancelled or its owner is gone (nobody would take the result). Any thread.
  std::optional<ProbeJob> takeNext() {
    const std::lock_guard lock(mutex);
    if (cancel.stop_requested() || owner.expired() || pending.empty() || (limit != 0 && running >= limit)) {
      return std::nullopt;
    }
    ProbeJob job = std::move(pending.front());
    pending.pop_front();
    ++running;
    ++unreported;
    return job;
  }

  void topUp() {
    while (auto job = takeNext()) {
      launch(std::move(*job));
    }
  }

  void launch(ProbeJob job) {
    auto ids = std::move(job.ids);
    runThenPost(
        executor, loop, owner,
        [self = shared_from_this(), config = std::move(job.config),
         fetchTools = job.fetchTools](std::stop_token) {
          ProbeWithHost probed = self->probe(config, fetchTools, self->cancel);
          // The place is free as soon as the probe has ended: the next one starts here, on the
          // worker, not once the loop has taken this result. The loop shares its thread with the
          // views, which may keep it for a while (a window's first frame, a slow X server), and
          // the servers would wait for that.
          {
            const std::lock_guard lock(self->mutex);
            --self->running;
          }
          self->topUp();
          return probed;
        },
        [self = shared_from_this(), ids = std::move(ids)](ProbeWithHost probed) mutable {
          self->finished(ids, std::move(probed));
        });
  }

  void finished(const std::vector<std::string>& ids, ProbeWithHost probed) {
    {
      const std::lock_guard lock(mutex);
      --unreported;
    }
    if (!cancel.stop_requested()) {
      onResult(ids, std::move(probed));
    }
    endIfDone();
  }

  void endIfDone() {
    {
      const std::lock_guard lock(mutex);
      if (unreported != 0 || (!pending.empty() && !cancel.stop_requested())) {
        return;
      }
    }
    if (onDone) {
      auto done = std::exchange(onDone, nullptr);
      done();
    }
  }
};

} // namespace

void ProbeRound::start(Executor& executor,
                       Loop& loop,
                       std::weak_ptr<void> owner,
                       std::stop_token cancel,
                       CheckProbe probe,
                       std::vector<ProbeJob> jobs,
                       std::size_t limit,
                       OnResult onResult,
                       std::function<void()> onDone) {
  auto round =
      std::make_shared<Round>(executor, loop, std::move(owner), std::move(cancel), std::move(probe), limit);
  round->pending.assign(std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
  round->onResult = std::move(onResult);
  round->onDone = std::move(onDone);
  round->topUp();
  round->endIfDone();
}

} // namespace torvik
