// Every stored record keeps every member through its JSON form. Each record type below is filled so that each of
// its members (and of the records it holds) differs from a fresh record's value, written to JSON text, read back
// and compared member by member. The members are reached without naming them (aggregate_members.h), so a member
// missing from the record's field table, or added to the record and forgotten there, fails this test.

#include "tests/records/aggregate_members.h"

#include "cleanup/commands/command_records.h"
#include "cleanup/duplicates/duplicate_model.h"
#include "cleanup/leftovers/leftover_model.h"
#include "cleanup/leftovers/leftover_settings.h"
#include "compatibility/compat_records.h"
#include "compatibility/hugging_face_provider.h"
#include "core/diagnostics/diagnostic_bundle.h"
#include "core/json_coding.h"
#include "core/json_fields.h"
#include "core/log_entry.h"
#include "core/looked_up_text.h"
#include "core/state_snapshot.h"
#include "diagnosis/profiles/user_profile.h"
#include "storage/disk_usage/disk_usage_report.h"
#include "storage/growth/growth_report.h"
#include "storage/source_registry.h"
#include "storage/storage_growth_tracker.h"
#include "storage/volumes/volume_info.h"
#include "storage/workflow_snapshot.h"
#include "telemetry/cache/telemetry_cache.h"
#include "telemetry/records/snapshot_records.h"

#include <gtest/gtest.h>

#include <QMap>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tc {
namespace {

// ---- How each record is written and read

template <class T> struct Coding {
    static QJsonObject encode(const T& v) { return v.toJson(); }
    static std::optional<T> decode(const QJsonObject& o) { return T::fromJson(o); }
};

template <> struct Coding<StorageHistory> {
    static QJsonObject encode(const StorageHistory& v) { return storageHistoryToJson(v); }
    static std::optional<StorageHistory> decode(const QJsonObject& o) { return storageHistoryFromJson(o); }
};

template <class T> struct OptionalObjectCoding {
    static QJsonObject encode(const T& v) { return v.toJson().value_or(QJsonObject()); }
    static std::optional<T> decode(const QJsonObject& o) { return T::fromJson(o); }
};
template <> struct Coding<CommandResult> : OptionalObjectCoding<CommandResult> {};
template <> struct Coding<CommandRun> : OptionalObjectCoding<CommandRun> {};

// The settings read leniently (a bad field keeps its default); here every field must read.
template <> struct Coding<LeftoverScanSettings> {
    static QJsonObject encode(const LeftoverScanSettings& v) { return v.toJson(); }
    static std::optional<LeftoverScanSettings> decode(const QJsonObject& o)
    {
        bool allRead = true;
        LeftoverScanSettings s = LeftoverScanSettings::fromJson(o, [&](const QString&) { allRead = false; });
        if (!allRead) return std::nullopt;
        return s;
    }
};

// ---- Members that do not come back from JSON, by design

// Written but made afresh when read (a random id per record), or kept in memory only.
template <class T> const auto kNotReadBack = std::tuple<>{};
template <> const auto kNotReadBack<ProcessUsage> = std::tuple{&ProcessUsage::id};
template <> const auto kNotReadBack<RunningApp> = std::tuple{&RunningApp::id};
template <> const auto kNotReadBack<StartupItem> = std::tuple{&StartupItem::id};
template <> const auto kNotReadBack<DuplicateFile> = std::tuple{&DuplicateFile::scanned};
template <> const auto kNotReadBack<CommandResult> = std::tuple{&CommandResult::deletionProblem};

template <class T, class M> bool isNotReadBack(const T& record, const M& member)
{
    return std::apply(
        [&](auto... pointer) {
            return ((static_cast<const void*>(&(record.*pointer)) == static_cast<const void*>(&member)) || ...);
        },
        kNotReadBack<T>);
}

template <class T> std::string typeName()
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 ? std::string(name.get()) : typeid(T).name();
}

template <class T> inline constexpr bool isRecord = std::is_class_v<T>&& std::is_aggregate_v<T>;

using json::detail::IsOptional;
using json::detail::IsQMap;
using json::detail::IsStdMap;
using json::detail::IsVector;

// ---- Filling: every member away from a fresh record's value

template <class T> void fill(T& value, int& seed);

template <class T> T filled(int& seed)
{
    T value{};
    fill(value, seed);
    return value;
}

