#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>

namespace torvik::test {

/// Drives every animation of the application on a clock the test steps, so that a test can see
/// each frame an animation passes through however busy the machine is: on the real clock a
/// loaded machine may skip from the first frame to the last.
class SteppedAnimations : public QAnimationDriver {
public:
  SteppedAnimations() { install(); }
  ~SteppedAnimations() override { uninstall(); }
  SteppedAnimations(const SteppedAnimations&) = delete;
  SteppedAnimations& operator=(const SteppedAnimations&) = delete;

  qint64 elapsed() const override { return m_elapsed; }

  /// Moves the clock on by `milliseconds` and lets the animations and the bindings that follow
  /// them take the new time.
  void step(qint64 milliseconds) {
    m_elapsed += milliseconds;
    advance();
    QCoreApplication::processEvents();
  }

private:
  qint64 m_elapsed = 0;
};

} // namespace torvik::test
