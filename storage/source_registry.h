#pragma once

// The user's adjustments to the workflow scan, kept in user defaults: path overrides of catalogue sources,
// custom source folders, and the (read-only) set of disabled catalogue sources. Nothing is kept in memory:
// every operation reads the stored value and every change writes the whole value back.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tc {

class Clock;
class SerialQueue;
class UserDefaults;

// A folder the user added to the scan.
struct CustomSource {
    QString id;
    QString name;
    QString path;
    std::optional<QString> workflowId;  // carried unchanged; written only when present
    QString groupName = QStringLiteral("Custom");
    QStringList tags;
    QString notes;
    bool isEnabled = true;
    QDateTime dateAdded;  // UTC

    QJsonObject toJson() const;
    // Strict: a missing required key or a wrong type gives nullopt. A missing or null groupName reads
    // "Custom"; a missing or null workflowId reads none.
    static std::optional<CustomSource> fromJson(const QJsonObject& object);

    bool operator==(const CustomSource&) const = default;
};

class SourceRegistry {
public:
    static constexpr const char* kOverridesKey = "TesmirControl.SourceOverrides";
    static constexpr const char* kCustomSourcesKey = "TesmirControl.CustomSources";
    static constexpr const char* kDisabledSourcesKey = "TesmirControl.DisabledSources";

    // Reads and writes nothing on creation. defaults and clock must outlive the registry.
    SourceRegistry(UserDefaults& defaults, const Clock& clock);
    ~SourceRegistry();
    SourceRegistry(const SourceRegistry&) = delete;
    SourceRegistry& operator=(const SourceRegistry&) = delete;

    // The process's registry over the standard user defaults and the system clock.
    static SourceRegistry& shared();

    // The serial queue "com.tesmircontrol.sourceregistry". Every operation below runs on it by itself (at once
    // when already there), so each read-modify-write is atomic with respect to the others.
    SerialQueue& queue() const;

    // Source id -> path; empty when absent or unreadable.
    std::map<QString, QString> loadOverrides() const;
    std::optional<QString> overridePath(const QString& sourceId) const;
    // Sets or replaces the id's override and writes the whole map back.
    void setOverride(const QString& sourceId, const QString& path);
    // Removes the id's override if any and writes the map back in either case.
    void removeOverride(const QString& sourceId);
    void clearOverrides();

    // Never written by the program; absent or unreadable means nothing is disabled.
    std::set<QString> loadDisabledSources() const;
    bool isSourceDisabled(const QString& sourceId) const;

    // In stored order; empty when absent or unreadable (one bad element makes the whole list unreadable).
    std::vector<CustomSource> loadCustomSources() const;
    // Appends without any validation.
    void addCustomSource(const CustomSource& source);
    // Replaces the first element with the same id; writes nothing when none matches.
    void updateCustomSource(const CustomSource& source);
    // Removes every element with the id; writes the list back in either case.
    void removeCustomSource(const QString& id);
    void clearCustomSources();

    // The distinct group names of all custom sources, ascending in Unicode code-point order of their NFC forms.
    QStringList groupNames() const;

private:
    template <class F> auto onQueue(F&& fn) const;
    std::map<QString, QString> readOverrides() const;
    std::vector<CustomSource> readCustomSources() const;
    void writeOverrides(const std::map<QString, QString>& overrides);
    void writeCustomSources(const std::vector<CustomSource>& sources);

    UserDefaults& defaults_;
    const Clock& clock_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace tc