template <class T> void fill(T& value, int& seed)
{
    ++seed;
    if constexpr (std::is_same_v<T, QString>) {
        value = QStringLiteral("text %1").arg(seed);
    } else if constexpr (std::is_same_v<T, bool>) {
        value = !value;
    } else if constexpr (std::is_integral_v<T>) {
        value = static_cast<T>(value + seed);
    } else if constexpr (std::is_floating_point_v<T>) {
        value = value + seed + 0.5;
    } else if constexpr (std::is_enum_v<T>) {
        // Another case than the default: one the record's label table must know as well.
        value = static_cast<T>(static_cast<std::underlying_type_t<T>>(value) == 0 ? 1 : 0);
    } else if constexpr (std::is_same_v<T, QDateTime>) {
        value = QDateTime::fromSecsSinceEpoch(1'700'000'000 + qint64(seed) * 61, Qt::UTC);
    } else if constexpr (std::is_same_v<T, QUuid>) {
        value = QUuid::createUuid();
    } else if constexpr (std::is_same_v<T, LookedUpText>) {
        // Written in English and read back as that text: a verbatim text comes back equal.
        value = LookedUpText::verbatim(QStringLiteral("text %1").arg(seed));
    } else if constexpr (std::is_same_v<T, QStringList>) {
        value = QStringList{QStringLiteral("first %1").arg(seed), QStringLiteral("second %1").arg(seed)};
    } else if constexpr (std::is_same_v<T, OrphanClassification>) {
        // Stored as the case name; only this case carries the parent.
        value = OrphanClassification::helperOfInstalledApp(QStringLiteral("parent %1").arg(seed));
    } else if constexpr (IsOptional<T>::value) {
        value = filled<typename T::value_type>(seed);
    } else if constexpr (IsVector<T>::value) {
        value.push_back(filled<typename T::value_type>(seed));
        value.push_back(filled<typename T::value_type>(seed));
    } else if constexpr (IsStdMap<T>::value || IsQMap<T>::value) {
        auto key = filled<typename T::key_type>(seed);
        auto mapped = filled<typename T::mapped_type>(seed);
        if constexpr (IsQMap<T>::value) {
            value.insert(key, mapped);
        } else {
            value.emplace(key, mapped);
        }
    } else if constexpr (isRecord<T>) {
        std::apply([&](auto&... member) { ((isNotReadBack(value, member) ? void() : fill(member, seed)), ...); },
                   testing::members(value));
    } else {
        static_assert(isRecord<T>, "teach fill() this member type");
    }
}

// ---- Comparing member by member

template <class T> void expectSame(const T& expected, const T& actual, const std::string& where);

template <class T> void expectMembersSame(const T& expected, const T& actual, const std::string& where)
{
    const auto e = testing::members(expected);
    const auto a = testing::members(actual);
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        ((isNotReadBack(expected, std::get<I>(e))
              ? void()
              : expectSame(std::get<I>(e), std::get<I>(a),
                           where + " > member " + std::to_string(I) + " of " + typeName<T>())),
         ...);
    }
    (std::make_index_sequence<std::tuple_size_v<decltype(e)>>{});
}

template <class T> void expectSame(const T& expected, const T& actual, const std::string& where)
{
    if constexpr (IsOptional<T>::value) {
        ASSERT_EQ(expected.has_value(), actual.has_value()) << where << ": not read back (in the field table?)";
        if (expected) expectSame(*expected, *actual, where);
    } else if constexpr (IsVector<T>::value) {
        ASSERT_EQ(expected.size(), actual.size()) << where;
        for (std::size_t i = 0; i < expected.size(); ++i)
            expectSame(expected[i], actual[i], where + "[" + std::to_string(i) + "]");
    } else if constexpr (IsStdMap<T>::value) {
        ASSERT_EQ(expected.size(), actual.size()) << where;
        for (const auto& [key, value] : expected) {
            const auto found = actual.find(key);
            ASSERT_NE(found, actual.end()) << where << ": a key is missing";
            expectSame(value, found->second, where);
        }
    } else if constexpr (isRecord<T>) {
        expectMembersSame(expected, actual, where);
    } else {
        EXPECT_TRUE(expected == actual) << where << " differs after the round trip: is it in the record's field table?";
    }
}

// ---- The records

template <class T> class RecordRoundTrip : public ::testing::Test {};

using StoredRecords = ::testing::Types<
    // core
    LogEntry, LogStats, StateSnapshot::ProcessState, StateSnapshot::CPUState, StateSnapshot::MemoryState,
    StateSnapshot::DiskState, StateSnapshot::NetworkState, StateSnapshot::BatteryState, StateSnapshot, SystemSnapshot,
    ThresholdSnapshot, DiagnosticBundle,
    // telemetry
    ProcessUsage, RunningApp, StartupItem, ThermalSensor, ThermalTelemetry, MemoryUnavailableReasons, MemoryTelemetry,
    CPUTelemetry, NetworkTelemetry, AppsTelemetry, EnergyTelemetry, BatteryTelemetry, StartupTelemetry,
    TelemetryCache::Snapshot,
    // compatibility
    GPUDevice, MachineProfile, RequirementCheck, LLMFit, MeasuredRunProfile, RunVerdict, SoftwareRequirements,
    LLMModelSpec, HFModel,
    // storage
    VolumeInfo, VolumesReport, DiskUsageEntry, DiskUsageReport, GrowthReport::Bucket, GrowthReport::TopFile,
    GrowthReport, CustomSource, SubfolderSnapshotData, SourceSnapshotData, WorkflowSnapshotData, WorkflowSnapshot,
    ScanChange, ScanRun, StorageHistory,
    // diagnosis
    UserProfile,
    // cleanup
    FileSignature, DuplicateFile, DuplicateGroup, DuplicateScanResult, OrphanLeftover, OrphanScanResult,
    LeftoverScanSettings, CommandResult, CommandRun>;

struct RecordName {
    template <class T> static std::string GetName(int)
    {
        std::string name = typeName<T>();
        if (name.rfind("tc::", 0) == 0) name.erase(0, 4);
        for (char& c : name) {
            if (c == ':') c = '_';
        }
        return name;
    }
};

TYPED_TEST_SUITE(RecordRoundTrip, StoredRecords, RecordName);

TYPED_TEST(RecordRoundTrip, EveryMemberComesBack)
{
    using T = TypeParam;
    int seed = 0;
    const T original = filled<T>(seed);

    const auto text = json::encode(Coding<T>::encode(original));
    ASSERT_TRUE(text.has_value());
    const auto object = json::decode(*text);
    ASSERT_TRUE(object && object->isObject()) << text->constData();
    const std::optional<T> decoded = Coding<T>::decode(object->toObject());
    ASSERT_TRUE(decoded.has_value()) << text->constData();

    expectSame(original, *decoded, typeName<T>());
}

}  // namespace
}  // namespace tc
