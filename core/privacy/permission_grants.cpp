#include "core/privacy/permission_grants.h"

#include <array>
#include <utility>

namespace tc {

namespace {

using S = PermissionGrants::Service;
constexpr std::array<std::pair<S, const char*>, 14> kNames{{
    {S::camera, "Camera"},
    {S::microphone, "Microphone"},
    {S::location, "Location"},
    {S::contacts, "Contacts"},
    {S::calendar, "Calendar"},
    {S::reminders, "Reminders"},
    {S::photos, "Photos"},
    {S::fullDiskAccess, "Full Disk Access"},
    {S::accessibility, "Accessibility"},
    {S::screenRecording, "Screen Recording"},
    {S::automation, "Automation"},
    {S::inputMonitoring, "Input Monitoring"},
    {S::speechRecognition, "Speech Recognition"},
    {S::developerTools, "Developer Tools"},
}};

}  // namespace

const std::vector<PermissionGrants::Service>& PermissionGrants::allServices()
{
    static const std::vector<Service>& all = *new std::vector<Service>([] {
        std::vector<Service> v;
        for (const auto& [service, name] : kNames) v.push_back(service);
        return v;
    }());
    return all;
}

QString PermissionGrants::displayName(Service service)
{
    for (const auto& [s, name] : kNames) {
        if (s == service) return QString::fromLatin1(name);
    }
    return {};
}

QString PermissionGrants::ReadError::description() const
{
    switch (kind) {
    case Kind::databaseOpenFailed: return QStringLiteral("Failed to open TCC database: ") + message;
    case Kind::queryFailed: return QStringLiteral("Failed to query TCC database: ") + message;
    case Kind::unknownError: return QStringLiteral("Unknown error: ") + message;
    case Kind::fullDiskAccessRequired: return QStringLiteral("Full Disk Access is required to read permission data");
    case Kind::databaseNotFound: return QStringLiteral("TCC database not found");
    case Kind::notRecorded:
        return QStringLiteral("This system keeps no record of which applications hold this permission");
    case Kind::storeFailed: return QStringLiteral("The permission store did not answer: ") + message;
    }
    return {};
}

PermissionGrants::AccessResult PermissionGrants::splitByAccess(ReadResult read)
{
    AccessResult out;
    if (read.error) {
        out.error = read.error;
        return out;
    }
    for (auto& e : read.apps) (e.isAllowed ? out.allowed : out.denied).push_back(std::move(e));
    return out;
}

PermissionGrantReader::~PermissionGrantReader() = default;

PermissionGrants::AccessResult PermissionGrantReader::readServiceByAccess(PermissionGrants::Service service) const
{
    return PermissionGrants::splitByAccess(readService(service));
}

}  // namespace tc
