// Fuzz target: the decoders of the records the program stores as JSON and reads back from files any program of
// the user could have written: the report files the developer API serves and the application reloads, the log,
// the command history and the profiles, the value decoders of core/json_coding beneath them all, and the syntax
// check a report passes before the API serves it. The first byte picks the decoder, the rest is the file's text.
// What a record that decodes writes must read back (a file the program wrote itself is never refused when read
// again).

#include "cleanup/commands/command_records.h"
#include "cleanup/duplicates/duplicate_model.h"
#include "cleanup/leftovers/leftover_model.h"
#include "core/json_coding.h"
#include "core/json_syntax.h"
#include "core/log_entry.h"
#include "core/state_snapshot.h"
#include "diagnosis/profiles/user_profile.h"
#include "storage/disk_usage/disk_usage_report.h"
#include "storage/growth/growth_report.h"
#include "storage/volumes/volume_info.h"
#include "storage/workflow_snapshot.h"
#include "telemetry/cache/telemetry_cache.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace {

using namespace tc;

[[noreturn]] void fail(const char* what, const char* record)
{
    std::fprintf(stderr, "%s: %s\n", record, what);
    __builtin_trap();
}

std::optional<QJsonObject> encoded(const QJsonObject& object) { return object; }
std::optional<QJsonObject> encoded(const std::optional<QJsonObject>& object) { return object; }

// Decodes the object as T, then holds the record to a round trip through its own encoding.
template <class T> void roundTrip(const QJsonObject& object, const char* name)
{
    const std::optional<T> first = T::fromJson(object);
    if (!first) return;
    const std::optional<QJsonObject> firstJson = encoded(first->toJson());
    if (!firstJson) return;  // a record that cannot be written (a number that is not finite) is refused there
    const std::optional<QByteArray> bytes = json::encode(*firstJson, json::Layout::compact);
    if (!bytes) return;
    const std::optional<QJsonValue> reread = json::decode(*bytes);
    if (!reread || !reread->isObject()) fail("its encoding is not a JSON object", name);
    const std::optional<T> second = T::fromJson(reread->toObject());
    if (!second) fail("its own encoding does not decode", name);
    if (!encoded(second->toJson())) fail("what its encoding decodes to does not encode", name);
}

// Every value decoder over every value of the document.
void values(const QJsonValue& value, int depth)
{
    (void)json::toString(value);
    (void)json::toBool(value);
    (void)json::toInt64(value);
    (void)json::toInt32(value);
    (void)json::toDouble(value);
    (void)json::toDate(value);
    (void)json::toUuid(value);
    (void)json::toReferenceDate(value);
    if (const auto date = json::toDate(value)) {
        const QJsonValue again = json::fromDate(*date);
        if (json::toDate(again) != date) fail("a date does not survive its encoding", "toDate");
    }
    if (const auto uuid = json::toUuid(value)) {
        if (json::toUuid(json::fromUuid(*uuid)) != uuid) fail("a UUID does not survive its encoding", "toUuid");
    }
    if (depth > 64) return;
    if (value.isArray())
        for (const QJsonValue& element : value.toArray()) values(element, depth + 1);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) values(it.value(), depth + 1);
    }
}

// The streaming syntax check that stands before a report is served: the same verdict however the text is cut
// into pieces, and a text it passes is one the decoder reads.
void syntax(const QByteArray& text, std::size_t cut)
{
    const std::optional<QString> whole = json::syntaxProblem(text);
    json::SyntaxCheck pieces;
    cut = std::min(cut, std::size_t(text.size()));
    pieces.feed(text.constData(), cut);
    for (std::size_t i = cut; i < std::size_t(text.size()); ++i) pieces.feed(text.constData() + i, 1);
    if (pieces.finish().has_value() != whole.has_value()) fail("the verdict depends on the pieces", "SyntaxCheck");
    if (!whole && !json::decode(text)) fail("passes a text the decoder refuses", "SyntaxCheck");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const QByteArray text(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if (data[0] % 13 == 12) {
        syntax(text, size > 1 ? data[1] : 0);
        return 0;
    }
    const std::optional<QJsonValue> root = json::decode(text);
    if (!root) return 0;
    const QJsonObject object = root->toObject();
    switch (data[0] % 13) {
    case 0: roundTrip<DiskUsageReport>(object, "DiskUsageReport"); break;
    case 1: roundTrip<DuplicateScanResult>(object, "DuplicateScanResult"); break;
    case 2: roundTrip<OrphanScanResult>(object, "OrphanScanResult"); break;
    case 3: roundTrip<GrowthReport>(object, "GrowthReport"); break;
    case 4: roundTrip<VolumesReport>(object, "VolumesReport"); break;
    case 5: roundTrip<TelemetryCache::Snapshot>(object, "TelemetryCache::Snapshot"); break;
    case 6: roundTrip<WorkflowSnapshot>(object, "WorkflowSnapshot"); break;
    case 7: roundTrip<LogEntry>(object, "LogEntry"); break;
    case 8: roundTrip<CommandRun>(object, "CommandRun"); break;
    case 9: roundTrip<UserProfile>(object, "UserProfile"); break;
    case 10: roundTrip<StateSnapshot>(object, "StateSnapshot"); break;
    default: values(*root, 0); break;
    }
    return 0;
}
