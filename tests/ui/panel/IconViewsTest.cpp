/*
 * Renders server icons and agent badges from QML text put together in C++, then reads the live
 * items back to check their geometry, text, colour and image source. A test hands its QML to a
 * ViewHarness, whose frame supplies the theme the snippets bind to, and finds items by object
 * name. Names such as icon3 or b3 carry an index, so the order in which the QML is built has to
 * match the vector or table the checks walk through.
 */
#include "model/DemoData.h"
#include "model/ServerIcons.h"
#include "support/TempHome.h"
#include "support/ViewHarness.h"
#include "ui/base/ThemeColors.h"
#include "ui/panel/PanelRowMaps.h"

#include <QQmlContext>
#include <QQmlProperty>
#include <gtest/gtest.h>

namespace torvik::test::icon_views_test {
namespace {

QString stateName(HealthState state) {
  return QString::fromLatin1(rawValue(state).data(), rawValue(state).size());
}

/// A row of server icons, 18 points each, 30 points apart, as the server rows draw them.
QString iconRow(const std::vector<std::tuple<ServerIcon, QString, bool>>& icons) {
  QString qml;
  int i = 0;
  for (const auto& [icon, badge, checking] : icons) {
    // The single arg calls fill the lowest marker left, so %1 and %2 go first. The last call fills
    // %3 to %6 in one pass, so a percent sign inside a name is not taken for a marker. Item 2 gets
    // x = 10 + 30 * 2 = 70.
    qml += QStringLiteral(
               "ServerIconView { objectName: \"icon%1\"; x: %2; y: 9; theme: frame.theme; iconKind: \"%3\";"
               " iconName: \"%4\"; badge: \"%5\"; checking: %6 }\n")
               .arg(i)
               .arg(10 + 30 * i)
               .arg(PanelRowMaps::iconKind(icon.kind), QString::fromStdString(icon.name), badge,
                    checking ? QStringLiteral("true") : QStringLiteral("false"));
    ++i;
  }
  return qml;
}

TEST(ServerIconView, DemoServersShowTheirIconsAndBadges) {
  ServerIcons icons;
  std::vector<std::tuple<ServerIcon, QString, bool>> row;
  std::vector<std::string> seen;
  // Configs may share a name; the first one found stands for the rest. seen and row grow in step,
  // so seen[i] names row[i] in the traces below.
  for (const ServerConfig& config : DemoData::configs()) {
    if (std::find(seen.begin(), seen.end(), config.name) != seen.end()) {
      continue;
    }
    seen.push_back(config.name);
    // The icon lookup gets the command and its arguments as one space-separated string. The
    // dereference requires that the first demo config of each name has a command.
    std::string target = *config.command;
    for (const auto& arg : config.args) {
      target += " " + arg;
    }
    const HealthState state = config.turnedOff ? HealthState::off : DemoData::probeResult(config.id).state;
    // Healthy servers carry no badge; the last one shows a check in progress.
    row.emplace_back(icons.icon(config.name, {target}),
                     state == HealthState::healthy ? QString() : stateName(state), config.name == "sqlite");
  }
  // Stops on a different count, since the frame width and the fixed names icon0 and icon2 below
  // rely on it. With 16 icons the frame is 10 + 30 * 16 = 490 wide, and the last icon spans 460 to
  // 478.
  ASSERT_EQ(row.size(), 16u);
  for (const ColorScheme scheme : kSchemes) {
    ViewHarness view(iconRow(row), QSize(10 + 30 * 16, 36), scheme);
    for (std::size_t i = 0; i < row.size(); ++i) {
      SCOPED_TRACE(seen[i]);
      QQuickItem* icon = view.item(QStringLiteral("icon%1").arg(i));
      EXPECT_EQ(icon->width(), 18);
      QQuickItem* badge = icon->findChild<QQuickItem*>(QStringLiteral("badge"));
      const bool marked = !std::get<1>(row[i]).isEmpty() || std::get<2>(row[i]);
      EXPECT_EQ(badge->isVisible(), marked);
      if (marked) {
        // The mark's centre is 1 point left of and 2 points above the bottom-trailing corner.
        const QRectF mark = rectIn(badge, icon);
        EXPECT_EQ(mark.center(), QPointF(17, 16));
      }
    }
    // github is a logo, filesystem a symbol; figma carries the broken diamond.
    EXPECT_EQ(view.item(QStringLiteral("icon0"))->property("iconName").toString(),
              QStringLiteral("server-github"));
    EXPECT_EQ(view.item(QStringLiteral("icon2"))->property("iconKind").toString(), QStringLiteral("symbol"));
    view.saveShot(QStringLiteral("server-icons-demo"));
  }
}

TEST(ServerIconView, GlyphSizesAndTheCutOut) {
  struct Case {
    const char* kind;
    const char* name;
    // Glyph size as a share of the 18-point icon: 0.84 gives 15.12 points, 0.864 gives 15.552 and
    // 1.0 the full 18.
    qreal box;
  };
  for (const Case& c :
       {Case{"asset", "server-github", 0.84}, Case{"symbol", "folder", 0.864}, Case{"fallback", "", 1.0}}) {
    SCOPED_TRACE(c.kind);
    ViewHarness view(
        QStringLiteral("ServerIconView { x: 4; y: 4; theme: frame.theme; iconKind: \"%1\"; iconName: "
                       "\"%2\"; badge: \"broken\" }")
            .arg(QString::fromLatin1(c.kind), QString::fromLatin1(c.name)),
        QSize(30, 30));
    EXPECT_NEAR(view.subject()->property("box").toReal() * 18, c.box * 18, 1e-9);
    const QString source = view.item(QStringLiteral("glyph"))->property("source").toUrl().toString();
    EXPECT_TRUE(source.contains(QStringLiteral("cut="))) << source.toStdString();
  }
  // Without a badge or a check, the glyph is whole.
  ViewHarness whole(
      QStringLiteral("ServerIconView { theme: frame.theme; iconKind: \"asset\"; iconName: \"server-git\" }"),
      QSize(18, 18));
  EXPECT_FALSE(whole.item(QStringLiteral("glyph"))
                   ->property("source")
                   .toUrl()
                   .toString()
                   .contains(QStringLiteral("cut=")));
  EXPECT_FALSE(whole.item(QStringLiteral("badge"))->isVisible());
}

TEST(ServerIconView, LogosTheApplicationLacksAndUserFiles) {
  TempHome home;
  // 3 * 1024 * 1024 = 3,145,728 bytes of the letter x: a .png name with no PNG data behind it.
  const auto big = home.write("ServerIcons/big.png", std::string(3 * 1024 * 1024, 'x'));
  const auto fine =
      home.write("ServerIcons/fine.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                                         "<rect width='10' height='10' fill='#ff0000'/></svg>");
  ViewHarness view(QStringLiteral("ServerIconView { objectName: \"monday\"; x: 6; y: 9; theme: frame.theme;"
                                  " iconKind: \"asset\"; iconName: \"server-monday\" }\n"
                                  "ServerIconView { objectName: \"big\"; x: 36; y: 9; theme: frame.theme;"
                                  " iconKind: \"file\"; iconName: \"%1\" }\n"
                                  "ServerIconView { objectName: \"fine\"; x: 66; y: 9; theme: frame.theme;"
                                  " iconKind: \"file\"; iconName: \"%2\"; badge: \"healthy\" }\n")
                       .arg(QString::fromStdString(big.string()), QString::fromStdString(fine.string())),
                   QSize(92, 36));
  auto* monogram = view.item(QStringLiteral("monday"))->findChild<QQuickItem*>(QStringLiteral("monogram"));
  EXPECT_TRUE(monogram->isVisible());
  EXPECT_EQ(monogram->property("text").toString(), QStringLiteral("Mo"));
  // The red square is drawn as a silhouette in the secondary text colour.
  const QImage shot = view.grab();
  const qreal dpr = view.window().effectiveDevicePixelRatio();
  // Points times the device pixel ratio give image pixels: the sample at (72, 15) becomes (144,
  // 30) at a ratio of 2. Six points in from the icon's top left lies well away from the
  // bottom-trailing corner, where a mark sits.
  const QColor centre = shot.pixelColor(QPointF((66 + 6) * dpr, (9 + 6) * dpr).toPoint());
  // Untinted #ff0000 would give a difference of 255, while a near-grey text colour keeps red and
  // blue close together.
  EXPECT_LT(std::abs(centre.red() - centre.blue()), 12) << "not tinted: " << centre.name().toStdString();
  view.saveShot(QStringLiteral("server-icons-edges"));
}

TEST(AgentBadgeView, LogosWhereTheApplicationHasThemElseMonograms) {
  struct Case {
    const char* label;
    bool logo;
    const char* monogram;
    const char* display;
  };
  // The label is not always the spoken name: Code is spoken as Claude Code, and what follows the
  // dot in the Cursor label is dropped. For yul and aider the monogram capitalises the first
  // letter while the spoken name keeps the label as it is.
  const Case cases[] = {
      {"Code", true, "CC", "Claude Code"},
      {"Cursor · ~/work (api)", true, "Cu", "Cursor"},
      {"Grok", true, "Gk", "Grok"},
      {"Goose", true, "Go", "Goose"},
      {"Hermes", true, "He", "Hermes"},
      {"Claude Desktop", true, "CD", "Claude Desktop"},
      {"Codex", true, "Co", "Codex / ChatGPT desktop"},
      {"Continue", false, "Co", "Continue"},
      {"yul", false, "Yu", "yul"},
      {"aider", false, "Ai", "aider"},
  };
  QString qml;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    qml += QStringLiteral("AgentBadgeView { objectName: \"b%1\"; x: %2; y: 8; size: 20; theme: frame.theme; "
                          "label: \"%3\" }\n")
               .arg(i)
               .arg(8 + 28 * i)
               .arg(QString::fromUtf8(cases[i].label));
  }
  for (const ColorScheme scheme : kSchemes) {
    // Ten badges give 8 + 28 * 10 = 288 points. The last one spans 260 to 280, which leaves 8
    // points on the right, as on the left.
    ViewHarness view(qml, QSize(8 + 28 * int(std::size(cases)), 36), scheme);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      SCOPED_TRACE(c.label);
      QQuickItem* badge = view.item(QStringLiteral("b%1").arg(i));
      auto* logo = badge->findChild<QQuickItem*>(QStringLiteral("logo"));
      auto* monogram = badge->findChild<QQuickItem*>(QStringLiteral("monogram"));
      EXPECT_EQ(logo->isVisible(), c.logo);
      EXPECT_EQ(monogram->isVisible(), !c.logo);
      if (c.logo) {
        // 14.4 is 0.72 of the 20-point badge, so a centred logo has 2.8 points free on its left
        // and right.
        EXPECT_DOUBLE_EQ(logo->width(), 14.4);
        EXPECT_EQ(rectIn(logo, badge).center(), QPointF(10, 10));
      } else {
        EXPECT_EQ(monogram->property("text").toString(), QString::fromUtf8(c.monogram));
        EXPECT_EQ(monogram->property("font").value<QFont>().weight(), QFont::DemiBold);
      }
      // Accessible.name is an attached property, which a plain property() call does not find.
      // QQmlProperty needs the item's QML context to resolve the Accessible type.
      EXPECT_EQ(QQmlProperty::read(badge, QStringLiteral("Accessible.name"), qmlContext(badge)).toString(),
                QString::fromUtf8(c.display));
    }
    view.saveShot(QStringLiteral("agent-badges"));
  }
}

} // namespace
} // namespace torvik::test::icon_views_test
