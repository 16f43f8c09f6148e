#include "ui/design/painting.h"
#include "ui/design/style/action_models.h"
#include "ui/design/style/component_styles.h"
#include "ui/design/style/security_models.h"
#include "ui/design/style/symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tc {
namespace {

// Every symbol name the screens and components of the design system and the shell use.
const char* const kUsedNames[] = {
    "app",
    "app.badge.checkmark",
    "app.connected.to.app.below.fill",
    "arrow.down.circle",
    "arrow.down.circle.fill",
    "arrow.down.doc",
    "arrow.down.right",
    "arrow.forward",
    "arrow.right",
    "arrow.triangle.2.circlepath",
    "arrow.up.circle",
    "arrow.up.circle.fill",
    "arrow.up.doc",
    "arrow.up.right",
    "battery.100",
    "battery.100.bolt",
    "battery.25",
    "bolt",
    "bolt.fill",
    "chart.bar",
    "chart.line.flattrend.xyaxis",
    "chart.line.uptrend.xyaxis",
    "checkmark.circle",
    "checkmark.circle.fill",
    "checkmark.seal",
    "checkmark.seal.fill",
    "checkmark.shield.fill",
    "chevron.down",
    "chevron.right",
    "chevron.up",
    "circle.fill",
    "clock",
    "clock.badge.exclamationmark",
    "cpu",
    "cpu.fill",
    "doc",
    "doc.on.doc",
    "exclamationmark.bubble",
    "exclamationmark.circle.fill",
    "exclamationmark.shield.fill",
    "exclamationmark.triangle",
    "exclamationmark.triangle.fill",
    "externaldrive",
    "externaldrive.fill",
    "eye.fill",
    "flame",
    "flame.fill",
    "folder",
    "gauge.with.dots.needle.67percent",
    "gear",
    "gearshape",
    "gearshape.2",
    "globe",
    "hand.raised.fill",
    "info.circle",
    "internaldrive",
    "internaldrive.fill",
    "lightbulb",
    "list.bullet.rectangle",
    "lock.fill",
    "macwindow",
    "memorychip",
    "menubar.arrow.up.rectangle",
    "minus.circle.fill",
    "network",
    "person.crop.circle",
    "point.3.connected.trianglepath.dotted",
    "power",
    "questionmark.circle",
    "questionmark.circle.fill",
    "shield.fill",
    "slider.horizontal.3",
    "sparkles",
    "speedometer",
    "square.grid.2x2",
    "square.grid.2x2.fill",
    "thermometer.medium",
    "trash",
    "trash.slash.fill",
    "wifi.router",
    "xmark",
    "xmark.circle",
    "xmark.circle.fill",
    "xmark.shield.fill",
};

TEST(SymbolTable, EveryUsedNameHasAGlyphInTheInstalledFont)
{
    ASSERT_TRUE(QFile::exists(symbolFontPath())) << "icon font package missing";
    for (const char* name : kUsedNames) {
        const SymbolGlyph* g = symbolFor(QString::fromLatin1(name));
        ASSERT_NE(g, nullptr) << name;
        EXPECT_TRUE(symbolGlyphExists(g->codepoint)) << name;
    }
    EXPECT_EQ(symbolFor(QStringLiteral("no.such.symbol")), nullptr);
}

// The keys of the English string tables: shaped like symbol names ("monitor.quit"), but texts.
QSet<QString> textKeys()
{
    QSet<QString> keys;
    QDirIterator it(QStringLiteral(TC_SOURCE_DIR "/core/l10n/en.lproj"), {"*.json"}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        for (auto key = table.begin(); key != table.end(); ++key) keys.insert(key.key());
    }
    return keys;
}

// The symbol names written in the sources of the design system, the screens and the shell: every string
// literal shaped like a symbol name ("chevron.right", "gear") on a line that speaks of a symbol or an icon, and
// that is not the key of a text.
QMap<QString, QString> symbolNamesInSources()
{
    const QSet<QString> keys = textKeys();
    static const QRegularExpression context(QStringLiteral("symbol|icon"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression literal(QStringLiteral("\"([a-z][a-z0-9]*(?:\\.[a-z0-9]+)*)\""));
    QMap<QString, QString> found;  // name -> first place
    for (const char* folder : {"ui", "app"}) {
        QDirIterator it(QStringLiteral(TC_SOURCE_DIR "/") + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            int lineNo = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++lineNo;
                if (!line.contains(context) || line.contains(QLatin1String("L10n")) ||
                    line.contains(QLatin1String("l10nText")))
                    continue;
                for (auto m = literal.globalMatch(line); m.hasNext();) {
                    const QString name = m.next().captured(1);
                    if (keys.contains(name)) continue;
                    if (!found.contains(name))
                        found.insert(name, path.mid(int(qstrlen(TC_SOURCE_DIR)) + 1) + ':' + QString::number(lineNo));
                }
            }
        }
    }
    return found;
}

TEST(SymbolTable, EveryNameWrittenInTheSourcesHasAGlyph)
{
    const auto names = symbolNamesInSources();
    // The scan must keep finding the names it found when it was written; an empty scan checks nothing.
    ASSERT_GT(names.size(), 20);
    EXPECT_TRUE(names.contains(QStringLiteral("chevron.right")));
    for (auto it = names.begin(); it != names.end(); ++it) {
        const SymbolGlyph* g = symbolFor(it.key());
        EXPECT_NE(g, nullptr) << it.key().toStdString() << " at " << it.value().toStdString();
        if (g) {
            EXPECT_TRUE(symbolGlyphExists(g->codepoint)) << it.key().toStdString();
        }
    }
}

TEST(SymbolTable, CodePointsMatchTheFontsOwnNames)
{
    // The icon package lists each glyph's name and code point; the table must agree with it.
    QFile map(QStringLiteral("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"));
    if (!map.open(QIODevice::ReadOnly)) GTEST_SKIP() << "code point list not installed";
    const QString text = QString::fromUtf8(map.readAll());
    for (const SymbolGlyph& g : symbolTable()) {
        const QRegularExpression re(
            QStringLiteral("\"%1\":\\s*([0-9a-f]+)").arg(QRegularExpression::escape(g.glyphName)));
        const auto m = re.match(text);
        ASSERT_TRUE(m.hasMatch()) << g.glyphName.toStdString();
        EXPECT_EQ(m.captured(1).toUInt(nullptr, 16), uint(g.codepoint)) << g.name.toStdString();
    }
}

TEST(SymbolTable, NamesChosenByTheComponentsAreInTheTable)
{
    const DSColors c;
    QStringList names;
    for (auto l : {DSBannerLevel::normal, DSBannerLevel::monitoring, DSBannerLevel::attention})
        names << bannerStyle(l, false, ColorScheme::light).symbol;
    for (auto t : {DSSafetyTier::safe, DSSafetyTier::review, DSSafetyTier::dangerous})
        names << safetyTierInfo(t, c).symbol;
    for (auto k : {DSQuickWinCategory::storage, DSQuickWinCategory::memory, DSQuickWinCategory::performance,
                   DSQuickWinCategory::startup, DSQuickWinCategory::cleanup})
        names << quickWinCategoryInfo(k, c).symbol << quickWinCategoryInfo(k, c).impactSymbol;
    for (auto s : {DSReceiptStatus::success, DSReceiptStatus::partialSuccess, DSReceiptStatus::failed,
                   DSReceiptStatus::cancelled})
        names << receiptStatusInfo(s, c).symbol;
    for (auto t : {DSAffectedItemType::file, DSAffectedItemType::folder, DSAffectedItemType::cache,
                   DSAffectedItemType::app, DSAffectedItemType::process})
        names << affectedItemSymbol(t);
    for (auto o : {DSSecurityOverall::protectedStatus, DSSecurityOverall::attention, DSSecurityOverall::atRisk,
                   DSSecurityOverall::unknown})
        names << securityHeaderStyle(o, c).symbol;
    for (auto b : {BaselineIndicator::unknown, BaselineIndicator::normal, BaselineIndicator::elevated,
                   BaselineIndicator::high, BaselineIndicator::low})
        names << baselineBadgeContent(b, c).symbol;
    for (auto d : {TrendDirection::up, TrendDirection::down, TrendDirection::neutral})
        names << trendBadgeContent(Trend{d, QString()}, c).symbol;
    for (const QString& n : names) EXPECT_NE(symbolFor(n), nullptr) << n.toStdString();
}

// What flips in a right-to-left layout: a symbol whose glyph points one way along the line, whatever its name says.
// One pointing both ways is its own mirror image, and flipping code's "</>" would turn its slash into a backslash.
TEST(SymbolTable, OnlySymbolsPointingOneWayAlongTheLineFlip)
{
    const std::pair<const char*, bool> cases[] = {
        {"chevron.right", true},
        {"chevron.left", true},
        {"arrow.forward", true},
        {"arrow.up.right.square", true},
        {"arrow.turn.down.right", true},
        {"arrow.right.circle.fill", true},
        {"chart.line.flattrend.xyaxis", true},
        {"chart.line.uptrend.xyaxis", true},
        {"paperplane.fill", true},
        {"chevron.left.unknown", true},
        {"chevron.down", false},
        {"arrow.clockwise", false},
        {"circle.lefthalf.filled", false},
        {"chevron.left.forwardslash.chevron.right", false},
        {"antenna.radiowaves.left.and.right", false},
        {"globe.badge.chevron.backward", false},
    };
    for (const auto& [name, flips] : cases) EXPECT_EQ(symbolPointsAlongLine(QLatin1String(name)), flips) << name;
}

TEST(SymbolTable, UnknownNameDrawsAPlaceholderWithoutFailing)
{
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        drawSymbol(p, QStringLiteral("no.such.symbol"), QRectF(0, 0, 40, 40), 24, Qt::red);
        drawSymbol(p, QStringLiteral("no.such.symbol"), QRectF(0, 0, 40, 40), 24, Qt::red);  // logged once
    }
    int painted = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) painted += qAlpha(img.pixel(x, y)) > 0;
    EXPECT_GT(painted, 20);
}

TEST(SymbolTable, KnownGlyphIsTintedWithTheColour)
{
    QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        drawSymbol(p, QStringLiteral("circle.fill"), QRectF(0, 0, 40, 40), 24, QColor(0, 200, 0));
    }
    const QColor centre = img.pixelColor(20, 20);
    EXPECT_EQ(centre.alpha(), 255);
    EXPECT_EQ(centre.green(), 200);
    EXPECT_EQ(centre.red(), 0);
}

}  // namespace
}  // namespace tc
