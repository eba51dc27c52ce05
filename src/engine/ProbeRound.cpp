#include "engine/ProbeRound.h"

#include "platform/RunThenPost.h"

#include <deque>

namespace torvik {

namespace {

struct Round : std::enable_shared_from_this<Round> {
  Executor& executor;
  Loop& loop;
  std::weak_ptr<void> owner;
  std::stop_token cancel;
  CheckProbe probe;
  std::deque<ProbeJob> pending;
  std::size_t limit;
  ProbeRound::OnResult onResult;
  std::function<void()> onDone;
  std::size_t inFlight = 0;

  Round(Executor& e, Loop& l, std::weak_ptr<void> o, std::stop_token c, CheckProbe p, std::size_t lim)
      : executor(e), loop(l), owner(std::move(o)), cancel(std::move(c)), probe(std::move(p)), limit(lim) {}

  bool hasRoom() const { return limit == 0 || inFlight < limit; }

  void topUp() {
    while (!cancel.stop_requested() && hasRoom() && !pending.empty()) {
      launch(std::move(pending.front()));
      pending.pop_front();
    }
  }

  void launch(ProbeJob job) {
    ++inFlight;
    auto ids = std::move(job.ids);
    runThenPost(
        executor, loop, owner,
        [probe = probe, config = std::move(job.config), fetchTools = job.fetchTools,
         token = cancel](std::stop_token) { return probe(config, fetchTools, token); },
        [self = shared_from_this(), ids = std::move(ids)](ProbeWithHost probed) mutable {
          self->finished(ids, std::move(probed));
        });
  }

  void finished(const std::vector<std::string>& ids, ProbeWithHost probed) {
    --inFlight;
    if (!cancel.stop_requested()) {
      topUp(); // keep the limit in flight before the result is worked in
      onResult(ids, std::move(probed));
    }
    endIfDone();
  }

  void endIfDone() {
    if (inFlight == 0 && (pending.empty() || cancel.stop_requested()) && onDone) {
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
