#pragma once

namespace torvik {

/// Asks the desktop widgets to read their snapshot again and redraw. The application's
/// implementation sends the reload signal the widget host listens for on the session bus; tests
/// record the calls. Main thread.
class WidgetReloader {
public:
  virtual ~WidgetReloader() = default;
  /// Requests one reload of every widget of the application.
  virtual void reloadAllTimelines() = 0;
};

} // namespace torvik
