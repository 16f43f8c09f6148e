#include "filter-extension/daemon/nft_table.h"

#include "filter-extension/daemon/child_run.h"

namespace tc::filter {

QString nftInstallScript(int queueNumber)
{
    // Adding then deleting the table first makes the script replace a table left by an earlier run, in one
    // transaction.
    return QStringLiteral(
               "add table inet tesmircontrol\n"
               "delete table inet tesmircontrol\n"
               "table inet tesmircontrol {\n"
               "  chain output {\n"
               "    type filter hook output priority 0; policy accept;\n"
               "    ct state new queue num %1 bypass\n"
               "  }\n"
               "}\n")
        .arg(queueNumber);
}

QString nftRemoveScript()
{
    return QStringLiteral("add table inet tesmircontrol\ndelete table inet tesmircontrol\n");
}

std::optional<QString> runNftScript(const QString& script)
{
    const ChildResult r = runChild({QString::fromLatin1(kNftProgram), QStringLiteral("-f"), QStringLiteral("-")}, script.toUtf8());
    if (r.started && r.exitCode == 0) return std::nullopt;
    return r.message();
}

}  // namespace tc::filter
