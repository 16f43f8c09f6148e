#include "filter-extension/daemon/nft_table.h"

#include "filter-extension/daemon/child_run.h"

namespace tc::filter {

QString nftInstallScript(int queueNumber)
{
    // Adding then deleting the table first makes the script replace a table left by an earlier run, in one
    // transaction.
    return QStringLiteral("add table inet tesmircontrol\n"
                          "delete table inet tesmircontrol\n"
                          "table inet tesmircontrol {\n"
                          "  chain output {\n"
                          "    type filter hook output priority 0; policy accept;\n"
                          "    oif \"lo\" accept\n"
                          "    ct state new queue num %1 bypass\n"
                          "  }\n"
                          "}\n")
        .arg(queueNumber);
}

QString nftRemoveScript() { return QStringLiteral("add table inet tesmircontrol\ndelete table inet tesmircontrol\n"); }

std::optional<QString> runNftScript(const QString& script)
{
    const ChildResult r =
        runChild({QString::fromLatin1(kNftProgram), QStringLiteral("-f"), QStringLiteral("-")}, script.toUtf8());
    if (r.started && r.exitCode == 0) return std::nullopt;
    if (!r.started || r.errors.trimmed().isEmpty()) return r.message();
    return nftErrorText(r.errors);
}

QString nftErrorText(const QByteArray& errors)
{
    // "/dev/stdin:5:15-19: Error: <what>", then the statement, then a line of carets under its faulty part.
    const QList<QByteArray> lines = errors.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const qsizetype at = lines[i].indexOf("Error: ");
        if (at < 0) continue;
        QString text = QString::fromUtf8(lines[i].mid(at + 7).trimmed());
        if (i + 1 < lines.size()) {
            const QByteArray statement = lines[i + 1].trimmed();
            if (!statement.isEmpty() && statement.count('^') + statement.count('~') != statement.size())
                text += QStringLiteral(": ") + QString::fromUtf8(statement);
        }
        return text;
    }
    for (const QByteArray& line : lines)
        if (!line.trimmed().isEmpty()) return QString::fromUtf8(line.trimmed());
    return QStringLiteral("nft failed");
}

}  // namespace tc::filter
