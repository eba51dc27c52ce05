#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace torvik::test {

/// Why Qt may print this message without our views being at fault, or null when it may not. The
/// few messages excused are named one by one, each with the reason it is Qt's own.
const char* qtOwnFault(QtMsgType type, const QString& message);

/// Makes every warning, critical or fatal message that Qt or QML prints a failure: `fail` is told
/// each one (on the thread that printed it), except the messages of `qtOwnFault`. Every message is
/// printed; one already told is counted but neither printed nor told again, so that a loop of
/// warnings fails once instead of flooding the output.
void failOnQtWarnings(std::function<void(const QString& message)> fail);

/// Tells every message again from now on: at the start of each test.
void forgetToldQtWarnings();

/// The number of messages that failed since the handler was installed, repeats included.
int qtWarningCount();

} // namespace torvik::test
