// A helper of the desktop test: reads the accessibility tree of the running torvik over AT-SPI
// (the accessibility bus of the session), as a screen reader would, and acts on it.
//
//   torvik-a11y dump                 every accessible of torvik, one a line: depth, role, name
//                                    (its line breaks read as spaces), screen box, shown or hidden
//   torvik-a11y where <name>         the centre "x y" of the first shown accessible so named
//   torvik-a11y press <name>         runs the first action of the first shown accessible so named
//   torvik-a11y actions <name>       the names of the actions the first shown accessible so named
//                                    offers, one a line
//   torvik-a11y states <name>        which of "checked", "selected", "focused" and "enabled" the
//                                    first shown accessible so named is, one a line, and for a
//                                    fold "expanded" or "collapsed"
//   torvik-a11y value <name>         the value of the first shown accessible so named: "current
//                                    minimum maximum step"
//   torvik-a11y set-value <name> <v> sets that value, as a screen reader's slider keys do
//   torvik-a11y describe <name>      the first shown accessible so named and each accessible
//                                    around it, nearest first, one a line: role, name, description
//                                    (a screen reader says the dialog a control is in as it enters)
//   torvik-a11y focused              every accessible of torvik that says it has the keyboard, one a
//                                    line: role, name, screen box, shown or hidden
//   torvik-a11y listen [<log>]       listens as a screen reader does from its start until it is
//                                    stopped: turns the session's screen reader on, registers with
//                                    the registry for the events a screen reader takes, and asks
//                                    each focus, state and property change's accessible its role
//                                    and name; writes them to <log>, one a line: event, detail,
//                                    role|name, and for a new description or value " = " and it
//   A name ending in "*" matches every name that starts with what comes before it. "<role>|<name>"
//   names only an accessible of that role, as the dump writes it ("page tab|General").
// Exits with 1 when torvik or the accessible is not found, 2 on a usage error. TORVIK_A11Y_APP names
// another application to read (torvik-widgets).
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QObject>
#include <QRect>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
constexpr int kTimeoutMs = 5000;

struct Ref {
  QString service;
  QString path;
};

QDBusMessage call(QDBusConnection& bus,
                  const Ref& ref,
                  const QString& interface,
                  const QString& method,
                  const QVariantList& arguments = {}) {
  QDBusMessage message = QDBusMessage::createMethodCall(ref.service, ref.path, interface, method);
  message.setArguments(arguments);
  return bus.call(message, QDBus::Block, kTimeoutMs);
}

QList<Ref> children(QDBusConnection& bus, const Ref& ref) {
  QList<Ref> found;
  const QDBusMessage reply = call(bus, ref, kAccessible, QStringLiteral("GetChildren"));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return found;
  }
  const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
  list.beginArray();
  while (!list.atEnd()) {
    QString service;
    QDBusObjectPath path;
    list.beginStructure();
    list >> service >> path;
    list.endStructure();
    found.append({service, path.path()});
  }
  list.endArray();
  return found;
}

QString name(QDBusConnection& bus, const Ref& ref) {
  const QDBusMessage reply = call(bus, ref, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("Get"), {kAccessible, QStringLiteral("Name")});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return {};
  }
  return reply.arguments().at(0).value<QDBusVariant>().variant().toString();
}

QString role(QDBusConnection& bus, const Ref& ref) {
  const QDBusMessage reply = call(bus, ref, kAccessible, QStringLiteral("GetRoleName"));
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
             ? reply.arguments().at(0).toString()
             : QString();
}

/// The accessible's box on the screen; empty when it has none.
QRect extents(QDBusConnection& bus, const Ref& ref) {
  const QDBusMessage reply = call(bus, ref, QStringLiteral("org.a11y.atspi.Component"),
                                  QStringLiteral("GetExtents"), {QVariant::fromValue(uint(0))});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return {};
  }
  const QDBusArgument box = reply.arguments().at(0).value<QDBusArgument>();
  int x = 0, y = 0, w = 0, h = 0;
  box.beginStructure();
  box >> x >> y >> w >> h;
  box.endStructure();
  return QRect(x, y, w, h);
}

