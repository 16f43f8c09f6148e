#pragma once

// The verdict on each health domain: its domain, status colour, formatted metrics, explanation and
// suggested actions. Held in memory only (no stored form); ids are fresh per record.

#include <QDateTime>
#include <vector>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace tc {

// The eight health domains, in listing order.
enum class Domain { disk, memory, cpu, network, apps, energy, battery, startup };

// All eight domains in order.
const std::vector<Domain>& allDomains();
// "disk", "memory", "cpu", "network", "apps", "energy", "battery", "startup".
QString rawText(Domain domain);
std::optional<Domain> domainFromRawText(const QString& text);
// Localised "domain.label.<raw>", looked up on every call.
QString localizedLabel(Domain domain);

enum class DomainStatus { green, yellow, red, unknown };

QString rawText(DomainStatus status);
std::optional<DomainStatus> domainStatusFromRawText(const QString& text);
// Localised "domain.status.<raw>", looked up on every call.
QString localizedLabel(DomainStatus status);

enum class DiagnosticCertainty { high, medium, low, none };

// The fixed English sentence: "Based on direct measurement", "Based on available indicators",
// "Limited data available", "Insufficient data".
QString rawText(DiagnosticCertainty certainty);
std::optional<DiagnosticCertainty> diagnosticCertaintyFromRawText(const QString& text);

struct Metric {
    QUuid id = QUuid::createUuid();
    QString title;
    QString value;
    std::optional<QString> detail;
    bool isUnavailable = false;
    std::optional<QString> unavailableReason;
};

struct EvidenceBasedDiagnostic {
    QString observation;
    std::optional<QString> interpretation;
    std::optional<QString> possibleCause;
    DiagnosticCertainty certainty = DiagnosticCertainty::none;
    std::vector<QString> dataPoints;
};

struct SimulationImpact {
    std::optional<double> freedSpaceGB;
    std::optional<double> freedMemoryGB;
    std::optional<QString> notes;
};

// What performing a suggestion does: one payload per case, informational carries none.
struct ActionType {
    struct Reveal {
        QString path;
    };
    struct Open {
        QString path;
    };
    struct QuitApp {
        QString bundleId;
    };
    struct OpenSystemPrefs {
        QString pane;
    };
    struct Custom {
        QString id;
    };
    struct Informational {};

    std::variant<Reveal, Open, QuitApp, OpenSystemPrefs, Custom, Informational> kind = Informational{};

    static ActionType reveal(QString path) { return {Reveal{std::move(path)}}; }
    static ActionType open(QString path) { return {Open{std::move(path)}}; }
    static ActionType quitApp(QString bundleId) { return {QuitApp{std::move(bundleId)}}; }
    static ActionType openSystemPrefs(QString pane) { return {OpenSystemPrefs{std::move(pane)}}; }
    static ActionType custom(QString id) { return {Custom{std::move(id)}}; }
    static ActionType informational() { return {Informational{}}; }
};

struct ActionSuggestion {
    QUuid id = QUuid::createUuid();
    QString title;
    QString detail;
    std::optional<SimulationImpact> impact;
    ActionType actionType;
    bool requiresConfirmation = false;
};

struct DomainReport {
    QUuid id = QUuid::createUuid();
    Domain domain = Domain::disk;
    DomainStatus status = DomainStatus::unknown;
    std::vector<Metric> metrics;
    EvidenceBasedDiagnostic diagnostic;
    std::vector<ActionSuggestion> actions;
    QDateTime lastUpdated;
};

// Hashing by raw text, for QHash/QSet keys.
size_t qHash(Domain domain, size_t seed = 0) noexcept;
size_t qHash(DomainStatus status, size_t seed = 0) noexcept;
size_t qHash(DiagnosticCertainty certainty, size_t seed = 0) noexcept;

}  // namespace tc
