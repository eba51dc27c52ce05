/*
 * Turns the raw name of a health state into its default word by parsing the name first; one that
 * does not parse takes the word of the unknown state.
 */
#include "ui/base/Health.h"

#include "model/HealthMark.h"

namespace torvik {

Health::Health(QObject* parent) : QObject(parent) {}

QString Health::defaultLabel(const QString& state) {
  const auto parsed = healthStateFromRaw(state.toStdString());
  const std::string_view label = HealthMark::defaultLabel(parsed.value_or(HealthState::unknown));
  return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

} // namespace torvik
