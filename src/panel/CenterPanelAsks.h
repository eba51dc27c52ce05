#pragma once

#include "panel/PanelAsks.h"

#include <cstdint>

namespace torvik {

class AskCenter;

/// The panel's view of the run's ask center. Main thread.
class CenterPanelAsks final : public PanelAsks {
public:
  /// The center must outlive this.
  explicit CenterPanelAsks(AskCenter& center);
  ~CenterPanelAsks() override;
  CenterPanelAsks(const CenterPanelAsks&) = delete;
  CenterPanelAsks& operator=(const CenterPanelAsks&) = delete;

  Signal<>& changed() override { return m_changed; }
  std::vector<AgentAsk> allWaiting() const override;
  std::optional<AgentAsk> ask(const std::string& id) const override;
  std::vector<AgentAsk> asks(const std::string& server) const override;
  void answerNo(const std::string& id) override;
  void completed(const std::string& id) override;

private:
  AskCenter& m_center;
  Signal<> m_changed;
  uint64_t m_connection = 0;
};

} // namespace torvik
