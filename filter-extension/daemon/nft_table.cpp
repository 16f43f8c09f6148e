#include "filter-extension/daemon/nft_table.h"

#include "filter-extension/daemon/child_run.h"
#include "filter-extension/daemon/flow_marks.h"

namespace tc::filter {

namespace {

QString hex(std::uint32_t v) { return QStringLiteral("0x%1").arg(v, 8, 16, QLatin1Char('0')); }

// The programs of one iptables kind, IPv4 then IPv6.
struct IptablesTools {
    const char* tool;
    const char* restore;
};

std::vector<IptablesTools> iptablesTools(TableKind kind)
{
    if (kind == TableKind::iptablesNft)
        return {{"/usr/sbin/iptables-nft", "/usr/sbin/iptables-nft-restore"},
                {"/usr/sbin/ip6tables-nft", "/usr/sbin/ip6tables-nft-restore"}};
    return {{"/usr/sbin/iptables-legacy", "/usr/sbin/iptables-legacy-restore"},
            {"/usr/sbin/ip6tables-legacy", "/usr/sbin/ip6tables-legacy-restore"}};
}

ChildResult runCommand(const TableCommand& c) { return runChild(c.argv, c.input); }

QString failureText(const ChildResult& r)
{
    if (!r.started || r.errors.trimmed().isEmpty()) return r.message();
    return QString::fromUtf8(r.errors.trimmed().split('\n').first());
}

}  // namespace

QString tableKindName(TableKind kind)
{
    switch (kind) {
    case TableKind::nftables: return QStringLiteral("nftables");
    case TableKind::iptablesNft: return QStringLiteral("iptables-nft (xt compatibility)");
    case TableKind::iptablesLegacy: return QStringLiteral("iptables-legacy");
    }
    return {};
}

QString nftInstallScript(int queueNumber)
{
    // Adding then deleting the table first makes the script replace a table left by an earlier run, in one
    // transaction. The order is the one of iptablesInstallScript; there the rule marking a judged socket's flow
    // allowed goes to a chain of its own, as an iptables rule has one target.
    return QStringLiteral("add table inet tesmircontrol\n"
                          "delete table inet tesmircontrol\n"
                          "table inet tesmircontrol {\n"
                          "  chain output {\n"
                          "    type filter hook output priority 0; policy accept;\n"
                          "    udp dport 53 log group %2\n"
                          "    oif \"lo\" accept\n"
                          "    meta mark & %11 == 0 ct mark & %3 == %4 accept\n"
                          "    meta mark & %10 == %10 drop\n"
                          "    meta mark & %9 == %9 queue num %1 bypass\n"
                          "    meta mark & %7 == %7 ct state new ct mark & %3 == 0 ct mark set ct mark and %8 or %4 "
                          "accept\n"
                          "    ct mark & %3 == %5 drop\n"
                          "    ct state new queue num %1 bypass\n"
                          "    ct mark & %3 == %6 queue num %1 bypass\n"
                          "  }\n"
                          "  chain input {\n"
                          "    type filter hook input priority 0; policy accept;\n"
                          "    udp sport 53 log group %2\n"
                          "  }\n"
                          "}\n")
        .arg(queueNumber)
        .arg(logGroupFor(queueNumber))
        .arg(hex(kMarkVerdictBits), hex(kMarkAllow), hex(kMarkBlock), hex(kMarkRejudge), hex(kSocketJudgedMark),
             hex(~kMarkField), hex(kSocketRejudgeMark))
        .arg(hex(kSocketBlockedMark), hex(kSocketBlockedMark | kSocketRejudgeMark));
}

QString nftRemoveScript() { return QStringLiteral("add table inet tesmircontrol\ndelete table inet tesmircontrol\n"); }

QString iptablesInstallScript(int queueNumber)
{
    const QString out = QString::fromLatin1(kOutChain), in = QString::fromLatin1(kInChain),
                  allow = QString::fromLatin1(kAllowChain);
    const QString queue = QStringLiteral("-j NFQUEUE --queue-num %1 --queue-bypass").arg(queueNumber);
    auto marked = [](std::uint32_t value) {
        return QStringLiteral("-m connmark --mark %1/%2").arg(hex(value), hex(kMarkVerdictBits));
    };
    auto socketMark = [](std::uint32_t value, std::uint32_t mask) {
        return QStringLiteral("-m mark --mark %1/%2").arg(hex(value), hex(mask));
    };
    // The socket mark is matched by nf_tables itself (iptables-nft writes it as a native expression), the
    // connection's state and mark through the xt compatibility layer, a call each per packet: the usual packet,
    // of a flow marked allow from a socket without the blocked and re-judge bits, is passed by the third rule.
    const QStringList rules{
        QStringLiteral(":%1 - [0:0]").arg(out),
        QStringLiteral(":%1 - [0:0]").arg(in),
        QStringLiteral(":%1 - [0:0]").arg(allow),
        QStringLiteral("-A %1 -p udp --dport 53 -j NFLOG --nflog-group %2").arg(out).arg(logGroupFor(queueNumber)),
        QStringLiteral("-A %1 -o lo -j RETURN").arg(out),
        QStringLiteral("-A %1 %2 %3 -j RETURN")
            .arg(out, socketMark(0, kSocketBlockedMark | kSocketRejudgeMark), marked(kMarkAllow)),
        QStringLiteral("-A %1 %2 -j DROP").arg(out, socketMark(kSocketBlockedMark, kSocketBlockedMark)),
        QStringLiteral("-A %1 %2 %3").arg(out, socketMark(kSocketRejudgeMark, kSocketRejudgeMark), queue),
        // A goto: the end of the allow chain returns past the jump into this one, so the flow is passed.
        QStringLiteral("-A %1 %2 -m conntrack --ctstate NEW %3 -g %4")
            .arg(out, socketMark(kSocketJudgedMark, kSocketJudgedMark), marked(0), allow),
        QStringLiteral("-A %1 %2 -j DROP").arg(out, marked(kMarkBlock)),
        QStringLiteral("-A %1 -m conntrack --ctstate NEW %2").arg(out, queue),
        QStringLiteral("-A %1 %2 %3").arg(out, marked(kMarkRejudge), queue),
        QStringLiteral("-A %1 -j CONNMARK --set-xmark %2/%3").arg(allow, hex(kMarkAllow), hex(kMarkField)),
        QStringLiteral("-A %1 -p udp --sport 53 -j NFLOG --nflog-group %2").arg(in).arg(logGroupFor(queueNumber)),
        QStringLiteral("-I OUTPUT 1 -j %1").arg(out),
        QStringLiteral("-I INPUT 1 -j %1").arg(in),
    };
    return QStringLiteral("*security\n%1\nCOMMIT\n").arg(rules.join(QLatin1Char('\n')));
}

std::vector<TableCommand> tableInstallCommands(TableKind kind, int queueNumber)
{
    if (kind == TableKind::nftables)
        return {{{QString::fromLatin1(kNftProgram), QStringLiteral("-f"), QStringLiteral("-")},
                 nftInstallScript(queueNumber).toUtf8()}};
    std::vector<TableCommand> commands;
    for (const IptablesTools& t : iptablesTools(kind))
        commands.push_back({{QString::fromLatin1(t.restore), QStringLiteral("-w"), QStringLiteral("--noflush")},
                            iptablesInstallScript(queueNumber).toUtf8()});
    return commands;
}

std::vector<TableCommand> tableRemoveCommands(TableKind kind)
{
    if (kind == TableKind::nftables)
        return {{{QString::fromLatin1(kNftProgram), QStringLiteral("-f"), QStringLiteral("-")},
                 nftRemoveScript().toUtf8()}};
    std::vector<TableCommand> commands;
    for (const IptablesTools& t : iptablesTools(kind)) {
        const QStringList head{QString::fromLatin1(t.tool), QStringLiteral("-w"), QStringLiteral("-t"),
                               QStringLiteral("security")};
        for (const auto& [hook, chain] : {std::pair{"OUTPUT", kOutChain}, std::pair{"INPUT", kInChain}})
            commands.push_back({head + QStringList{QStringLiteral("-D"), QString::fromLatin1(hook),
                                                   QStringLiteral("-j"), QString::fromLatin1(chain)},
                                {}});
        // The chain jumped to from another goes after it: a chain still jumped to cannot be deleted.
        for (const char* chain : {kOutChain, kInChain, kAllowChain})
            for (const char* op : {"-F", "-X"})
                commands.push_back({head + QStringList{QString::fromLatin1(op), QString::fromLatin1(chain)}, {}});
    }
    return commands;
}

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

std::optional<QString> FilterTable::install()
{
    // What an earlier run may have left, of any kind: an iptables chain of ours is there when listing it works.
    for (TableKind k : {TableKind::iptablesNft, TableKind::iptablesLegacy}) {
        const IptablesTools t = iptablesTools(k).front();
        const ChildResult listed =
            runChild({QString::fromLatin1(t.tool), QStringLiteral("-w"), QStringLiteral("-t"),
                      QStringLiteral("security"), QStringLiteral("-S"), QString::fromLatin1(kOutChain)});
        if (listed.started && listed.exitCode == 0)
            for (const TableCommand& c : tableRemoveCommands(k)) runCommand(c);
    }

    QStringList problems;
    for (TableKind k : {TableKind::nftables, TableKind::iptablesNft, TableKind::iptablesLegacy}) {
        std::optional<QString> failed;
        for (const TableCommand& c : tableInstallCommands(k, queue_)) {
            const ChildResult r = runCommand(c);
            if (r.started && r.exitCode == 0) continue;
            failed = k == TableKind::nftables && r.started && !r.errors.trimmed().isEmpty() ? nftErrorText(r.errors)
                                                                                            : failureText(r);
            break;
        }
        if (!failed) {
            kind_ = k;
            // A table of nft's own left by an earlier run that could still make it goes too.
            if (k != TableKind::nftables) runCommand(tableRemoveCommands(TableKind::nftables).front());
            return std::nullopt;
        }
        // Half an iptables table (IPv4 made, IPv6 refused) is taken away again.
        if (k != TableKind::nftables)
            for (const TableCommand& c : tableRemoveCommands(k)) runCommand(c);
        problems << QStringLiteral("%1: %2").arg(tableKindName(k), *failed);
    }
    return problems.join(QStringLiteral("; "));
}

std::optional<QString> FilterTable::remove()
{
    if (!kind_) return std::nullopt;
    QStringList problems;
    for (const TableCommand& c : tableRemoveCommands(*kind_)) {
        const ChildResult r = runCommand(c);
        if (!r.started || r.exitCode != 0)
            problems << (*kind_ == TableKind::nftables && r.started ? nftErrorText(r.errors) : failureText(r));
    }
    kind_.reset();
    if (problems.isEmpty()) return std::nullopt;
    return problems.join(QStringLiteral("; "));
}

}  // namespace tc::filter
