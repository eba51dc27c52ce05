#pragma once

#include <QGuiApplication>
#include <QStyleHints>

namespace torvik::test {

/// Sets the platform's double click time for as long as it lives.
struct DoubleClickTime {
  explicit DoubleClickTime(int ms) { set(ms); }
  ~DoubleClickTime() { set(m_was); }
  DoubleClickTime(const DoubleClickTime&) = delete;
  DoubleClickTime& operator=(const DoubleClickTime&) = delete;
  void set(int ms) const { QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms); }
  const int m_was = QGuiApplication::styleHints()->mouseDoubleClickInterval();
};

} // namespace torvik::test
