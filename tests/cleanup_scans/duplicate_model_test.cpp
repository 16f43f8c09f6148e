#include "cleanup/duplicates/duplicate_model.h"
#include "core/json_coding.h"
#include "platform/paths.h"
#include "storage/tool_environment.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unordered_set>

namespace tc {
namespace {

DuplicateFile file(const QString& path, qint64 size, std::optional<QDateTime> date = {},
                   DuplicateFileType type = DuplicateFileType::regular)
{
    DuplicateFile f;
    f.id = path;
    f.path = path;
    f.name = path.section('/', -1);
    f.sizeBytes = size;
    f.modifiedDate = date;
    f.signature = {size, QString(64, 'a'), QString(64, 'b')};
    f.fileType = type;
    return f;
}

QDateTime at(int day) { return QDateTime(QDate(2025, 1, day), QTime(12, 0), Qt::UTC); }

TEST(DuplicateModel, SavingsAndKeepRules)
{
    DuplicateGroup g;
    EXPECT_EQ(g.potentialSavings(), 0);
    EXPECT_FALSE(g.suggestedKeep().has_value());
    EXPECT_TRUE(g.removalCandidates().empty());
    g.files = {file("/a/x", 1000000)};
    EXPECT_EQ(g.potentialSavings(), 0);
    g.files = {file("/a/x", 1000000), file("/b/x", 1000000), file("/c/x", 1000000)};
    EXPECT_EQ(g.potentialSavings(), 2000000);

    // The user's own folders first, then Downloads, then any other place: at or below the folders themselves, never
    // a folder that only bears the name (an album unpacked in Downloads, a stick's Music).
    const KeepPlaces standard = KeepPlaces::standard("/h");
    const struct {
        const char* path;
        int priority;
    } priorities[] = {
        {"/h/Documents/a", 0},         {"/h/Desktop/a", 0},           {"/h/Pictures/a", 0},
        {"/h/Music/a", 0},             {"/h/Videos/a", 0},            {"/h/Downloads/a", 1},
        {"/h/Other/a", 2},             {"/h/Downloads/Documents/a", 1}, {"/h/Downloads/Music/song.flac", 1},
        {"/h/Documents", 2},           {"/h/documents/a", 2},         {"/mnt/usb/Music/x", 2},
        {"/h/Music/../Other/a", 2},    {"/other/h/Music/a", 2},       {"/h/Musical/a", 2},
    };
    for (const auto& row : priorities)
        EXPECT_EQ(DuplicateGroup::keepPriority(row.path, standard), row.priority) << row.path;

    // Folders that user-dirs.dirs names count too: "Bilder" is this user's pictures folder, "Ablage" the downloads.
    const KeepPlaces localised = KeepPlaces::withUserDirs(
        [](const QString& key) {
            if (key == "XDG_PICTURES_DIR") return QStringLiteral("/h/Bilder");
            if (key == "XDG_DOWNLOAD_DIR") return QStringLiteral("/h/Ablage");
            return QString();
        },
        "/h");
    EXPECT_EQ(DuplicateGroup::keepPriority("/h/Bilder/a.jpg", localised), 0);
    EXPECT_EQ(DuplicateGroup::keepPriority("/h/Ablage/a.jpg", localised), 1);
    EXPECT_EQ(DuplicateGroup::keepPriority("/h/Bilderbuch/a.jpg", localised), 2);
    EXPECT_EQ(DuplicateGroup::keepPriority("/h/Bilder/a.jpg", standard), 2);
}

// An album unpacked in Downloads has a "Music" folder of its own: it is a download, and the copy in the user's
// Music folder is kept even though the download is newer. The Music folder reached through a link is still it.
TEST(DuplicateModel, TheUsersOwnFolderIsTheFolderItselfNotItsName)
{
    test::TempDir dir;
    const QString home = dir.file("home");
    ASSERT_TRUE(QDir().mkpath(home + "/Music"));
    ASSERT_TRUE(QDir().mkpath(home + "/Downloads/Music"));
    ASSERT_TRUE(QDir().mkpath(home + "/Library"));
    ASSERT_TRUE(QFile::link(home + "/Music", home + "/Library/Tunes"));
    const KeepPlaces keep = KeepPlaces::standard(home);
    const struct {
        QString path;
        int priority;
    } rows[] = {
        {home + "/Music/song.flac", 0},
        {home + "/Downloads/Music/song.flac", 1},
        {home + "/Library/Tunes/song.flac", 0},
        {home + "/Library/song.flac", 2},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DuplicateGroup::keepPriority(row.path, keep), row.priority) << row.path.toStdString();
    DuplicateGroup album;
    album.files = {file(home + "/Downloads/Music/song.flac", 2000, at(9)), file(home + "/Music/song.flac", 2000, at(1))};
    EXPECT_EQ(album.suggestedKeep(keep)->id, home + "/Music/song.flac");
    ASSERT_EQ(album.removalCandidates(keep).size(), 1u);
    EXPECT_EQ(album.removalCandidates(keep)[0].id, home + "/Downloads/Music/song.flac");
}

TEST(DuplicateModel, CopyMarkersInNames)
{
    const struct {
        const char* name;
        bool marked;
    } names[] = {
        {"song (1).flac", true},
        {"song (12).flac", true},
        {"holiday-001 (copy).jpg", true},
        {"holiday (copy 2).jpg", true},
        {"a (another copy).txt", true},
        {"a (3rd copy).txt", true},
        {"report copy.pdf", true},
        {"report copy 2.pdf", true},
        {"report - Copy.pdf", true},
        {"report - Copy (2).pdf", true},
        {"Copy of report.pdf", true},
        {"copy of report.pdf", true},
        {"Copy (2) of report.pdf", true},
        {"notes copy", true},
        {"song.flac", false},
        {"holiday-001.jpg", false},
        {"Live (2019).flac", false},
        {"copy.txt", false},
        {"copyright.txt", false},
        {"photocopy.pdf", false},
        {"Copy of", false},
        {".hidden (1)", true},
        {"track(1).mp3", false},
    };
    for (const auto& row : names) EXPECT_EQ(hasCopyMarker(row.name), row.marked) << row.name;
}

TEST(DuplicateModel, SuggestedKeepAndRemovalCandidates)
{
    const KeepPlaces places = KeepPlaces::standard("/h");
    DuplicateGroup docs;
    docs.files = {file("/h/Downloads/a", 2000, at(5)), file("/h/Documents/a", 2000, at(1))};
    EXPECT_EQ(docs.suggestedKeep(places)->id, "/h/Documents/a");

    // A download never wins over the user's own library, and within a rank the copy loses to the original even
    // when it is newer.
    DuplicateGroup song;
    song.files = {file("/h/Downloads/song (1).flac", 2000, at(9)), file("/h/Music/song.flac", 2000, at(1))};
    EXPECT_EQ(song.suggestedKeep(places)->id, "/h/Music/song.flac");
    DuplicateGroup photo;
    photo.files = {file("/h/Documents/holiday-001 (copy).jpg", 2000, at(9)),
                   file("/h/Pictures/holiday-001.jpg", 2000, at(1))};
    EXPECT_EQ(photo.suggestedKeep(places)->id, "/h/Pictures/holiday-001.jpg");
    ASSERT_EQ(photo.removalCandidates(places).size(), 1u);
    EXPECT_EQ(photo.removalCandidates(places)[0].id, "/h/Documents/holiday-001 (copy).jpg");
    DuplicateGroup copies;  // both marked: the later date decides
    copies.files = {file("/h/Other/a (1).txt", 2000, at(1)), file("/h/Other/a (2).txt", 2000, at(3))};
    EXPECT_EQ(copies.suggestedKeep(places)->id, "/h/Other/a (2).txt");
    ASSERT_EQ(docs.removalCandidates(places).size(), 1u);
    EXPECT_EQ(docs.removalCandidates(places)[0].id, "/h/Downloads/a");

    DuplicateGroup desk;  // equal priority: the newer one is kept; an undated file loses to a dated one
    desk.files = {file("/h/Desktop/old", 2000, at(1)), file("/h/Desktop/none", 2000),
                  file("/h/Desktop/new", 2000, at(9))};
    EXPECT_EQ(desk.suggestedKeep(places)->id, "/h/Desktop/new");

    DuplicateGroup tie;  // equal priority and date: the earlier one in the list wins
    tie.files = {file("/x/1", 2000, at(2)), file("/x/2", 2000, at(2))};
    EXPECT_EQ(tie.suggestedKeep()->id, "/x/1");

    DuplicateGroup linked;
    linked.files = {file("/h/Documents/k", 2000, at(1)), file("/h/Other/l", 2000, at(1), DuplicateFileType::hardlink),
                    file("/h/Other/r", 2000, at(1))};
    const auto candidates = linked.removalCandidates();
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].id, "/h/Other/r");
    EXPECT_TRUE(linked.containsNonRegularFiles());
    EXPECT_FALSE(docs.containsNonRegularFiles());

