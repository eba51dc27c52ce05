/*
 * Hands a switch preview to QML as a map and two keyed row models, and turns named clicks into
 * commands for one callback. The two directions meet in a waiting flag: a confirm that had an
 * effect raises it, and the next calls of `setSheet` settle it. The preview gone means the plan
 * was written; a preview with an error that can be dismissed ends the wait without a signal.
 */
#include "ui/card/SheetBridge.h"

#include "ui/base/QtText.h"
#include "ui/card/CardMaps.h"

#include <array>
#include <utility>

namespace torvik {

namespace {

constexpr std::array<std::pair<std::string_view, SwitchSheet::Command>, 4> kSheetCommands{{
    {"tick", SwitchSheet::Command::tick},
    {"toggleExactChange", SwitchSheet::Command::toggleExactChange},
    {"dismiss", SwitchSheet::Command::dismiss},
    {"confirm", SwitchSheet::Command::confirm},
}};

} // namespace

SheetBridge::SheetBridge(Perform perform, QObject* parent)
    : QObject(parent), m_perform(std::move(perform)),
      m_changes(std::make_unique<KeyedListModel>(CardMaps::changeRoles())),
      m_skipped(std::make_unique<KeyedListModel>(CardMaps::skippedRoles())) {}

SheetBridge::~SheetBridge() = default;

void SheetBridge::setSheet(const std::optional<SwitchSheetView>& sheet, RowFill fill) {
  QList<QVariantMap> changes;
  QList<QVariantMap> skipped;
  if (sheet) {
    for (const auto& row : sheet->changes) {
      changes.append(CardMaps::changeRow(row));
    }
    for (const auto& row : sheet->skipped) {
      skipped.append(CardMaps::skippedRow(row));
    }
  }
  if (m_awaitingWrite && !sheet) {
    // The confirmed plan left with no error: it was written.
    m_awaitingWrite = false;
    Q_EMIT written(m_doneText, m_switchKey);
  } else if (sheet) {
    // A write that failed shows its error, and the plan stays to be confirmed again.
    m_awaitingWrite = m_awaitingWrite && !(sheet->error && sheet->dismissActive);
    // Kept from each drawn preview, because `written` is emitted when there is no sheet left to
    // read them from.
    m_doneText = QtText::text(sheet->doneText);
    m_switchKey = QtText::text(sheet->switchKey);
  }
  // Both models are refilled before the early return below, which compares the map and the shown
  // flag alone.
  m_changes->replace(CardMaps::keyed(std::move(changes)), fill);
  m_skipped->replace(CardMaps::keyed(std::move(skipped)), fill);
  QVariantMap view = sheet ? CardMaps::sheet(*sheet) : QVariantMap();
  if (view == m_view && m_shown == sheet.has_value()) {
    return;
  }
  m_view = std::move(view);
  m_shown = sheet.has_value();
  Q_EMIT viewChanged();
}

bool SheetBridge::perform(const QString& command, const QString& argument) {
  const std::string name = command.toStdString();
  for (const auto& [known, value] : kSheetCommands) {
    if (known == name) {
      const bool done = m_perform && m_perform(value, QtText::core(argument));
      if (value == SwitchSheet::Command::confirm && done) {
        m_awaitingWrite = true;
      } else if (value == SwitchSheet::Command::dismiss && done) {
        // A preview that goes away after a dismiss is not announced as written.
        m_awaitingWrite = false;
      }
      return done;
    }
  }
  return false;
}

} // namespace torvik