// Bits of the first word of an accessible's states.
constexpr uint kChecked = 1u << 4;
constexpr uint kExpandable = 1u << 9;
constexpr uint kExpanded = 1u << 10;
constexpr uint kEnabled = 1u << 8;
constexpr uint kFocused = 1u << 12;
constexpr uint kSelected = 1u << 23;
constexpr uint kShowing = 1u << 25;

/// The first word of the accessible's states; none when it cannot be read.
uint states(QDBusConnection& bus, const Ref& ref) {
  const QDBusMessage reply = call(bus, ref, kAccessible, QStringLiteral("GetState"));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return 0;
  }
  const QDBusArgument words = reply.arguments().at(0).value<QDBusArgument>();
  QList<uint> list;
  words >> list;
  return list.isEmpty() ? 0 : list.at(0);
}

/// Whether the accessible is on screen.
bool showing(QDBusConnection& bus, const Ref& ref) {
  return (states(bus, ref) & kShowing) != 0;
}

bool named(const QString& actual, const QString& wanted) {
  if (wanted.endsWith(QLatin1Char('*'))) {
    return actual.startsWith(wanted.chopped(1));
  }
  return actual == wanted;
}

/// Walks torvik's accessibles depth first; `visit` returns true to stop.
bool walk(QDBusConnection& bus,
          const Ref& ref,
          int depth,
          const std::function<bool(const Ref&, int)>& visit) {
  if (visit(ref, depth)) {
    return true;
  }
  for (const Ref& child : children(bus, ref)) {
    if (walk(bus, child, depth + 1, visit)) {
      return true;
    }
  }
  return false;
}

// --- what a screen reader says of an element: its description and what holds it ---------------

QString property(QDBusConnection& bus, const Ref& ref, const QString& key) {
  const QDBusMessage reply = call(bus, ref, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("Get"), {kAccessible, key});
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
             ? reply.arguments().at(0).value<QDBusVariant>().variant().toString()
             : QString();
}

/// The accessible that holds `ref`; none at the application, or when it cannot be read.
std::optional<Ref> parentOf(QDBusConnection& bus, const Ref& ref) {
  const QDBusMessage reply = call(bus, ref, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("Get"), {kAccessible, QStringLiteral("Parent")});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return std::nullopt;
  }
  const QDBusArgument parent = reply.arguments().at(0).value<QDBusVariant>().variant().value<QDBusArgument>();
  QString service;
  QDBusObjectPath path;
  parent.beginStructure();
  parent >> service >> path;
  parent.endStructure();
  if (service.isEmpty() || path.path() == QStringLiteral("/org/a11y/atspi/null") || path.path() == ref.path) {
    return std::nullopt;
  }
  return Ref{service, path.path()};
}

/// Writes the accessible and those around it, up to the application: "role|name|description".
void describe(QDBusConnection& bus, const Ref& found) {
  std::optional<Ref> at = found;
  for (int depth = 0; at && depth < 64; ++depth) {
    QString line = role(bus, *at) + QLatin1Char('|') + name(bus, *at) + QLatin1Char('|') +
                   property(bus, *at, QStringLiteral("Description"));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::printf("%s\n", qPrintable(line));
    if (role(bus, *at) == QStringLiteral("application")) {
      break;
    }
    at = parentOf(bus, *at);
  }
}

/// The events a screen reader registers for when it starts, and how each one comes and is logged.
struct ScreenReaderEvent {
  const char* registered; ///< the name the registry knows it by, and the log's
  const char* interface;  ///< the D-Bus signal that brings it
  const char* member;
  bool detailed;      ///< the log adds the event's detail to its name
  bool saysItsSource; ///< a screen reader asks its accessible's role and name, to say it
};
const ScreenReaderEvent kScreenReaderEvents[] = {
    {"object:state-changed:", "org.a11y.atspi.Event.Object", "StateChanged", true, true},
    {"object:children-changed:", "org.a11y.atspi.Event.Object", "ChildrenChanged", true, false},
    {"focus:", "org.a11y.atspi.Event.Focus", "Focus", false, true},
    {"object:property-change:", "org.a11y.atspi.Event.Object", "PropertyChange", true, true},
};
/// Events a screen reader registers for by their own names besides, which come as one of those
/// above: Qt's bridge sends a new value only to a listener of a value change, not to one of every
/// property change.
const char* const kAlsoRegistered[] = {"object:property-change:accessible-value", "object:value-changed"};