    std::unordered_set<DuplicateFile, DuplicateFileHash> set{file("/p", 1), file("/p", 2)};
    EXPECT_EQ(set.size(), 1u);
}

TEST(DuplicateModel, ReportCodingIsStrictAndLeavesOutAbsentDates)
{
    DuplicateScanResult r;
    DuplicateGroup g;
    g.fullHash = QString(64, 'c');
    g.files = {file("/a/x", 4096, at(3)), file("/b/x", 4096)};
    g.id = g.fullHash + "-2";
    r.groups = {g};
    r.totalDuplicateSize = 8192;
    r.potentialSavings = 4096;
    r.filesScanned = 7;
    r.scanDate = at(4);
    r.mode = DuplicateScanMode::full;
    r.duration = 1.25;

    const QJsonObject o = r.toJson();
    const QJsonObject undated = o["groups"].toArray()[0].toObject()["files"].toArray()[1].toObject();
    EXPECT_FALSE(undated.contains("modifiedDate"));
    EXPECT_EQ(o["groups"].toArray()[0].toObject()["files"].toArray()[0].toObject()["modifiedDate"].toString(),
              "2025-01-03T12:00:00Z");
    EXPECT_EQ(o["mode"].toString(), "full");

    const auto back = DuplicateScanResult::fromJson(o);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->groups[0].files[1].modifiedDate, std::nullopt);
    EXPECT_EQ(back->groups[0].files[0].modifiedDate, at(3));
    EXPECT_EQ(back->mode, DuplicateScanMode::full);
    EXPECT_EQ(back->filesScanned, 7);
    EXPECT_DOUBLE_EQ(back->duration, 1.25);

    const auto text = json::encode(o);
    ASSERT_TRUE(text.has_value());
    EXPECT_LT(text->indexOf("\"duration\""), text->indexOf("\"filesScanned\""));  // sorted keys

    QJsonObject badMode = o;
    badMode["mode"] = "deep";
    EXPECT_FALSE(DuplicateScanResult::fromJson(badMode).has_value());
    QJsonObject badType = o;
    QJsonArray groups = badType["groups"].toArray();
    QJsonObject g0 = groups[0].toObject();
    QJsonArray files = g0["files"].toArray();
    QJsonObject f0 = files[0].toObject();
    f0["fileType"] = "clone";
    files[0] = f0;
    g0["files"] = files;
    groups[0] = g0;
    badType["groups"] = groups;
    EXPECT_FALSE(DuplicateScanResult::fromJson(badType).has_value());
    QJsonObject missing = o;
    missing.remove("potentialSavings");
    EXPECT_FALSE(DuplicateScanResult::fromJson(missing).has_value());
}

