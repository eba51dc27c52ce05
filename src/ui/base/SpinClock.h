#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <utility>

namespace torvik {

/// The angle of every spinner (the checking arc, spinning footer icons), taken from the clock
/// alone: spinners of one period turn in step, and a rebuilt view keeps turning without a jump.
class SpinClock final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON

public:
  /// Seconds since the start of 2001, UTC (the reference date the angle is counted from).
  using Source = std::function<double()>;

  explicit SpinClock(QObject* parent = nullptr);

  /// The angle in degrees, 0 up to 360, for a spinner of `period` seconds per turn, now.
  Q_INVOKABLE qreal angle(qreal period) const;

  /// (t mod p) ÷ p × 360 with the remainder of floating-point division.
  static double angleAt(double secondsSinceReference, double period);
  /// The wall clock in seconds since the start of 2001, UTC.
  static double referenceSeconds();

  /// Replaces the clock (tests fix time with it); an empty source restores the wall clock.
  void setSource(Source source) { m_source = std::move(source); }

private:
  Source m_source;
};

} // namespace torvik
