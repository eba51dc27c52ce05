/*
 * Turns the panel's list items into the QVariantMaps that QML reads, with one function per kind of
 * row. Each call builds its map afresh from the item it is given, and nothing is kept here between
 * calls. Wording that depends on several fields (fold titles, "No tools", a connector's help) is
 * settled here, while badges, note roles and short reasons are asked of the model helpers and
 * ServerRowLook. serverRow and agentServerRow both take their menu from menu(), so a server offers
 * the same items in either tab when its group and pin state are the same. The key strings are the
 * contract with the views: a key renamed here reads as undefined in QML.
 */
#include "ui/panel/PanelRowMaps.h"

#include "model/AgentBadge.h"
#include "model/CardText.h"
#include "model/HealthMark.h"
#include "model/ServerIcons.h"
#include "model/ShortReason.h"
#include "probe/ClaudeConnectors.h"
#include "ui/base/QtText.h"
#include "ui/base/ServerContextMenu.h"
#include "ui/panel/ServerRowLook.h"

#include <QStringList>

namespace torvik::PanelRowMaps {

namespace {

using QtText::line;
using QtText::text;

// The switch has no default, so a compiler that checks enum switches can point out a kind added
// later. Until such a kind is handled it would be called "server", the value after the switch.
QString kindName(ServerListItem::Kind kind) {
  switch (kind) {
  case ServerListItem::Kind::header:
    return QStringLiteral("header");
  case ServerListItem::Kind::fold:
    return QStringLiteral("fold");
  case ServerListItem::Kind::server:
    break;
  }
  return QStringLiteral("server");
}

// Adds a plain "s" for every count but 1: 0 gives "0 servers", 1 gives "1 server", 3 gives "3
// servers". Only words with a regular plural fit.
QString plural(int count, const char* word) {
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(word) +
         (count == 1 ? QString() : QStringLiteral("s"));
}

// The end of the calls sentence in connectorRow, without a full stop, as the caller adds it. `off`
// has no phrase and gives an empty string.
QString windowPhrase(UsageWindow window) {
  switch (window) {
  case UsageWindow::sevenDays:
    return QStringLiteral("in 7 days");
  case UsageWindow::thirtyDays:
    return QStringLiteral("in 30 days");
  case UsageWindow::allTime:
    return QStringLiteral("all time");
  case UsageWindow::off:
    break;
  }
  return QString();
}

} // namespace

// A kind the switch does not name comes out as "fallback", just as the fallback kind itself does.
QString iconKind(ServerIcon::Kind kind) {
  switch (kind) {
  case ServerIcon::Kind::asset:
    return QStringLiteral("asset");
  case ServerIcon::Kind::symbol:
    return QStringLiteral("symbol");
  case ServerIcon::Kind::file:
    return QStringLiteral("file");
  case ServerIcon::Kind::fallback:
    break;
  }
  return QStringLiteral("fallback");
}

// Keeps the order ServerContextMenu gives. `isPinned` is passed separately because the pin state
// belongs to the list item, not to the group.
QVariantList menu(const ServerGroup& group, bool isPinned) {
  QVariantList items;
  for (const auto& item : ServerContextMenu::items(group, isPinned)) {
    items.append(QVariantMap{{QStringLiteral("action"), text(item.action)},
                             {QStringLiteral("title"), text(item.title)},
                             {QStringLiteral("symbol"), text(item.symbol)}});
  }
  return items;
}

// Built in two steps: the keys every kind of row has, then the server's own keys for server rows
// only.
QVariantMap serverRow(const ServerListItem& item, ServerIcons& icons) {
  QVariantMap row{{QStringLiteral("key"), text(item.key)},
                  {QStringLiteral("kind"), kindName(item.kind)},
                  {QStringLiteral("title"), text(item.title)},
                  {QStringLiteral("count"), item.count},
                  {QStringLiteral("isOpen"), item.isOpen}};
  // insert() replaces the title set above, so a fold's own `title` is never shown. With a count of
  // 3 the row draws "Turned off · 3" and speaks "Turned off, 3 servers".
  if (item.kind == ServerListItem::Kind::fold) {
    row.insert(QStringLiteral("title"), QStringLiteral("Turned off · ") + QString::number(item.count));
    row.insert(QStringLiteral("help"), item.isOpen ? QStringLiteral("Hide the servers that are turned off")
                                                   : QStringLiteral("Show the servers that are turned off"));
    row.insert(QStringLiteral("spoken"), QStringLiteral("Turned off, ") + plural(item.count, "server"));
  }
  // Headers and folds end here, as their `group` describes no server. Their maps lack the keys
  // below, so a view must look at "kind" before it reads "name", "menu" and the like.
  if (item.kind != ServerListItem::Kind::server) {
    return row;
  }
  const ServerGroup& group = item.group;
  const ServerIcon icon = icons.icon(group);
  // Worked out once, because the flag, the counts text, the help and the tooltip must all agree on
  // it.
  const bool noTools = ServerRowLook::noTools(group);
  row.insert(QStringLiteral("name"), line(group.name));
  row.insert(QStringLiteral("iconKind"), iconKind(icon.kind));
  row.insert(QStringLiteral("iconName"), text(icon.name));
  row.insert(QStringLiteral("badge"), text(ServerRowLook::badge(group)));
  row.insert(QStringLiteral("word"), text(HealthMark::word(group)));
  row.insert(QStringLiteral("reason"), text(ShortReason::line(group)));
  row.insert(QStringLiteral("noteRole"), text(ServerRowLook::noteRole(group)));
  row.insert(QStringLiteral("trouble"), group.needsHelp());
  row.insert(QStringLiteral("noTools"), noTools);
  // "No tools" takes the place of the counted words, even when the item carries some.
  row.insert(QStringLiteral("countsText"), noTools ? QStringLiteral("No tools") : text(item.counts.words));
  row.insert(QStringLiteral("countsHelp"),
             text(ServerRowLook::countsHelp(noTools, item.counts.help, ServerRowLook::usedBy(group))));
  // The same call as for the help, but with the shorter `tip`. Both are given who uses the server,
  // so a change to one usually belongs in the other.
  row.insert(QStringLiteral("countsTip"),
             text(ServerRowLook::countsHelp(noTools, item.counts.tip, ServerRowLook::usedBy(group))));
  row.insert(QStringLiteral("isPinned"), item.isPinned);
  row.insert(QStringLiteral("isSelected"), item.isSelected);
  row.insert(QStringLiteral("isChecking"), item.isChecking);
  row.insert(QStringLiteral("asksYou"), item.asksYou);
  row.insert(QStringLiteral("menu"), menu(group, item.isPinned));
  return row;
}

// Besides copying fields, this picks the mark, words the fold button and pairs each config path
// with its short form.
QVariantMap agentRow(const AgentListItem& item, const QString& home) {
  const AgentSection& section = item.section;
  const QString problemText = text(item.problemText);
  // One broken server is enough for "broken", whatever else is wrong. Other problems give
  // "degraded", and an agent without problems keeps an empty mark.
  QString mark;
  if (item.brokenCount >= 1) {
    mark = QStringLiteral("broken");
  } else if (!section.problems().empty()) {
    mark = QStringLiteral("degraded");
  }
  // Without servers the counts read "No servers", and both help and tooltip stay empty.
  const bool hasServers = !section.servers.empty();
  QString foldTitle;
  QString foldHelp;
  // Folded with 4 servers left out, the button reads "+4 more". Both texts stay empty when there
  // is nothing to fold or unfold.
  if (!item.foldExpanded && item.foldHiddenCount >= 1) {
    foldTitle = QStringLiteral("+") + QString::number(item.foldHiddenCount) + QStringLiteral(" more");
    foldHelp = QStringLiteral("Show ") + QString::number(item.foldHiddenCount) + QStringLiteral(" more");
  } else if (item.foldExpanded && section.listed.size() > 5) {
    // Unfolded, the button appears from the sixth listed server on. The 5 in the condition and the
    // "first 5" in the help are written out separately, so they have to change together.
    foldTitle = QStringLiteral("Show less");
    foldHelp = QStringLiteral("Show only the first 5");
  }
  QStringList paths;
  QStringList shortPaths;
  // Both lists grow in step: the short path at an index belongs to the full path at the same
  // index.
  for (const auto& path : section.paths) {
    paths.append(text(path));
    shortPaths.append(text(CardText::shortPath(path, home.toStdString())));
  }
  return {
      {QStringLiteral("key"), text(item.key)},
      {QStringLiteral("label"), text(section.agent)},
      {QStringLiteral("displayName"), text(AgentBadge::displayLabel(section.agent))},
      {QStringLiteral("mark"), mark},
      {QStringLiteral("problemText"), problemText},
      {QStringLiteral("hasServers"), hasServers},
      {QStringLiteral("countsText"), hasServers ? text(item.counts.words) : QStringLiteral("No servers")},
      {QStringLiteral("countsHelp"),
       hasServers ? text(ServerRowLook::countsHelp(false, item.counts.help, item.problemText)) : QString()},
      {QStringLiteral("countsTip"),
       hasServers ? text(ServerRowLook::countsHelp(false, item.counts.tip, item.problemText)) : QString()},
      {QStringLiteral("isOpen"), item.isOpen},
      {QStringLiteral("isSelected"), item.isSelected},
      {QStringLiteral("isDimmed"), item.isDimmed},
      {QStringLiteral("dividerAbove"), item.dividerAbove},
      {QStringLiteral("callsLine"), text(item.callsLine)},
      {QStringLiteral("emptyLine"), text(item.emptyLine)},
      {QStringLiteral("restText"), text(item.restText)},
      {QStringLiteral("foldTitle"), foldTitle},
      {QStringLiteral("foldHelp"), foldHelp},
      {QStringLiteral("foldExpanded"), item.foldExpanded},
      {QStringLiteral("paths"), paths},
      {QStringLiteral("shortPaths"), shortPaths},
      {QStringLiteral("canCopyProblems"), item.problemsReport.has_value()}};
}

QVariantMap agentServerRow(const AgentServerItem& item) {
  const AgentServer& server = item.server;
  // Being broken is not enough: a broken server whose group still lists 12 tools keeps its counts.
  // A server without a group counts as having no tools, and testing the group first keeps the
  // optional from being read while empty.
  const bool noTools = server.state == HealthState::broken && (!item.group || item.group->tools.empty());
  // The mark drawn is the server's own `mark` when it has one, else its state; the note's role and
  // "No tools" go by the state alone. Without a group there is nothing to build a menu from, so
  // "hasMenu" is false and the list is empty.
  return {
      {QStringLiteral("key"), text(item.key)},
      {QStringLiteral("name"), line(server.name)},
      {QStringLiteral("markState"), text(rawValue(server.mark.value_or(server.state)))},
      {QStringLiteral("note"), text(server.note)},
      {QStringLiteral("noteRole"), text(ServerRowLook::agentNoteRole(server.state))},
      {QStringLiteral("noTools"), noTools},
      {QStringLiteral("countsText"), noTools ? QStringLiteral("No tools") : text(item.counts.words)},
      {QStringLiteral("countsHelp"),
       text(ServerRowLook::countsHelp(noTools, item.counts.help, std::nullopt))},
      {QStringLiteral("countsTip"), text(ServerRowLook::countsHelp(noTools, item.counts.tip, std::nullopt))},
      {QStringLiteral("isPinned"), item.isPinned},
      {QStringLiteral("isSelected"), item.isSelected},
      {QStringLiteral("isChecking"), item.isChecking},
      {QStringLiteral("hasMenu"), item.group.has_value()},
      {QStringLiteral("menu"), item.group ? menu(*item.group, item.isPinned) : QVariantList()}};
}

// The connector's state picks both the mark and the phrase that ends the help's first sentence.
QVariantMap connectorRow(const ConnectorItem& item) {
  const ClaudeConnector& connector = item.connector;
  QString markState;
  QString phrase;
  switch (connector.state) {
  case ClaudeConnector::State::connected:
    // A connector that works but is switched off in at least one project is marked "off", not
    // "healthy", and its phrase says so.
    markState = connector.offProjects.empty() ? QStringLiteral("healthy") : QStringLiteral("off");
    phrase = connector.offProjects.empty() ? QStringLiteral("connected")
                                           : QStringLiteral("connected, and switched off in a project");
    break;
  case ClaudeConnector::State::failing:
    markState = QStringLiteral("broken");
    phrase = QStringLiteral("it could not connect");
    break;
  case ClaudeConnector::State::needsSignIn:
    markState = QStringLiteral("degraded");
    phrase = QStringLiteral("it needs a sign-in");
    break;
  case ClaudeConnector::State::unknown:
    markState = QStringLiteral("unknown");
    phrase = QStringLiteral("nothing torvik can read");
    break;
  }
  QString trailing;
  bool trailingIsWord = false;
  // A word about the connector goes before its number of calls, as the row has one place for both.
  // With neither, the place stays empty.
  if (const auto word = connector.word()) {
    trailing = text(*word);
    trailingIsWord = true;
  } else if (const auto calls = ClaudeConnectors::callsWord(item.calls)) {
    trailing = text(*calls);
  }
  // The help has one to three lines: the state, the projects where it is switched off, and the
  // calls. A connector waiting for a sign-in ends its first line with "Claude Code says: it needs
  // a sign-in."
  QStringList help{line(connector.name) + QStringLiteral(", a ") + text(ClaudeConnectors::kWebServiceName) +
                   QStringLiteral(" connector. Claude Code says: ") + phrase + QLatin1Char('.')};
  if (!connector.offProjects.empty()) {
    QStringList projects;
    for (const auto& project : connector.offProjects) {
      projects.append(line(project));
    }
    help.append(QStringLiteral("Switched off in: ") + projects.join(QStringLiteral(", ")));
  }
  // No count means no line, while a count of 0 is told: "No calls from Claude Code in 7 days." The
  // line is added even when a word has taken the calls' place in the row.
  if (item.calls) {
    const QString calls = *item.calls < 1 ? QStringLiteral("No calls from Claude Code ")
                                          : text(ClaudeConnectors::callsWord(item.calls).value_or("")) +
                                                QStringLiteral(" from Claude Code ");
    help.append(calls + windowPhrase(item.window) + QLatin1Char('.'));
  }
  // "trailingBad" needs both a word and a failing state, so a number of calls is never flagged as
  // bad.
  return {
      {QStringLiteral("key"), text(connector.name)},
      {QStringLiteral("name"), line(connector.name)},
      {QStringLiteral("host"), text(connector.host)},
      {QStringLiteral("markState"), markState},
      {QStringLiteral("phrase"), phrase},
      {QStringLiteral("trailing"), trailing},
      {QStringLiteral("trailingIsWord"), trailingIsWord},
      {QStringLiteral("trailingBad"), trailingIsWord && connector.state == ClaudeConnector::State::failing},
      {QStringLiteral("help"), help.join(QLatin1Char('\n'))}};
}

// Keyed by the service's id rather than its name. The listed server names are joined into one
// string, so the view gets a text and not a list.
QVariantMap managedOnlineRow(const ManagedOnlineItem& item) {
  QStringList names;
  for (const auto& name : item.names) {
    names.append(line(name));
  }
  return {
      {QStringLiteral("key"), text(item.id)},
      {QStringLiteral("name"), line(item.name)},
      {QStringLiteral("names"), names.join(QStringLiteral(", "))},
      {QStringLiteral("help"), text(item.help)},
      {QStringLiteral("spoken"), line(item.name) + QStringLiteral(", managed online. ") + text(item.help)}};
}

} // namespace torvik::PanelRowMaps
