#include "platform/loopback_listener.h"

#include <QFile>
#include <QList>

#include <array>
#include <cstring>
#include <unistd.h>

namespace tc {

namespace {

constexpr const char* kListenState = "0A";

// The kernel prints each 32-bit word of an address in host byte order; turn the hex text back into the
// address bytes in network order.
std::optional<QByteArray> addressBytes(const QByteArray& hex)
{
    if (hex.size() != 8 && hex.size() != 32)
        return std::nullopt;
    QByteArray bytes;
    for (int i = 0; i < hex.size(); i += 8) {
        bool ok = false;
        const quint32 word = hex.mid(i, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        char raw[4];
        std::memcpy(raw, &word, 4);
        bytes.append(raw, 4);
    }
    return bytes;
}

bool reachableFromIPv4Loopback(const QByteArray& address)
{
    static const QByteArray loopback4("\x7f\x00\x00\x01", 4);
    static const QByteArray any4(4, '\0');
    static const QByteArray any6(16, '\0');
    static const QByteArray mapped = QByteArray(10, '\0') + QByteArray("\xff\xff", 2) + loopback4;
    if (address.size() == 4)
        return address == loopback4 || address == any4;
    return address == any6 || address == mapped;
}

void collect(quint16 port, const QByteArray& table, std::vector<uid_t>& uids)
{
    const QList<QByteArray> lines = table.split('\n');
    for (int i = 1; i < lines.size(); ++i) {  // the first line is the header
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 8)
            continue;
        const QByteArray& local = fields.at(1);
        const int colon = local.indexOf(':');
        if (colon < 0 || fields.at(3) != kListenState)
            continue;
        bool portOk = false;
        const uint localPort = local.mid(colon + 1).toUInt(&portOk, 16);
        if (!portOk || localPort != port)
            continue;
        const auto address = addressBytes(local.left(colon));
        if (!address || !reachableFromIPv4Loopback(*address))
            continue;
        bool uidOk = false;
        const qulonglong uid = fields.at(7).toULongLong(&uidOk, 10);
        if (uidOk)
            uids.push_back(static_cast<uid_t>(uid));
    }
}

QByteArray readProcFile(const char* path, bool& ok)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) {
        ok = false;
        return {};
    }
    return file.readAll();
}

}  // namespace

std::vector<uid_t> LoopbackListeners::listenerUids(quint16 port, const QByteArray& tcpTable, const QByteArray& tcp6Table)
{
    std::vector<uid_t> uids;
    collect(port, tcpTable, uids);
    collect(port, tcp6Table, uids);
    return uids;
}

bool LoopbackListeners::onlyOwnedBy(quint16 port, uid_t uid, const QByteArray& tcpTable, const QByteArray& tcp6Table)
{
    const auto uids = listenerUids(port, tcpTable, tcp6Table);
    if (uids.empty())
        return false;
    for (uid_t u : uids) {
        if (u != uid)
            return false;
    }
    return true;
}

bool LoopbackListeners::isOwnListener(quint16 port)
{
    bool ok4 = true;
    bool ok6 = true;
    const QByteArray tcp = readProcFile("/proc/net/tcp", ok4);
    const QByteArray tcp6 = readProcFile("/proc/net/tcp6", ok6);  // missing when IPv6 is off
    if (!ok4)
        return false;
    return onlyOwnedBy(port, getuid(), tcp, ok6 ? tcp6 : QByteArray());
}

}  // namespace tc
