#include "ui/screens/cleanup/cleanup_model.h"

#include "core/l10n.h"
#include "platform/path_text.h"

#include <limits>

#include <gtest/gtest.h>

namespace tc::cleanup_screens {
namespace {

OrphanLeftover leftover(const QString& id, qint64 size,
                        OrphanClassification c = OrphanClassification::confirmedOrphan())
{
    OrphanLeftover l;
    l.id = l.path = id;
    l.bundleId = QStringLiteral("com.example.app");
    l.sizeBytes = size;
    l.classification = std::move(c);
    return l;
}

DuplicateFile file(const QString& path, DuplicateFileType type = DuplicateFileType::regular, qint64 size = 100)
{
    DuplicateFile f;
    f.id = f.path = path;
    f.name = path.section(QLatin1Char('/'), -1);
    f.sizeBytes = size;
    f.fileType = type;
    return f;
}

TEST(CleanupModel, AbbreviateHomeOnlyAtAFolderBoundary)
{
    const QString home = QStringLiteral("/home/ann");
    const struct {
        const char* path;
        const char* shown;
    } cases[] = {
        {"/home/ann/Library/Caches/x", "~/Library/Caches/x"},
        {"/home/ann", "~"},
        {"/home/anna/file", "/home/anna/file"},  // a longer name that merely starts with the home path
        {"/tmp/home/ann/file", "/tmp/home/ann/file"},
        {"/srv/data", "/srv/data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayPath(QString::fromUtf8(c.path), home), QString::fromUtf8(c.shown)) << c.path;
    EXPECT_EQ(displayPath(QStringLiteral("/x"), QString()), QStringLiteral("/x"));
    // A name that is not UTF-8 is carried with its bytes and shown with U+FFFD in their place.
    EXPECT_EQ(displayPath(pathText(QByteArray("/home/ann/a\xff.txt")), home), QString::fromUtf8("~/a\xef\xbf\xbd.txt"));
}

TEST(CleanupModel, StatusLinePrecedence)
{
    StatusInputs in;
    EXPECT_EQ(statusLine(QStringLiteral("leftovers"), in).text, QStringLiteral("Not scanned yet"));
    in.lastScanText = QStringLiteral("just now");
    EXPECT_EQ(statusLine(QStringLiteral("duplicates"), in),
              (StatusLine{false, QStringLiteral("Updated just now"), false, {}}));
    in.trashFailures = {{QStringLiteral("/home/ann/a.txt"), QStringLiteral("No such file or directory")},
                        {QStringLiteral("/srv/b"), QString()}};
    in.home = QStringLiteral("/home/ann");
    EXPECT_EQ(statusLine(QStringLiteral("duplicates"), in),
              (StatusLine{false, QStringLiteral("2 files could not be moved to the Trash"), true,
                          QStringLiteral("2 files could not be moved to the Trash: ~/a.txt (No such file or "
                                         "directory); /srv/b")}));
    in.scanError = QStringLiteral("busy");
    EXPECT_EQ(statusLine(QStringLiteral("duplicates"), in), (StatusLine{false, QStringLiteral("busy"), true, {}}));
    in.isScanning = true;
    EXPECT_TRUE(statusLine(QStringLiteral("duplicates"), in).spinner);
    EXPECT_FALSE(statusLine(QStringLiteral("duplicates"), in).warning);
}

TEST(CleanupModel, LeftoverSectionTable)
{
    const struct {
        bool hasResult, scanning;
        qint64 total;
        bool visible, selection;
        LeftoverSections expected;  // summary, bar, scanning, list, empty
    } cases[] = {
        {false, false, 0, false, false, {false, false, true, false, false}},  // first launch
        {false, true, 0, false, true, {false, true, true, false, false}},     // first scan
        {true, true, 500, true, false, {true, false, true, true, false}},     // rescan over a result
        {true, true, 0, false, false, {false, false, true, false, false}},    // rescan over an empty result
        {true, false, 500, true, true, {true, true, false, true, false}},     // result
        {true, false, 0, false, false, {false, false, false, false, true}},   // nothing passes the filters
    };
    for (const auto& c : cases)
        EXPECT_EQ(leftoverSections(c.hasResult, c.scanning, c.total, c.visible, c.selection), c.expected);
}

TEST(CleanupModel, SettingsBadgeAndDefaultMarks)
{
    LeftoverScanSettings s = LeftoverScanSettings::defaults();
    EXPECT_FALSE(settingsDiffer(s));
    s.minimumSizeFilter = MinimumSizeFilter::none;
    EXPECT_TRUE(settingsDiffer(s));
    s = LeftoverScanSettings::defaults();
    s.helperSuffixes.push_back(QStringLiteral(".Extra"));
    EXPECT_TRUE(settingsDiffer(s));

    EXPECT_TRUE(isDefaultPrefix(QStringLiteral("org.freedesktop.")));
    EXPECT_FALSE(isDefaultPrefix(QStringLiteral("ORG.FREEDESKTOP.")));  // exact, case-sensitive
    EXPECT_FALSE(isDefaultPrefix(QStringLiteral(" org.freedesktop.")));
    EXPECT_FALSE(isDefaultPrefix(QStringLiteral("com.apple.")));  // the other system's ids are no default here
    EXPECT_TRUE(isDefaultSuffix(QStringLiteral(".Helper")));
    EXPECT_FALSE(isDefaultSuffix(QStringLiteral(".HELPER")));
}

TEST(CleanupModel, BrandRowsSortedByCodePointsAndJoined)
{
    const auto rows = brandRows(LeftoverScanSettings::defaults().brandVariations);
    QStringList keys;
    for (const auto& [k, v] : rows) keys << k;
    EXPECT_EQ(keys,
              QStringList({"com.adobe", "com.logi", "com.logitech", "com.macromedia", "com.microsoft", "com.ms"}));

    // A character outside the basic plane sorts after one near its top (UTF-16 order would put it first).
    const auto odd = brandRows({{QString::fromUtf8("a\U0001F600"), {"x", "y"}}, {QString::fromUtf8("a\uFF21"), {"z"}}});
    ASSERT_EQ(odd.size(), 2u);
    EXPECT_EQ(odd[0].first, QString::fromUtf8("a\uFF21"));
    EXPECT_EQ(odd[1].second, QStringLiteral("x, y"));
}

TEST(CleanupModel, SelectionStateAndSelectedSize)
{
    const std::vector<OrphanLeftover> items{leftover("/a", 10), leftover("/b", 20), leftover("/c", 30)};
    EXPECT_EQ(selectionState({}, {}), SelectionState::all);  // no items counts as all selected
    EXPECT_EQ(selectionState(items, {}), SelectionState::none);
    LeftoverSet some{leftover("/a", 999)};  // compared by id, not by the other fields
    EXPECT_EQ(selectionState(items, some), SelectionState::some);
    LeftoverSet all(items.begin(), items.end());
    EXPECT_EQ(selectionState(items, all), SelectionState::all);
    EXPECT_EQ(selectionSymbol(SelectionState::some), QStringLiteral("minus.circle.fill"));

    all.insert(leftover("/hidden-by-filter", 1000));
    EXPECT_EQ(selectedSize(all), 1060);
    all.insert(leftover("/huge", std::numeric_limits<qint64>::max()));
    EXPECT_EQ(selectedSize(all), std::numeric_limits<qint64>::max());  // saturates
}

TEST(CleanupModel, DeletionMessageNamesEachParentOnce)
{
    EXPECT_EQ(leftoverDeletionMessage({}), L10n::string(QStringLiteral("leftovers.deleteHelperDataFallback")));
    const auto helper = [](const char* id, const char* parent) {
        return leftover(QString::fromUtf8(id), 1,
                        OrphanClassification::helperOfInstalledApp(QString::fromUtf8(parent)));
    };
    const QString msg = leftoverDeletionMessage({helper("/1", "com.example.myApp"), helper("/2", "com.example.myApp"),
                                                 helper("/3", "..."), helper("/4", "org.big tool")});
    EXPECT_TRUE(msg.startsWith(QStringLiteral("4 selected items")));  // items, not parents
    EXPECT_TRUE(msg.contains(QStringLiteral("Myapp")));
    EXPECT_TRUE(msg.contains(QStringLiteral("Big Tool")));
    EXPECT_EQ(msg.count(QStringLiteral("Myapp")), 1);

    const auto [title, body] =
        leftoverDeleteConfirmation({leftover("/a", 1'000'000), leftover("/b", 2'000'000)}, QStringLiteral("/home/ann"));
    EXPECT_EQ(title, QStringLiteral("Move 2 items to the Trash?"));
    EXPECT_TRUE(body.startsWith(QStringLiteral("2 items (3 MB)"))) << body.toStdString();
    EXPECT_TRUE(body.endsWith(QStringLiteral("\n\n/a, /b"))) << body.toStdString();  // the question names them
}

TEST(CleanupModel, EmptyStateMessages)
{
    const struct {
        MinimumSizeFilter size;
        RecencyFilter age;
        const char* text;
    } cases[] = {
        {MinimumSizeFilter::none, RecencyFilter::anyTime, "No leftover data of removed applications was found."},
        {MinimumSizeFilter::mb10, RecencyFilter::anyTime, "No leftovers of ≥10 MB were found."},
        {MinimumSizeFilter::none, RecencyFilter::days30, "No leftover data older than 30 days was found."},
        {MinimumSizeFilter::mb1, RecencyFilter::days90, "No leftovers of ≥1 MB older than 90 days were found."},
    };
    for (const auto& c : cases) EXPECT_EQ(emptyStateMessage(c.size, c.age), QString::fromUtf8(c.text));
}

TEST(CleanupModel, GroupNameAndRelativeAge)
{
    LeftoverGroup empty;
    empty.bundleId = QStringLiteral("com.gone.tool");
    EXPECT_EQ(leftoverGroupName(empty), QStringLiteral("com.gone.tool"));
    LeftoverGroup g;
    g.items = {leftover("/a", 1)};
    g.items[0].bundleId = QStringLiteral("com.example.macOS");
    EXPECT_EQ(leftoverGroupName(g), QStringLiteral("Example"));

    const QDateTime now(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
    const struct {
        double days;
        const char* text;
    } cases[] = {
        {0.5, "recently"},      {1, "1 day ago"},    {29.9, "29 days ago"}, {30, "1 month ago"},
        {364, "12 months ago"}, {365, "1 year ago"}, {-3, "recently"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(relativeAge(now.addSecs(qint64(-c.days * 86400)), now), QString::fromUtf8(c.text)) << c.days;
}

TEST(CleanupModel, LocationTable)
{
    EXPECT_EQ(locationInfo(LeftoverLocationType::preferences).badge, QStringLiteral("Manual"));
    EXPECT_EQ(locationInfo(LeftoverLocationType::preferences).badgeColor, palette::red);
    for (LeftoverLocationType t : {LeftoverLocationType::caches, LeftoverLocationType::savedState,
                                   LeftoverLocationType::httpStorages, LeftoverLocationType::logs})
        EXPECT_EQ(locationInfo(t).badge, QStringLiteral("Safe"));
    for (LeftoverLocationType t : {LeftoverLocationType::applicationSupport, LeftoverLocationType::containers,
                                   LeftoverLocationType::crashReporter})
        EXPECT_EQ(locationInfo(t).badgeColor, palette::orange);
    EXPECT_EQ(locationInfo(LeftoverLocationType::savedState).label, QStringLiteral("Saved Application State"));
}

TEST(CleanupModel, DuplicateSectionsAndActions)
{
    EXPECT_EQ(duplicateSections(false, false, false), (DuplicateSections{false, true, false, false}));
    EXPECT_EQ(duplicateSections(true, true, true), (DuplicateSections{true, true, true, false}));
    EXPECT_EQ(duplicateSections(true, false, false), (DuplicateSections{true, false, false, true}));
    EXPECT_EQ(duplicateSections(true, true, false), (DuplicateSections{true, true, false, false}));
    EXPECT_EQ(summaryActions(true, true), SummaryActions::clearAndRemove);
    EXPECT_EQ(summaryActions(false, true), SummaryActions::selectAllSafe);
    EXPECT_EQ(summaryActions(false, false), SummaryActions::none);
}

TEST(CleanupModel, ToggleOnlyRegularFilesAndKeeper)
{
    const DuplicateFile regular = file("/home/a/Downloads/x.pdf");
    const DuplicateFile link = file("/home/a/Desktop/x.pdf", DuplicateFileType::hardlink);
    DuplicateSet s = toggledSelection({}, regular);
    EXPECT_EQ(s.size(), 1u);
    EXPECT_TRUE(toggledSelection(s, regular).empty());
    EXPECT_EQ(toggledSelection(s, link), s);

    DuplicateGroup g;
    g.files = {regular, file("/home/a/Documents/x.pdf")};
    const KeepPlaces keep = KeepPlaces::standard("/home/a");
    EXPECT_TRUE(isKeeper(g, g.files[1], keep));  // Documents is kept first
    EXPECT_FALSE(isKeeper(g, g.files[0], keep));
    EXPECT_FALSE(isKeeper(DuplicateGroup{}, regular));
    EXPECT_EQ(groupTitle(DuplicateGroup{}), QStringLiteral("Unknown"));

    const auto [title, body] = duplicateDeleteConfirmation(
        {file("/home/ann/b.pdf", {}, 1'000'000), file("/home/ann/a.pdf", {}, 1'000'000),
         file("/home/ann/d.pdf", {}, 1'000'000), file("/srv/c.pdf", {}, 1'000'000)},
        QStringLiteral("/home/ann"));
    EXPECT_EQ(title, QStringLiteral("Move 4 files to the Trash?"));
    EXPECT_TRUE(body.startsWith(QStringLiteral("4 files (4 MB)"))) << body.toStdString();
    // The first three in path order and the count of the rest: the user sees which files are asked about.
    EXPECT_TRUE(body.endsWith(QStringLiteral("\n\n~/a.pdf, ~/b.pdf, ~/d.pdf and 1 more"))) << body.toStdString();
}

TEST(CleanupModel, FolderNamesAndNotes)
{
    EXPECT_EQ(folderName(QStringLiteral("/home/a/Photos/x.jpg")), QStringLiteral("Photos"));
    EXPECT_EQ(folderName(QStringLiteral("/x.jpg")), QString());
    EXPECT_FALSE(fileTypeNote(DuplicateFileType::regular).has_value());
    EXPECT_EQ(fileTypeNote(DuplicateFileType::hardlink), QStringLiteral("Possible hard link - may share disk space"));
    EXPECT_EQ(fileTypeNote(DuplicateFileType::package), QStringLiteral("Application bundle - not a duplicate"));
}

TEST(CleanupModel, FileIconByExtension)
{
    const struct {
        const char* name;
        const char* symbol;
        QColor color;
    } cases[] = {
        {"a.pdf", "doc.fill", palette::red},
        {"IMG.JPG", "photo.fill", palette::green},
        {"clip.mov", "film", palette::purple},
        {"song.m4a", "music.note", palette::pink},
        {"a.tar.7z", "doc.zipper", palette::gray},
        {"b.docx", "doc.text.fill", palette::blue},
        {"c.xlsx", "tablecells.fill", palette::green},
        {"d.ppt", "rectangle.fill.on.rectangle.fill", palette::orange},
        {"README", "doc.fill", palette::gray},
        {"x.unknown", "doc.fill", palette::gray},
        {"", "doc.fill", palette::gray},
        {"photo.png.txt", "doc.fill", palette::gray},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileIconFor(QString::fromUtf8(c.name)), (FileIcon{QString::fromUtf8(c.symbol), c.color})) << c.name;
}

}  // namespace
}  // namespace tc::cleanup_screens
