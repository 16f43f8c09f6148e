#include "telemetry/records/domain_records.h"

#include "core/l10n.h"

#include <QHash>

namespace tc {

const std::vector<Domain>& allDomains()
{
    static const std::vector<Domain>& all =
        *new std::vector<Domain>{Domain::disk, Domain::memory, Domain::cpu,     Domain::network,
                                 Domain::apps, Domain::energy, Domain::battery, Domain::startup};
    return all;
}

QString rawText(Domain domain)
{
    switch (domain) {
    case Domain::disk: return QStringLiteral("disk");
    case Domain::memory: return QStringLiteral("memory");
    case Domain::cpu: return QStringLiteral("cpu");
    case Domain::network: return QStringLiteral("network");
    case Domain::apps: return QStringLiteral("apps");
    case Domain::energy: return QStringLiteral("energy");
    case Domain::battery: return QStringLiteral("battery");
    case Domain::startup: break;
    }
    return QStringLiteral("startup");
}

std::optional<Domain> domainFromRawText(const QString& text)
{
    for (auto d : allDomains()) {
        if (rawText(d) == text) return d;
    }
    return std::nullopt;
}

QString localizedLabel(Domain domain) { return L10n::string(QStringLiteral("domain.label.") + rawText(domain)); }

QString rawText(DomainStatus status)
{
    switch (status) {
    case DomainStatus::green: return QStringLiteral("green");
    case DomainStatus::yellow: return QStringLiteral("yellow");
    case DomainStatus::red: return QStringLiteral("red");
    case DomainStatus::unknown: break;
    }
    return QStringLiteral("unknown");
}

std::optional<DomainStatus> domainStatusFromRawText(const QString& text)
{
    for (auto s : {DomainStatus::green, DomainStatus::yellow, DomainStatus::red, DomainStatus::unknown}) {
        if (rawText(s) == text) return s;
    }
    return std::nullopt;
}

QString localizedLabel(DomainStatus status) { return L10n::string(QStringLiteral("domain.status.") + rawText(status)); }

QString rawText(DiagnosticCertainty certainty)
{
    switch (certainty) {
    case DiagnosticCertainty::high: return QStringLiteral("Based on direct measurement");
    case DiagnosticCertainty::medium: return QStringLiteral("Based on available indicators");
    case DiagnosticCertainty::low: return QStringLiteral("Limited data available");
    case DiagnosticCertainty::none: break;
    }
    return QStringLiteral("Insufficient data");
}

std::optional<DiagnosticCertainty> diagnosticCertaintyFromRawText(const QString& text)
{
    for (auto c : {DiagnosticCertainty::high, DiagnosticCertainty::medium, DiagnosticCertainty::low,
                   DiagnosticCertainty::none}) {
        if (rawText(c) == text) return c;
    }
    return std::nullopt;
}

size_t qHash(Domain domain, size_t seed) noexcept { return ::qHash(rawText(domain), seed); }

size_t qHash(DomainStatus status, size_t seed) noexcept { return ::qHash(rawText(status), seed); }

size_t qHash(DiagnosticCertainty certainty, size_t seed) noexcept { return ::qHash(rawText(certainty), seed); }

}  // namespace tc
