#include "core/l10n.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tc {
namespace {

// Every key the engine looks up, with its number of (text) arguments.
const std::map<QString, int>& expectedKeys()
{
    static const std::map<QString, int> keys = [] {
        std::map<QString, int> k;
        for (const char* c : {"video", "photo", "threeD", "audio", "dev", "games", "productivity"})
            k[QStringLiteral("compat.cat.") + c] = 0;
        for (const char* b : {"none", "ram", "gpu", "vram", "disk", "macOS", "arch", "unknown"})
            k[QStringLiteral("compat.bottleneck.") + b] = 0;
        const std::pair<const char*, int> rest[] = {
            {"compat.category.aiModel", 0},
            {"compat.llm.head.green", 0},
            {"compat.llm.head.yellow", 0},
            {"compat.llm.head.red", 0},
            {"compat.llm.obs", 7},
            {"compat.llm.interp.nofit", 0},
            {"compat.llm.interp.tight", 0},
            {"compat.llm.interp.speed", 1},
            {"compat.llm.lever.reduceContext", 0},
            {"compat.llm.lever.freeMemory", 0},
            {"compat.llm.lever.smallerQuant", 1},
            {"compat.llm.lever.maxParams", 1},
            {"compat.llm.lever.raiseContext", 0},
            {"compat.req.memory", 0},
            {"compat.req.needs", 1},
            {"compat.req.usable", 1},
            {"compat.req.min", 1},
            {"compat.req.rec", 1},
            {"compat.req.macOS", 0},
            {"compat.req.gpu", 0},
            {"compat.req.strongGPU", 0},
            {"compat.req.gpuCores", 1},
            {"compat.req.vram", 0},
            {"compat.req.memoryUnknown", 0},
            {"compat.req.shared", 1},
            {"compat.req.disk", 0},
            {"compat.req.free", 1},
            {"compat.app.arch.redNeedsAS", 0},
            {"compat.app.arch.red", 0},
            {"compat.app.macOS.red", 2},
            {"compat.app.ram.red", 2},
            {"compat.app.ram.yellow", 2},
            {"compat.app.disk.red", 2},
            {"compat.app.gpu.yellow", 0},
            {"compat.app.prores.yellow", 0},
            {"compat.app.green", 0},
            {"compat.app.head.green", 0},
            {"compat.app.head.yellow", 0},
            {"compat.app.head.red", 0},
            {"compat.app.obs", 4},
            {"compat.app.lever.lighter", 0},
            {"compat.app.lever.updateMacOS", 0},
            {"compat.app.lever.freeRAM", 0},
            {"compat.app.lever.freeDisk", 0},
            {"compat.app.lever.proxies", 0},
            {"compat.app.lever.lowerSettings", 0},
            {"compat.unknown.head", 0},
            {"compat.unknown.obs", 2},
            {"compat.unknown.interp", 0},
            {"compat.unknown.lever.api", 0},
            {"compat.app.platform.red", 2},
            {"compat.app.lever.platform", 0},
        };
        for (const auto& [key, n] : rest) k[QString::fromLatin1(key)] = n;
        // The catalogue's notes and expected performance.
        for (const char* key : {"compat.catalog.davinciResolve.notes",   "compat.catalog.davinciResolve.expected",
                                "compat.catalog.premierePro.notes",      "compat.catalog.afterEffects.notes",
                                "compat.catalog.afterEffects.expected",  "compat.catalog.finalCutPro.notes",
                                "compat.catalog.handBrake.notes",        "compat.catalog.photoshop.notes",
                                "compat.catalog.lightroomClassic.notes", "compat.catalog.blender.notes",
                                "compat.catalog.houdini.notes",          "compat.catalog.zbrush.notes",
                                "compat.catalog.logicPro.notes",         "compat.catalog.xcode.notes",
                                "compat.catalog.dockerDesktop.notes",    "compat.catalog.androidStudio.notes",
                                "compat.catalog.baldursGate3.notes",     "compat.catalog.baldursGate3.expected",
                                "compat.catalog.cyberpunk2077.notes",    "compat.catalog.cyberpunk2077.expected",
                                "compat.catalog.minecraft.expected"})
            k[QString::fromLatin1(key)] = 0;
        return k;
    }();
    return keys;
}

TEST(CompatStrings, EveryKeyHasAnEnglishTextTakingItsTextArguments)
{
    QFile file(QStringLiteral(TC_SOURCE_DIR "/core/l10n/en.lproj/compatibility.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
    std::set<QString> inTable;
    for (auto it = table.begin(); it != table.end(); ++it) inTable.insert(it.key());
    std::set<QString> expected;
    for (const auto& [key, count] : expectedKeys()) {
        expected.insert(key);
        ASSERT_TRUE(table.contains(key)) << key.toStdString();
        const auto specs = L10n::parseSpecifiers(table.value(key).toString());
        ASSERT_TRUE(specs) << key.toStdString();
        EXPECT_EQ(int(specs->size()), count) << key.toStdString();
        for (const auto& spec : *specs) EXPECT_EQ(spec.kind, L10n::SpecKind::object) << key.toStdString();
    }
    EXPECT_EQ(inTable, expected);
}

TEST(CompatStrings, EveryKeyTheSourcesNameIsListed)
{
    const QDir sources(QStringLiteral(TC_SOURCE_DIR "/compatibility"));
    static const QRegularExpression literal(QStringLiteral("\"(compat\\.[A-Za-z0-9_.]+)\""));
    int seen = 0;
    for (const QString& name : sources.entryList({"*.cpp"}, QDir::Files)) {
        QFile f(sources.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto it = literal.globalMatch(text); it.hasNext();) {
            const QString key = it.next().captured(1);
            if (key.endsWith('.') || key == "compat.wiredMemoryFactor" || key == "compat.allowHuggingFace") continue;
            ++seen;
            EXPECT_TRUE(expectedKeys().count(key)) << key.toStdString() << " in " << name.toStdString();
        }
    }
    EXPECT_GT(seen, 40);
}

}  // namespace
}  // namespace tc
