/*
 * Checks the look of the interface: the spin angle, the choice between light and dark, the theme
 * colors, and the pictures IconProvider draws. The first tests compare plain function results,
 * while the icon tests request an image by its id and judge its pixels. The badge test walks
 * AgentBadge's tables and the known agents, so a new entry there is covered without a change here.
 * Files for the provider are written under a temporary home.
 */
#include "discovery/AgentRegistry.h"
#include "model/AgentBadge.h"
#include "support/TempHome.h"
#include "ui/base/AppTheme.h"
#include "ui/base/DesktopColorScheme.h"
#include "ui/base/IconProvider.h"
#include "ui/base/Icons.h"
#include "ui/base/SpinClock.h"
#include "ui/base/ThemeColors.h"

#include <QPalette>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

namespace torvik::appearance_and_icons_test {
namespace {

TEST(SpinClock, AngleFollowsTheClockAndWrapsEachTurn) {
  struct Case {
    double seconds;
    double period;
    double angle;
  };
  // The angle is the started part of a turn times 360: 1.375 s at 1.1 s a turn is 1.25 turns, so
  // 90. A full turn must come back as 0, since EXPECT_NEAR does not treat 360 as equal to it. Near
  // 1e9 s a double still has steps of about 1e-7 s, fine enough for the tolerance.
  const Case cases[] = {
      {0, 0.9, 0}, {0.45, 0.9, 180}, {0.9, 0.9, 0}, {1.1 + 0.275, 1.1, 90}, {1e9 + 0.25, 1, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_NEAR(SpinClock::angleAt(c.seconds, c.period), c.angle, 1e-3);
  }
  SpinClock clock;
  // A fixed source makes the reading repeatable: 10.5 s at one second a turn ends on half a turn.
  clock.setSource([] { return 10.5; });
  EXPECT_NEAR(clock.angle(1.0), 180, 1e-9);
}

TEST(DesktopColorScheme, ThePortalDecidesElseThePalettesLightness) {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(30, 30, 30));
  QPalette light;
  light.setColor(QPalette::Window, QColor(240, 240, 240));
  struct Case {
    const char* name;
    std::optional<uint> portal;
    // A reference, so the palettes must outlive the table; both are locals declared before it.
    const QPalette& palette;
    ColorScheme scheme;
  };
  // In the first two rows the palette contradicts the portal, so only the portal can give the
  // expected scheme. The remaining rows expect what the palette's window color says.
  const Case cases[] = {
      {"portal dark over a light palette", 1u, light, ColorScheme::Dark},
      {"portal light over a dark palette", 2u, dark, ColorScheme::Light},
      {"no preference: the palette", 0u, dark, ColorScheme::Dark},
      {"no portal: the palette", std::nullopt, light, ColorScheme::Light},
      {"an unknown portal value: the palette", 7u, dark, ColorScheme::Dark},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DesktopColorScheme::decide(c.portal, c.palette), c.scheme);
  }
}

TEST(AppTheme, ThemesResolveToTheirSchemeAndPalette) {
  // Names match exactly, case included, so "Dark" falls back to system just as the unknown "sepia"
  // does.
  EXPECT_EQ(appThemeOrSystem("sepia"), AppTheme::system);
  EXPECT_EQ(appThemeOrSystem("Dark"), AppTheme::system);
  EXPECT_EQ(appThemeOrSystem("glass"), AppTheme::glass);
  // The dark and light themes override the desktop's scheme, while system and glass follow it.
  EXPECT_EQ(resolvedScheme(AppTheme::dark, ColorScheme::Light), ColorScheme::Dark);
  EXPECT_EQ(resolvedScheme(AppTheme::light, ColorScheme::Dark), ColorScheme::Light);
  EXPECT_EQ(resolvedScheme(AppTheme::system, ColorScheme::Dark), ColorScheme::Dark);
  EXPECT_EQ(resolvedScheme(AppTheme::glass, ColorScheme::Light), ColorScheme::Light);
  const ThemeColors light = ThemeColors::resolve(ColorScheme::Light, false);
  const ThemeColors dark = ThemeColors::resolve(ColorScheme::Dark, false);
  EXPECT_FALSE(light.isDark);
  EXPECT_TRUE(dark.isDark);
  EXPECT_NE(light.textPrimary, dark.textPrimary);
  EXPECT_EQ(resolvedColors(AppTheme::light, ColorScheme::Dark), light);
  // The glass variant changes fills only; the texts read the same.
  const ThemeColors glass = resolvedColors(AppTheme::glass, ColorScheme::Dark);
  EXPECT_EQ(glass.textPrimary, dark.textPrimary);
  EXPECT_EQ(glass.statusBroken, dark.statusBroken);
  // Without this check, the equal texts above would also pass if glass resolved to the plain dark
  // colors.
  EXPECT_NE(glass, dark);
  EXPECT_EQ(resolvedColors(AppTheme::system, ColorScheme::Dark), dark);
}

// Counts pixels with any alpha above 0, faint edges included, so it tells how much is drawn and
// not how much is solid.
int opaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      count += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    }
  }
  return count;
}

