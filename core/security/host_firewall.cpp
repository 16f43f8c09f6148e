#include "core/security/host_firewall.h"

#include "core/small_file.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFileInfo>

namespace tc {

namespace {

const QString kFirewalldService = QStringLiteral("org.fedoraproject.FirewallD1");
const QString kFirewalldPath = QStringLiteral("/org/fedoraproject/FirewallD1");

// What one source said.
enum class Answer { notPresent, inForce, off, unreadable };

struct SourceReading {
    Answer answer = Answer::notPresent;
    LookedUpText note;
};

// The value of `key` in a shell-style assignment file ("ENABLED=yes"), quotes removed; none when missing.
std::optional<QString> assignment(const QByteArray& text, const QString& key)
{
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(u'#') || !line.startsWith(key + u'=')) continue;
        QString value = line.mid(key.size() + 1).trimmed();
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

SourceReading readOwnFilter(const HostFirewallReader::Sources& s, std::optional<bool>& running)
{
    if (!s.ownFilter) return {};
    running = s.ownFilter();
    if (!running) return {};
    if (*running) return {Answer::inForce, LookedUpText("security.firewall.ownFilterRunning")};
    return {Answer::off, LookedUpText("security.firewall.ownFilterStopped")};
}

SourceReading readFirewalld(const HostFirewallReader::Sources& s)
{
    const bool installed = QFileInfo::exists(s.root + QStringLiteral("/usr/sbin/firewalld"));
    if (!s.systemBus || !s.systemBus->isConnected()) {
        return installed ? SourceReading{Answer::unreadable, {}} : SourceReading{};
    }
    // Asked of the bus itself, so a daemon that is not running is not started by the question.
    QDBusConnectionInterface* bus = s.systemBus->interface();
    if (!bus) return installed ? SourceReading{Answer::unreadable, {}} : SourceReading{};
    const QDBusReply<bool> registered = bus->isServiceRegistered(kFirewalldService);
    if (!registered.isValid()) return installed ? SourceReading{Answer::unreadable, {}} : SourceReading{};
    if (!registered.value()) {
        if (installed) return {Answer::off, LookedUpText("security.firewall.firewalldStopped")};
        return {};
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        kFirewalldService, kFirewalldPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kFirewalldService << QStringLiteral("state");
    const QDBusMessage reply = s.systemBus->call(get, QDBus::Block, s.busTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {Answer::unreadable, {}};
    const QString state = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString();
    if (state == QLatin1String("RUNNING")) return {Answer::inForce, LookedUpText("security.firewall.firewalldRunning")};
    if (state.isEmpty()) return {Answer::unreadable, {}};
    return {Answer::off, LookedUpText("security.firewall.firewalldState", {LookedUpText::arg(state)})};
}

SourceReading readUfw(const HostFirewallReader::Sources& s)
{
    const QString conf = s.root + QStringLiteral("/etc/ufw/ufw.conf");
    if (!QFileInfo::exists(conf)) return {};
    const auto text = readSmallRegularFile(conf, 64 * 1024);
    if (!text) return {Answer::unreadable, {}};
    const QString enabled = assignment(*text, QStringLiteral("ENABLED")).value_or(QString()).toLower();
    if (enabled == QLatin1String("yes")) return {Answer::inForce, LookedUpText("security.firewall.ufwOn")};
    return {Answer::off, LookedUpText("security.firewall.ufwOff")};
}

// A systemd unit enabled for start-up (its link in a .wants folder of the machine's configuration).
bool unitEnabled(const QString& root, const QString& unit)
{
    for (const char* target : {"sysinit.target.wants", "multi-user.target.wants", "basic.target.wants"}) {
        const QFileInfo link(root + QStringLiteral("/etc/systemd/system/") + QLatin1String(target) + u'/' + unit);
        if (link.exists() || link.isSymLink()) return true;
    }
    return false;
}

SourceReading readStartupRules(const HostFirewallReader::Sources& s)
{
    if (unitEnabled(s.root, QStringLiteral("nftables.service")))
        return {Answer::inForce, LookedUpText("security.firewall.nftables")};
    if (unitEnabled(s.root, QStringLiteral("netfilter-persistent.service")))
        return {Answer::inForce, LookedUpText("security.firewall.iptables")};
    return {};
}

}  // namespace

HostFirewallReader HostFirewallReader::system(std::function<std::optional<bool>()> ownFilter)
{
    Sources s;
    s.ownFilter = std::move(ownFilter);
    s.systemBus = QDBusConnection::systemBus();
    return HostFirewallReader(std::move(s));
}

HostFirewallState HostFirewallReader::read() const
{
    struct Named {
        LookedUpText name;
        SourceReading reading;
    };
    HostFirewallState result;
    const Named readings[] = {
        {LookedUpText("security.technicalName.ownFilter"), readOwnFilter(sources_, result.ownFilterRunning)},
        {LookedUpText::verbatim(QStringLiteral("firewalld")), readFirewalld(sources_)},
        {LookedUpText::verbatim(QStringLiteral("ufw")), readUfw(sources_)},
        {LookedUpText("security.technicalName.startupRules"), readStartupRules(sources_)},
    };
    std::vector<LookedUpText> inForceNotes;
    std::vector<LookedUpText> offNotes;
    bool unreadable = false;
    for (const Named& n : readings) {
        switch (n.reading.answer) {
        case Answer::inForce:
            result.inForce.push_back(n.name);
            inForceNotes.push_back(n.reading.note);
            break;
        case Answer::off: offNotes.push_back(n.reading.note); break;
        case Answer::unreadable: unreadable = true; break;
        case Answer::notPresent: break;
        }
    }
    const LookedUpText separator("security.firewall.noteSeparator");
    if (!inForceNotes.empty()) {
        result.state = FeatureState::active;
        result.note = LookedUpText::joined(std::move(inForceNotes), separator);
    } else if (unreadable) {
        result.state = FeatureState::unknown;
        result.note = LookedUpText("security.firewall.unknown");
    } else {
        result.state = FeatureState::inactive;
        result.note = offNotes.empty() ? LookedUpText("security.firewall.none")
                                       : LookedUpText::joined(std::move(offNotes), separator);
    }
    return result;
}

}  // namespace tc