/// What a property change made the accessible say, as a screen reader reads it when the change
/// comes: " = " and its new description or value; nothing for another property.
QString changedTo(QDBusConnection& bus, const Ref& ref, const QString& property) {
  QString interface;
  QString name;
  if (property == QStringLiteral("accessible-description")) {
    interface = kAccessible;
    name = QStringLiteral("Description");
  } else if (property == QStringLiteral("accessible-value")) {
    interface = QStringLiteral("org.a11y.atspi.Value");
    name = QStringLiteral("CurrentValue");
  } else {
    return {};
  }
  const QDBusMessage reply = call(bus, ref, QStringLiteral("org.freedesktop.DBus.Properties"),
                                  QStringLiteral("Get"), {interface, name});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return {};
  }
  const QVariant value = reply.arguments().at(0).value<QDBusVariant>().variant();
  return QStringLiteral(" = ") +
         (value.typeId() == QMetaType::Double ? QString::number(value.toDouble()) : value.toString());
}

/// Hears the events of every application on the accessibility bus, as a screen reader does, and
/// asks the accessible of each focus and state change its role and name, as a screen reader does
/// to say it. Each event is written to the log, one a line.
class Listener final : public QObject {
  Q_OBJECT

public:
  Listener(QDBusConnection bus, std::FILE* log) : m_bus(std::move(bus)), m_log(log) {}