TEST(IconProvider, DrawsAtTheExactSizeInTheTintWithItsCut) {
  IconProvider provider;
  QSize size;
  // In the id, "%23" is an encoded "#". The color puts alpha first, so ffff0000 is opaque red.
  const QImage symbol =
      provider.requestImage(QStringLiteral("symbol/arrow.clockwise?tint=%23ffff0000"), &size, QSize(36, 36));
  EXPECT_EQ(size, QSize(36, 36));
  ASSERT_GT(opaquePixels(symbol), 20);
  for (int y = 0; y < symbol.height(); ++y) {
    for (int x = 0; x < symbol.width(); ++x) {
      const QRgb pixel = symbol.pixel(x, y);
      // Only fully opaque pixels are compared, because the color of a partly transparent edge
      // pixel can be off by rounding.
      if (qAlpha(pixel) == 255) {
        EXPECT_EQ(qRed(pixel), 255);
        EXPECT_EQ(qGreen(pixel), 0);
      }
    }
  }
  // A cut empties the hole under a badge: the logo's bottom-right corner.
  const QImage whole =
      provider.requestImage(QStringLiteral("asset/server-github?tint=%23ff000000"), &size, QSize(40, 40));
  const QImage cut = provider.requestImage(
      QStringLiteral("asset/server-github?tint=%23ff000000&cut=0.9,0.9,0.3"), &size, QSize(40, 40));
  EXPECT_GT(qAlpha(whole.pixel(33, 33)), 0);
  // The cut is given in fractions of the side: 0.9 of 40 is 36, so this pixel lies at its center.
  EXPECT_EQ(qAlpha(cut.pixel(36, 36)), 0);
  // A logo could be empty at that one pixel anyway; fewer drawn pixels prove that the cut took
  // something away.
  EXPECT_LT(opaquePixels(cut), opaquePixels(whole));
  // Only a width asked for: a square.
  provider.requestImage(QStringLiteral("symbol/pin"), &size, QSize(24, 0));
  EXPECT_EQ(size, QSize(24, 24));
}

