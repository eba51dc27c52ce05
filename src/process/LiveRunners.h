#pragma once

#include "process/ChildRecord.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace torvik {

/// A child process that the live registry stops when the process ends.
class LiveChild {
public:
  virtual ~LiveChild() = default;
  /// SIGKILL to the child's whole tree at once, from any thread.
  virtual void forceKill() = 0;
};

/// The child processes that are alive now, so that quitting stops every one of them. Created once
/// at start-up and handed to everything that starts children; tests create their own. Holds the
/// children weakly.
///
/// Its teardown (`stopAll`, `stopper`) is the one every ending of the process runs, and once it
/// has begun no child starts any more: an ending from another thread (a lost display while a check
/// starts servers) leaves nothing running that started after it.
///
/// The orphans from children's trees that this process took in (`AdoptedChildren::fromServers`),
/// which may have dropped their child's mark and so cannot be told whose they are, end once no
/// child runs and no admission is held, and with the teardown; while children run, a thread of its
/// own ("torvik.orphans") looks at them twice a second and keeps them in the record.
class LiveRunners {
public:
  struct Table;

  /// One child about to start, let in while no teardown has begun. It is held from before the
  /// launch until the child is kept (or the launch failed): a teardown waits for every admission
  /// held, so a child launched meanwhile is stopped with the others, and no orphan is ended for
  /// want of a running child while one is held.
  class Admission {
  public:
    Admission(Admission&& other) noexcept = default;
    Admission& operator=(Admission&&) = delete;
    /// Lets go without a child, where none was kept.
    ~Admission();

    /// Registers the launched child, and records it as `recorded` for the next start.
    void keep(const std::shared_ptr<LiveChild>& child, const ChildRecord::Child& recorded);

  private:
    friend class LiveRunners;
    explicit Admission(std::shared_ptr<Table> table) : m_table(std::move(table)) {}
    std::shared_ptr<Table> m_table;
  };

  /// With a file, also keeps the record of the live children there (`ChildRecord`), for the next
  /// start to end what they leave should this process be killed.
  explicit LiveRunners(std::optional<std::filesystem::path> recordFile = std::nullopt);
  /// Stops whatever is still registered.
  ~LiveRunners();
  LiveRunners(const LiveRunners&) = delete;
  LiveRunners& operator=(const LiveRunners&) = delete;

  /// An admission for one child; nothing once the teardown has begun.
  std::optional<Admission> admit();
  /// Takes a child out of the registry once its own teardown is done; any thread. Nothing when
  /// the registry is gone. The last child to leave ends the orphans taken in, before it returns.
  static void leave(const std::weak_ptr<Table>& table, const LiveChild* child);

  /// The teardown: lets no child start any more, force-kills the process tree of every live child
  /// and every orphan of their trees this process took in, and keeps in the record those still
  /// alive afterwards. One at a time: a call while another thread tears down returns once that
  /// teardown is done, and finds nothing left. Any thread.
  void stopAll();
  /// `stopAll` as an action that any thread may run and that outlives the registry (it then finds
  /// nothing left to stop): how the process ends its children when its main loop is stuck, or when
  /// it ends without its loop (a lost display).
  std::function<void()> stopper() const;
  /// Number of registered children.
  std::size_t count() const;

  /// The shared table, held weakly by the children so either side may go first.
  const std::shared_ptr<Table>& table() const { return m_table; }

private:
  std::shared_ptr<Table> m_table;
};

} // namespace torvik
