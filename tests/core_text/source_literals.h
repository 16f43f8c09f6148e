#pragma once

// The string literals of the program's own code, for the tests that read what the code says: every folder the
// application is built from, every .cpp and .h below it, every "..." literal outside comments and #include lines.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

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

}  // namespace tc::test
