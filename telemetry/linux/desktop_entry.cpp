#include "telemetry/linux/desktop_entry.h"

#include "platform/path_text.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <set>
#include <sys/stat.h>

namespace tc {

std::optional<QString> DesktopEntry::value(const QString& key) const
{
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

bool DesktopEntry::boolValue(const QString& key) const { return value(key) == QStringLiteral("true"); }

std::optional<QString> DesktopEntry::localizedName(const QString& language) const
{
    if (!language.isEmpty()) {
        if (auto v = value(QStringLiteral("Name[") + language + QLatin1Char(']'))) return v;
        const QString base = language.section(QLatin1Char('_'), 0, 0);
        if (base != language) {
            if (auto v = value(QStringLiteral("Name[") + base + QLatin1Char(']'))) return v;
        }
    }
    return value(QStringLiteral("Name"));
}

std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text, const QString& id)
{
    DesktopEntry entry;
    entry.id = id;
    bool inGroup = false, found = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            inGroup = line == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq <= 0) continue;
        const QString key = QString::fromUtf8(line.left(eq).trimmed());
        if (!entry.values.count(key)) entry.values[key] = QString::fromUtf8(line.mid(eq + 1).trimmed());
    }
    if (!found) return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> readDesktopEntry(const QString& path, const QString& id)
{
    const auto text = readSmallRegularFile(path);
    if (!text) return std::nullopt;
    return parseDesktopEntry(*text, id);
}

QStringList tokenizeCommandLine(const QString& line)
{
    QStringList words;
    QString current;
    bool inWord = false, quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            current += line[++i];
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && !quoted) {
            if (inWord) words.append(current);
            current.clear();
            inWord = false;
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord) words.append(current);
    return words;
}

DesktopEntryCatalogue::DesktopEntryCatalogue(QStringList dataFolders) : dataFolders_(std::move(dataFolders)) {}

std::map<QString, qint64> DesktopEntryCatalogue::currentFolderTimes() const
{
    std::map<QString, qint64> times;
    for (const QString& data : dataFolders_) {
        const QString root = data + QStringLiteral("/applications");
        QStringList folders{root};
        QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) folders.append(it.next());
        for (const QString& folder : folders) {
            struct stat st {};
            if (::stat(pathBytes(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
                times[folder] = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        }
    }
    return times;
}

std::vector<DesktopEntry> DesktopEntryCatalogue::entries()
{
    std::lock_guard lock(mutex_);
    auto times = currentFolderTimes();
    if (cache_ && cache_->folderTimes == times) return cache_->entries;
    Scan scan;
    scan.folderTimes = std::move(times);
    std::set<QString> seenIds;
    for (const QString& data : dataFolders_) {
        const QString root = data + QStringLiteral("/applications");
        QStringList files;
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(it.next());
        files.sort();
        for (const QString& file : files) {
            QString id = QDir(root).relativeFilePath(file);
            id.chop(8);  // ".desktop"
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (!seenIds.insert(id).second) continue;
            auto entry = readDesktopEntry(file, id);
            if (!entry || entry->value(QStringLiteral("Type")) != QStringLiteral("Application") ||
                entry->boolValue(QStringLiteral("Hidden")))
                continue;
            scan.entries.push_back(std::move(*entry));
        }
    }
    cache_ = std::move(scan);
    return cache_->entries;
}

}  // namespace tc
