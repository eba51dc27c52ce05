#pragma once

#include "platform/Date.h"
#include "status/TorvikWidgetSnapshot.h"

#include <optional>

namespace torvik {

/// The sample snapshot the gallery and the placeholders draw: built on first use, generated two
/// minutes before that moment, and then kept as it is.
class PlaceholderSample {
public:
  /// The sample, built at `now` on the first call.
  const TorvikWidgetSnapshot& get(Date now);

  /// The sample as it reads when first used at `firstUse`.
  static TorvikWidgetSnapshot build(Date firstUse);

private:
  std::optional<TorvikWidgetSnapshot> m_sample;
};

} // namespace torvik
