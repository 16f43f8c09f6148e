#pragma once

// The string literals of the program's own code, for the tests that read what the code says: every folder the
// application is built from, every .cpp and .h below it, every "..." literal outside comments and #include lines.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace tc::test {

inline const QString& sourceRoot()
{
    static const QString root = QStringLiteral(TC_SOURCE_DIR);
    return root;
}

// The folders the application (and its filter program) are built from.
inline const QStringList& programFolders()
{
    static const QStringList folders{"app",       "cleanup",          "compatibility", "core",       "devapi",
                                     "diagnosis", "filter-extension", "lan",           "monitoring", "network",
                                     "platform",  "reporting",        "storage",       "telemetry",  "ui"};
    return folders;
}

// A line without its comment: what follows the first "//" that is not inside a string or character literal.
inline QString withoutLineComment(const QString& line)
{
    QChar quote;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (!quote.isNull()) {
            if (c == u'\\') {
                ++i;
            } else if (c == quote) {
                quote = QChar();
            }
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'/' && i + 1 < line.size() && line[i + 1] == u'/') {
            return line.left(i);
        }
    }
    return line;
}

// Calls `visit` with the 1-based line number and the text between the quotes of every literal of `text`.
inline void forEachLiteralIn(const QString& text, const std::function<void(int, const QString&)>& visit)
{
    static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    int lineNumber = 0;
    for (const QString& raw : text.split(u'\n')) {
        ++lineNumber;
        const QString trimmed = raw.trimmed();
        if (trimmed.startsWith(QLatin1String("//")) || trimmed.startsWith(QLatin1String("#include"))) continue;
        for (auto m = literal.globalMatch(withoutLineComment(raw)); m.hasNext();)
            visit(lineNumber, m.next().captured(1));
    }
}

// Calls `visit` with each source file's path relative to the source root and its text; returns how many were read.
inline int forEachProgramSource(const std::function<void(const QString&, const QString&)>& visit)
{
    int count = 0;
    for (const QString& folder : programFolders()) {
        QDirIterator it(sourceRoot() + u'/' + folder, {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) continue;
            ++count;
            visit(QDir(sourceRoot()).relativeFilePath(path), QString::fromUtf8(file.readAll()));
        }
    }
    return count;
}

// A source's text with every line's comment blanked (lines kept, so offsets still give line numbers).
inline QString withoutComments(const QString& source)
{
    QStringList lines = source.split(u'\n');
    for (QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("//")) || trimmed.startsWith(QLatin1String("*")) ||
            trimmed.startsWith(QLatin1String("/*")) || trimmed.startsWith(QLatin1String("#include")))
            line.clear();
        else
            line = withoutLineComment(line);
    }
    return lines.join(u'\n');
}

// Where a text a scan finds stays on purpose: the file, the scan's name for the place, a piece of the text, and why.
struct AllowedText {
    const char* file;
    const char* sink;
    const char* text;
    const char* reason;
};

// An allow list that remembers which of its entries a scan used, so an entry no longer needed can be reported.
class AllowList {
public:
    explicit AllowList(const std::vector<AllowedText>& entries) : entries_(entries)
    {
        for (const AllowedText& a : entries_) used_[{QString::fromLatin1(a.file), QString::fromLatin1(a.text)}] = false;
    }

    // Whether an entry allows `found` (what the scan found, which holds the entry's piece) at `sink` in `file`.
    bool allows(const QString& file, const char* sink, const QString& found)
    {
        bool fine = false;
        for (const AllowedText& a : entries_) {
            if (file == QLatin1String(a.file) && QLatin1String(a.sink) == QLatin1String(sink) &&
                found.contains(QLatin1String(a.text))) {
                used_[{file, QString::fromLatin1(a.text)}] = true;
                fine = true;
            }
        }
        return fine;
    }

    // A failure for each entry (file and piece) that allowed nothing.
    void expectEveryEntryUsed() const
    {
        for (const auto& [entry, seen] : used_)
            if (!seen)
                ADD_FAILURE() << entry.first.toStdString() << " \"" << entry.second.toStdString()
                              << "\" no longer needs its place on the list";
    }

private:
    const std::vector<AllowedText>& entries_;
    std::map<std::pair<QString, QString>, bool> used_;
};

}  // namespace tc::test