TEST(AgentBadge, EveryLogoNameHasAPictureThatDrawsOrAMonogramOfItsOwn) {
  // The names no icon set has a logo for: their agents are told apart by their monograms.
  const std::set<std::string> drawnAsMonogram = {"agent-yul"};
  // Several labels and aliases can share a logo, and the set draws each logo once.
  std::set<std::string> logoNames;
  for (const auto* table : {&AgentBadge::logoNames(), &AgentBadge::logoAliases()}) {
    for (const auto& [key, logo] : *table) {
      logoNames.insert(logo);
    }
  }
  IconProvider provider;
  for (const std::string& logo : logoNames) {
    SCOPED_TRACE(logo);
    const bool picture = Icons::hasAsset(QString::fromStdString(logo));
    // Works both ways: a logo without a picture fails, and so does a name still listed as a
    // monogram after it has gained a picture.
    EXPECT_EQ(picture, !drawnAsMonogram.contains(logo));
    if (picture) {
      QSize size;
      const QImage image =
          provider.requestImage(QStringLiteral("asset/%1?tint=%23ff000000").arg(QString::fromStdString(logo)),
                                &size, QSize(28, 28));
      EXPECT_EQ(size, QSize(28, 28));
      // 28 * 28 / 10 is 78 in whole numbers, so more than 78 of the 784 pixels must be drawn.
      EXPECT_GT(opaquePixels(image), 28 * 28 / 10) << "the picture draws at the badge's size";
    }
  }

  // Every agent drawn as letters reads differently from every other one; labels of one agent
  // (one logo name) may share theirs.
  test::TempHome home;
  // Labels come from both tables and the registry, so an agent known to just one of them is still
  // compared with the others.
  std::set<std::string> labels;
  for (const auto* table : {&AgentBadge::logoNames(), &AgentBadge::monograms()}) {
    for (const auto& [label, value] : *table) {
      labels.insert(label);
    }
  }
  for (const KnownAgent& agent : AgentRegistry::known(home.paths())) {
    labels.insert(agent.label);
  }
  std::map<QString, std::string> agentOfMonogram;
  for (const std::string& label : labels) {
    SCOPED_TRACE(label);
    const AgentBadgeInfo badge = Icons::agentBadge(QString::fromStdString(label));
    if (badge.hasLogo) {
      continue;
    }
    EXPECT_EQ(badge.monogram.size(), 2) << "two letters tell more apart than one";
    // A logo name identifies the agent even when no picture exists for it, which lets its labels
    // share a monogram. A label without one counts as an agent of its own.
    const std::string agent = badge.logoName.isEmpty() ? label : badge.logoName.toStdString();
    // emplace keeps the first agent stored under a monogram and hands it back, so a repeat passes
    // only when it belongs to that same agent.
    const auto [seen, added] = agentOfMonogram.emplace(badge.monogram, agent);
    EXPECT_TRUE(added || seen->second == agent)
        << badge.monogram.toStdString() << " is also " << seen->second << "'s monogram";
  }
  // Shows that the loop really compared monograms: if every label had a logo, it would skip them
  // all and pass.
  EXPECT_TRUE(agentOfMonogram.contains(QStringLiteral("Yu")));
}

TEST(IconProvider, UnknownNamesDrawNothingAndUnusableFilesTheGlyph) {
  test::TempHome home;
  IconProvider provider;
  QSize size;
  EXPECT_EQ(
      opaquePixels(provider.requestImage(QStringLiteral("symbol/no.such.symbol"), &size, QSize(20, 20))), 0);
  EXPECT_EQ(size, QSize(20, 20));
  // The reference for the cases below. It must not be blank, or a file that draws nothing would
  // count as a correct fallback.
  const QImage glyph = provider.requestImage(QStringLiteral("fallback"), &size, QSize(20, 20));
  EXPECT_GT(opaquePixels(glyph), 0);

  // Percent-encoding also covers the slashes, so the whole path travels as one segment after
  // "file/".
  const auto encoded = [](const std::filesystem::path& path) {
    return QStringLiteral("file/") +
           QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(path.string())));
  };
  struct Case {
    const char* name;
    std::filesystem::path path;
  };
  const std::filesystem::path folder = home.path() / ".local/share/torvik/ServerIcons";
  // A directory with a picture's name: the path exists, yet there is no file content to read.
  std::filesystem::create_directories(folder / "folder.svg");
  {
    // The block closes the stream, so all 3 MiB are on disk before the provider looks at the file.
    std::ofstream big(folder / "big.png", std::ios::binary);
    big << std::string(3 * 1024 * 1024, 'x');
  }
  const Case cases[] = {
      {"missing", folder / "missing.svg"},
      {"a folder", folder / "folder.svg"},
      {"larger than the limit", folder / "big.png"},
      {"not an image", home.write(".local/share/torvik/ServerIcons/notes.svg", "hello")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = provider.requestImage(encoded(c.path), &size, QSize(20, 20));
    EXPECT_EQ(image, glyph);
  }
  // A real picture is drawn from the file.
  const auto svg = home.write(".local/share/torvik/ServerIcons/own.svg",
                              "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 10 10'>"
                              "<rect width='10' height='10' fill='#00ff00'/></svg>");
  // The green square fills the view box, so the center pixel is pure green wherever the edges
  // fall.
  const QImage own = provider.requestImage(encoded(svg), &size, QSize(20, 20));
  EXPECT_EQ(qGreen(own.pixel(10, 10)), 255);
}

} // namespace
} // namespace torvik::appearance_and_icons_test
