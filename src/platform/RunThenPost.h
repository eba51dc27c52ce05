#pragma once

#include "platform/Executor.h"
#include "platform/Loop.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace torvik {

/// Marks the lifetime of an object that starts background work: results of work started by an
/// owner that is gone are dropped instead of reaching freed memory. Keep it as a member.
class OwnerGuard {
public:
  std::weak_ptr<void> weak() const { return m_token; }

private:
  std::shared_ptr<char> m_token = std::make_shared<char>();
};

/// Runs `work(stopToken)` on the executor and hands its result to `onResult` on the loop's
/// thread. The result is dropped when the owner is gone or the returned source was asked to
/// stop by then; `work` sees the same stop token, so long work can end early.
template <class Work, class OnResult>
std::stop_source
runThenPost(Executor& executor, Loop& loop, std::weak_ptr<void> owner, Work work, OnResult onResult) {
  std::stop_source stop;
  executor.submit([stop, &loop, owner = std::move(owner), work = std::move(work),
                   onResult = std::move(onResult)]() mutable {
    if (stop.stop_requested() || owner.expired()) {
      return;
    }
    using Result = std::invoke_result_t<Work&, std::stop_token>;
    if constexpr (std::is_void_v<Result>) {
      work(stop.get_token());
      loop.post([stop, owner = std::move(owner), onResult = std::move(onResult)]() mutable {
        if (!stop.stop_requested() && !owner.expired()) {
          onResult();
        }
      });
    } else {
      auto result = std::make_shared<std::optional<Result>>(work(stop.get_token()));
      loop.post([stop, owner = std::move(owner), result, onResult = std::move(onResult)]() mutable {
        if (!stop.stop_requested() && !owner.expired()) {
          onResult(std::move(**result));
        }
      });
    }
  });
  return stop;
}

} // namespace torvik