TEST(DuplicateModel, EmptyResultIsOneSharedValue)
{
    const DuplicateScanResult& a = DuplicateScanResult::empty();
    const DuplicateScanResult& b = DuplicateScanResult::empty();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(a.scanDate, b.scanDate);
    EXPECT_EQ(a.mode, DuplicateScanMode::quick);
    EXPECT_TRUE(a.groups.empty());
    const ToolEnvironment defaults = ToolEnvironment::forHome("/h");
    EXPECT_EQ(duplicateScanRoots(DuplicateScanMode::quick, defaults),
              QStringList({"/h/Documents", "/h/Desktop", "/h/Downloads"}));
    EXPECT_EQ(duplicateScanRoots(DuplicateScanMode::full, defaults), QStringList({"/h"}));
}

// Quick Scan walks the user folders a localised desktop names in user-dirs.dirs; one switched off (set to the
// home folder) is not walked, and full scan is still the home folder.
TEST(DuplicateModel, QuickScanWalksTheXdgUserFolders)
{
    test::TempDir dir;
    const QString home = dir.file("home");
    ASSERT_TRUE(QDir().mkpath(home + "/.config"));
    QFile f(home + "/.config/user-dirs.dirs");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_DOWNLOAD_DIR=\"$HOME/\"\n");
    f.close();
    PathEnvironment env;
    env.home = home;
    const ToolEnvironment places = ToolEnvironment::withUserDirs(Paths(env));
    EXPECT_EQ(duplicateScanRoots(DuplicateScanMode::quick, places),
              QStringList({home + "/Dokumente", home + "/Schreibtisch"}));
    EXPECT_EQ(duplicateScanRoots(DuplicateScanMode::full, places), QStringList({home}));

    // The localised folders rank as their English names do when the copy to keep is chosen.
    const KeepPlaces keep = KeepPlaces::withUserDirs([&](const QString& key) { return places.userDir(key); }, home);
    EXPECT_EQ(DuplicateGroup::keepPriority(home + "/Dokumente/a", keep), 0);
    EXPECT_EQ(DuplicateGroup::keepPriority(home + "/Schreibtisch/a", keep), 0);
    EXPECT_EQ(DuplicateGroup::keepPriority(home + "/Downloads/a", keep), 1);
    EXPECT_EQ(DuplicateGroup::keepPriority(home + "/Projekte/a", keep), 2);
}

}  // namespace
}  // namespace tc
