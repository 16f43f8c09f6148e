#pragma once

// The filter's table: the kernel rules that hand new outbound flows to the filter's queue and copy DNS packets
// to its log group. On the output path, in order:
//   1. DNS questions (UDP to port 53) are copied to the log group (nothing is held), loopback ones included:
//      the filter learns host names from them and their answers;
//   2. traffic within the machine (to loopback or to its own addresses) is passed: it never waits;
//   3. a flow marked allow is passed (see flow_marks.h) unless its socket carries the blocked or the re-judge
//      mark: the usual packet, tested first, with one look at the connection;
//   4. a socket marked blocked has its packets dropped, one marked for re-judging its packets queued;
//   5. a new, unmarked flow of a socket the kernel part judged is marked allowed and passed;
//   6. a flow marked block is dropped;
//   7. a new flow, and a flow marked for re-judging, goes to the queue, with "bypass": while no program listens
//      on the queue the kernel lets packets through, so a stopped or crashed filter fails open.
// Anything else (a flow older than the filter, answered and unmarked) is passed. On the input path, DNS answers
// (UDP from port 53) are copied to the same log group.
//
// The table is made where the kernel allows: first nft's own table (inet tesmircontrol, one chain on each
// hook, priority 0). Some kernels lack nft's queue statement (nft says "Could not process rule: No such file
// or directory" for it); there the same rules go through the iptables NFQUEUE target, first with iptables-nft
// (the xt compatibility layer of nf_tables), then with iptables-legacy: chains TESMIRCONTROL-OUT and
// TESMIRCONTROL-IN in the "security" table of each family, which runs after the "filter" table, each jumped
// to by one rule at the head of OUTPUT and INPUT, and TESMIRCONTROL-ALLOW, which marks the flow of step 5. There
// a "pass" is a RETURN, so the rules of other programs in the same chains still apply. Stopping removes exactly
// these: nft's table, or the two jumps and the three chains of each family.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tc::filter {

inline constexpr int kDefaultQueueNumber = 4711;
inline constexpr const char* kNftProgram = "/usr/sbin/nft";
inline constexpr const char* kOutChain = "TESMIRCONTROL-OUT";
inline constexpr const char* kInChain = "TESMIRCONTROL-IN";
// Marks a judged socket's new, unmarked flow allowed; jumped to (goto) from kOutChain only.
inline constexpr const char* kAllowChain = "TESMIRCONTROL-ALLOW";

// The log group the DNS packets are copied to: the queue's number (log groups and queues are separate).
constexpr int logGroupFor(int queueNumber) { return queueNumber; }

enum class TableKind { nftables, iptablesNft, iptablesLegacy };

// How the log says which one is in use: "nftables", "iptables-nft (xt compatibility)", "iptables-legacy".
QString tableKindName(TableKind kind);

QString nftInstallScript(int queueNumber);
QString nftRemoveScript();
// iptables-restore input (with --noflush) that adds the chains and their jumps for one family.
QString iptablesInstallScript(int queueNumber);

// One program run: argv and its standard input.
struct TableCommand {
    QStringList argv;
    QByteArray input;
};

// The commands that install the table of `kind` (each must succeed), and those that remove it (each may fail
// when that part is not there).
std::vector<TableCommand> tableInstallCommands(TableKind kind, int queueNumber);
std::vector<TableCommand> tableRemoveCommands(TableKind kind);

// Runs `nft -f -` with the script on its standard input. None on success, else nft's message.
std::optional<QString> runNftScript(const QString& script);

// What nft's error output says went wrong: its first error, without the file position, followed by the
// statement it names ("Could not process rule: No such file or directory: ct state new queue num 4711
// bypass"); else its first line.
QString nftErrorText(const QByteArray& errors);

class FilterTable {
public:
    explicit FilterTable(int queueNumber) : queue_(queueNumber) {}

    // Installs the table the kernel takes, trying nftables, iptables-nft and iptables-legacy in turn (a table
    // left by an earlier run is replaced). None on success, else what each attempt said.
    std::optional<QString> install();
    // Which kind install() made.
    std::optional<TableKind> kind() const { return kind_; }
    // Removes what install() made; none on success, else what failed.
    std::optional<QString> remove();

private:
    int queue_;
    std::optional<TableKind> kind_;
};

}  // namespace tc::filter