  /// Follows the registry's events; false when the bus refuses it.
  bool listen() {
    for (const ScreenReaderEvent& kind : kScreenReaderEvents) {
      if (!m_bus.connect(QString(), QString(), QLatin1String(kind.interface), QLatin1String(kind.member),
                         this, SLOT(heard(QDBusMessage)))) {
        return false;
      }
    }
    return true;
  }

public Q_SLOTS:
  void heard(const QDBusMessage& message) {
    if (m_log == nullptr) {
      return;
    }
    const auto kind = std::find_if(
        std::begin(kScreenReaderEvents), std::end(kScreenReaderEvents),
        [&](const ScreenReaderEvent& event) { return message.member() == QLatin1String(event.member); });
    if (kind == std::end(kScreenReaderEvents)) {
      return;
    }
    const QList<QVariant> arguments = message.arguments();
    const int detail1 = arguments.value(1).toInt();
    QString event = QString::fromLatin1(kind->registered);
    if (kind->detailed) {
      event += arguments.value(0).toString();
    }
    QString source;
    if (kind->saysItsSource) {
      const Ref ref{message.service(), message.path()};
      source = role(m_bus, ref) + QLatin1Char('|') + name(m_bus, ref);
      if (message.member() == QLatin1String("PropertyChange")) {
        source += changedTo(m_bus, ref, arguments.value(0).toString());
      }
      source.replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else {
      source = message.path();
    }
    std::fprintf(m_log, "%s %d %s\n", qPrintable(event), detail1, qPrintable(source));
    std::fflush(m_log);
  }

private:
  QDBusConnection m_bus;
  std::FILE* m_log;
};

/// Listens as a screen reader does until the process is stopped; 1 when the session will not let it.
int listen(QDBusConnection& bus, const QStringList& args) {
  // A screen reader says it runs, so that applications that start now offer their accessibles.
  QDBusMessage running = QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
  running.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("ScreenReaderEnabled"),
                        QVariant::fromValue(QDBusVariant(true))});
  if (QDBusConnection::sessionBus().call(running, QDBus::Block, kTimeoutMs).type() !=
      QDBusMessage::ReplyMessage) {
    std::fputs("torvik-a11y: the screen reader cannot be turned on\n", stderr);
    return 1;
  }
  std::FILE* log = args.size() > 2 ? std::fopen(qPrintable(args[2]), "a") : nullptr;
  if (args.size() > 2 && log == nullptr) {
    std::fprintf(stderr, "torvik-a11y: cannot write %s\n", qPrintable(args[2]));
    return 1;
  }
  Listener listener(bus, log);
  if (!listener.listen()) {
    std::fputs("torvik-a11y: the accessibility bus does not pass on events\n", stderr);
    return 1;
  }
  // The applications hear of each listener from the registry and send those events from then on.
  const Ref registry{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry")};
  QStringList registered;
  for (const ScreenReaderEvent& kind : kScreenReaderEvents) {
    registered.append(QString::fromLatin1(kind.registered));
  }
  for (const char* event : kAlsoRegistered) {
    registered.append(QString::fromLatin1(event));
  }
  for (const QString& event : registered) {
    const QDBusMessage reply = call(bus, registry, QStringLiteral("org.a11y.atspi.Registry"),
                                    QStringLiteral("RegisterEvent"), {event, QStringList(), QString()});
    if (reply.type() != QDBusMessage::ReplyMessage) {
      std::fprintf(stderr, "torvik-a11y: the registry refused %s: %s\n", qPrintable(event),
                   qPrintable(reply.errorMessage()));
      return 1;
    }
  }
  std::puts("listening");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 2 || (args[1] != QStringLiteral("dump") && args[1] != QStringLiteral("focused") &&
                          args[1] != QStringLiteral("listen") && args.size() < 3)) {
    std::fputs("usage: torvik-a11y dump | focused | where <name> | press <name> | actions <name> | "
               "states <name> | describe <name> | value <name> | set-value <name> <value> | listen [<log>]\n",
               stderr);
    return 2;
  }
  const QDBusMessage address = QDBusConnection::sessionBus().call(
      QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                     QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
      QDBus::Block, kTimeoutMs);
  if (address.type() != QDBusMessage::ReplyMessage || address.arguments().isEmpty()) {
    std::fputs("torvik-a11y: no accessibility bus\n", stderr);
    return 1;
  }
  QDBusConnection bus =
      QDBusConnection::connectToBus(address.arguments().at(0).toString(), QStringLiteral("a11y"));
  if (args[1] == QStringLiteral("listen")) {
    return listen(bus, args);
  }
  const QString wantedApp = qEnvironmentVariableIsEmpty("TORVIK_A11Y_APP")
                                ? QStringLiteral("torvik")
                                : qEnvironmentVariable("TORVIK_A11Y_APP");
  std::optional<Ref> torvik;
  for (const Ref& application : children(bus, {QStringLiteral("org.a11y.atspi.Registry"),
                                               QStringLiteral("/org/a11y/atspi/accessible/root")})) {
    if (name(bus, application) == wantedApp) {
      torvik = application;
    }
  }
  if (!torvik) {
    std::fprintf(stderr, "torvik-a11y: %s is not on the accessibility bus\n", qPrintable(wantedApp));
    return 1;
  }
  const QString command = args[1];
  if (command == QStringLiteral("dump")) {
    walk(bus, *torvik, 0, [&](const Ref& ref, int depth) {
      const QRect box = extents(bus, ref);
      QString spoken = name(bus, ref);
      spoken.replace(QLatin1Char('\n'), QLatin1Char(' '));
      std::printf("%*s%s|%s|%d,%d,%d,%d|%s\n", depth * 2, "", qPrintable(role(bus, ref)), qPrintable(spoken),
                  box.x(), box.y(), box.width(), box.height(), showing(bus, ref) ? "shown" : "hidden");
      return false;
    });
    return 0;
  }
  if (command == QStringLiteral("focused")) {
    walk(bus, *torvik, 0, [&](const Ref& ref, int) {
      const uint word = states(bus, ref);
      if ((word & kFocused) != 0) {
        const QRect box = extents(bus, ref);
        QString spoken = name(bus, ref);
        spoken.replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::printf("%s|%s|%d,%d,%d,%d|%s\n", qPrintable(role(bus, ref)), qPrintable(spoken), box.x(),
                    box.y(), box.width(), box.height(), (word & kShowing) != 0 ? "shown" : "hidden");
      }
      return false;
    });
    return 0;
  }
  const QString wanted = args[2];
  std::optional<Ref> found;
  const qsizetype bar = wanted.indexOf(QLatin1Char('|'));
  const QString wantedRole = bar >= 0 ? wanted.left(bar) : QString();
  const QString wantedName = bar >= 0 ? wanted.mid(bar + 1) : wanted;
  walk(bus, *torvik, 0, [&](const Ref& ref, int) {
    if (named(name(bus, ref), wantedName) && (wantedRole.isEmpty() || role(bus, ref) == wantedRole) &&
        showing(bus, ref)) {
      found = ref;
      return true;
    }
    return false;
  });
  if (!found) {
    std::fprintf(stderr, "torvik-a11y: nothing shown is named %s\n", qPrintable(wanted));
    return 1;
  }
  if (command == QStringLiteral("where")) {
    const QRect box = extents(bus, *found);
    std::printf("%d %d\n", box.center().x(), box.center().y());
    return 0;
  }
  if (command == QStringLiteral("describe")) {
    describe(bus, *found);
    return 0;
  }
  if (command == QStringLiteral("press")) {
    const QDBusMessage reply = call(bus, *found, QStringLiteral("org.a11y.atspi.Action"),
                                    QStringLiteral("DoAction"), {QVariant::fromValue(0)});
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
  }
  if (command == QStringLiteral("actions")) {
    const QString action = QStringLiteral("org.a11y.atspi.Action");
    const QDBusMessage count = call(bus, *found, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {action, QStringLiteral("NActions")});
    if (count.type() != QDBusMessage::ReplyMessage || count.arguments().isEmpty()) {
      return 1;
    }
    const int actions = count.arguments().at(0).value<QDBusVariant>().variant().toInt();
    for (int i = 0; i < actions; ++i) {
      const QDBusMessage reply =
          call(bus, *found, action, QStringLiteral("GetName"), {QVariant::fromValue(i)});
      if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return 1;
      }
      std::printf("%s\n", qPrintable(reply.arguments().at(0).toString()));
    }
    return 0;
  }
  if (command == QStringLiteral("states")) {
    const uint word = states(bus, *found);
    if ((word & kChecked) != 0) {
      std::puts("checked");
    }
    if ((word & kSelected) != 0) {
      std::puts("selected");
    }
    if ((word & kFocused) != 0) {
      std::puts("focused");
    }
    if ((word & kEnabled) != 0) {
      std::puts("enabled");
    }
    // A fold's: whether it opens, and whether it is open.
    if ((word & kExpandable) != 0) {
      std::puts((word & kExpanded) != 0 ? "expanded" : "collapsed");
    }
    return 0;
  }
  const QString value = QStringLiteral("org.a11y.atspi.Value");
  const auto property = [&](const QString& key) {
    const QDBusMessage reply = call(bus, *found, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {value, key});
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
               ? std::optional<double>(reply.arguments().at(0).value<QDBusVariant>().variant().toDouble())
               : std::nullopt;
  };
  if (command == QStringLiteral("value")) {
    const auto current = property(QStringLiteral("CurrentValue"));
    const auto minimum = property(QStringLiteral("MinimumValue"));
    const auto maximum = property(QStringLiteral("MaximumValue"));
    const auto step = property(QStringLiteral("MinimumIncrement"));
    if (!current || !minimum || !maximum || !step) {
      std::fputs("torvik-a11y: no value\n", stderr);
      return 1;
    }
    std::printf("%g %g %g %g\n", *current, *minimum, *maximum, *step);
    return 0;
  }
  if (command == QStringLiteral("set-value") && args.size() >= 4) {
    bool ok = false;
    const double wantedValue = args[3].toDouble(&ok);
    if (!ok) {
      return 2;
    }
    const QDBusMessage reply = call(
        bus, *found, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
        {value, QStringLiteral("CurrentValue"), QVariant::fromValue(QDBusVariant(QVariant(wantedValue)))});
    return reply.type() == QDBusMessage::ReplyMessage ? 0 : 1;
  }
  std::fputs("torvik-a11y: unknown command\n", stderr);
  return 2;
}

#include "A11yTree.moc"
