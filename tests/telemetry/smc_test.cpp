#include "telemetry/smc/smc_key_tables.h"
#include "telemetry/smc/smc_protocol.h"
#include "telemetry/smc/smc_thermal_monitor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>

using namespace tc;
using C = ThermalSensor::SensorCategory;

namespace {

// A controller that answers scripted keys the way the real one does: command 9 gives size and type,
// command 5 the value bytes, command 8 the key at an index; "#KEY" holds the number of listed keys.
class FakeSMC final : public SMCTransport {
public:
    struct Key {
        QString type;
        std::vector<quint8> bytes;
        bool failInfo = false;
        bool failRead = false;
    };

    bool refuseOpen = false;
    std::map<QString, Key> keys;
    std::vector<QString> listed;  // enumeration order; empty: "#KEY" is not answered

    void setTemperature(const QString& key, double celsius)
    {
        const auto raw = static_cast<qint16>(celsius * 128);  // callers stay within (-256, 256)
        keys[key] = {QStringLiteral("sp87"), {quint8(quint16(raw) >> 8), quint8(raw & 0xFF)}};
    }

    std::optional<quint32> open() override
    {
        if (refuseOpen) return std::nullopt;
        opened = true;
        return 77;
    }

    int callStructMethod(quint32 connection, quint32 selector, const SMCParamBlock& in, SMCParamBlock& out) override
    {
        std::lock_guard lock(mutex);
        ++calls;
        if (connection != 77 || selector != 2 || !opened) return 1;
        out = SMCParamBlock();
        if (in.command == SMCCommand::keyAtIndex) {
            if (in.data32 >= listed.size()) return 1;
            out.key = smcCode(listed[in.data32]);
            return 0;
        }
        const QString name = smcText(in.key);
        const Key* key = nullptr;
        Key count;
        if (name == QStringLiteral("#KEY") && !listed.empty()) {
            const auto n = quint32(listed.size());
            count = {QStringLiteral("ui32"), {quint8(n >> 24), quint8(n >> 16), quint8(n >> 8), quint8(n)}};
            key = &count;
        } else if (auto it = keys.find(name); it != keys.end()) {
            key = &it->second;
        }
        if (!key) return 0x84;  // the controller's "key not found"
        if (in.command == SMCCommand::keyInfo) {
            if (key->failInfo) return 1;
            out.dataSize = quint32(key->bytes.size());
            out.dataType = smcCode(key->type);
            return 0;
        }
        if (in.command == SMCCommand::readKey) {
            if (key->failRead || in.dataType != 0) return 1;
            lastReadSize = in.dataSize;
            std::copy_n(key->bytes.begin(), std::min<std::size_t>(key->bytes.size(), 32), out.bytes.begin());
            return 0;
        }
        return 1;
    }

    void close(quint32 connection) override { closedWith = connection; }

    std::mutex mutex;
    bool opened = false;
    int calls = 0;
    quint32 lastReadSize = 0;
    std::optional<quint32> closedWith;
};

ThermalStateSource fixedState(std::optional<ProcessThermalState> s)
{
    return [s] { return s; };
}

}  // namespace

TEST(TelemetrySmc, KeyCodesRoundTripAndKeepTrailingSpace)
{
    EXPECT_EQ(smcCode(QStringLiteral("TC0P")), 0x54433050u);
    EXPECT_EQ(smcText(0x54433050u), QStringLiteral("TC0P"));
    EXPECT_EQ(smcText(smcCode(QStringLiteral("flt "))), QStringLiteral("flt "));
    EXPECT_EQ(smcCode(QStringLiteral("ui8")), 0x75693800u);  // short text: low byte 0
    EXPECT_EQ(smcText(0x75693800u), QStringLiteral("ui8"));
    EXPECT_EQ(smcCode(QStringLiteral("TOOLONG")), smcCode(QStringLiteral("TOOL")));
    EXPECT_EQ(smcText(0), QString());
}

TEST(TelemetrySmc, DecodesEveryValueType)
{
    float f = 42.25f;
    quint32 fbits = 0;
    std::memcpy(&fbits, &f, 4);
    const std::vector<quint8> fltLE{quint8(fbits), quint8(fbits >> 8), quint8(fbits >> 16), quint8(fbits >> 24)};
    struct Case {
        const char* type;
        std::vector<quint8> bytes;
        std::optional<double> value;
    } cases[] = {
        {"sp78", {0x2A, 0x80}, 42.5},   {"sp87", {0x2A, 0x80}, 85.0},
        {"sp96", {0x01, 0x00}, 4.0},    {"spa5", {0x01, 0x00}, 8.0},
        {"spb4", {0x01, 0x00}, 16.0},   {"sp78", {0xFF, 0x00}, -1.0},
        {"si16", {0xFF, 0xFE}, -2.0},   {"ui16", {0x01, 0x00}, 256.0},
        {"si8", {0xFF}, -1.0},          {"si8 ", {0x7F}, 127.0},
        {"ui8", {0xFF}, 255.0},         {"ui8 ", {0x01}, 1.0},
        {"flt ", fltLE, 42.25},         {"flt", fltLE, 42.25},
        {"fpe2", {0x01, 0x00}, 1.0},    {"sp78", {0x2A}, std::nullopt},
        {"ui8", {}, std::nullopt},      {"flt ", {1, 2, 3}, std::nullopt},
        {"ui16", {0x01}, std::nullopt}, {"flt ", {0, 0, 0xC0, 0x7F}, std::nullopt},  // NaN
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(decodeSMCValue(c.bytes, QLatin1StringView(c.type)), c.value);
    }
}

TEST(TelemetrySmc, NamesKeysByTableThenPrefix)
{
    struct Case {
        const char* key;
        const char* name;
        C category;
    } cases[] = {
        {"Tp09", "CPU E-Core 1", C::cpu},         // table A wins over C's "CPU P-Core 3"
        {"Tp1h", "CPU E-Core 1", C::cpu},         // table C
        {"TC0P", "CPU Proximity", C::cpu},        // table I
        {"Tm0P", "Memory Proximity", C::memory},  // case-sensitive:
        {"TM0P", "Memory Bank A", C::memory},
        {"Tp1x", "CPU Performance Core", C::cpu},
        {"Tp0Z", "CPU", C::cpu},
        {"Tp0e", "CPU Efficiency Core", C::cpu},
        {"Tp39", "CPU Performance Core", C::cpu},
        {"Tp09x", "CPU Efficiency Core", C::cpu},  // tp0, no "e", holds a 9
        {"TC0d", "CPU", C::cpu},
        {"TCEx", "CPU Efficiency Core", C::cpu},
        {"Tg3X", "GPU", C::gpu},
        {"Tm9Z", "Memory", C::memory},
        {"TH1Z", "SSD", C::ssd},
        {"TB9Z", "Battery", C::battery},
        {"TA9Z", "Ambient", C::ambient},
        {"Tz05", "Neural Engine", C::other},
        {"TW9Z", "Thunderbolt", C::other},
        {"TR0Z", "Sensor TR0Z", C::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto info = sensorInfo(QLatin1StringView(c.key));
        EXPECT_EQ(info.key, QLatin1StringView(c.key));
        EXPECT_EQ(info.name, QLatin1StringView(c.name));
        EXPECT_EQ(info.category, c.category);
    }
}

TEST(TelemetrySmc, KnownKeysPerChipFamily)
{
    EXPECT_EQ(description(ChipType::m1Pro), "Apple M1 Pro");
    struct Case {
        ChipType chip;
        std::size_t rows;
        const char* first;
        const char* last;
    } cases[] = {
        {ChipType::m1, 15, "Tp09", "Tz01"},      {ChipType::m1Ultra, 23, "Tp09", "Tz01"},
        {ChipType::m2, 14, "Tp1h", "Tz00"},      {ChipType::m2Max, 22, "Tp1h", "Tz00"},
        {ChipType::m3, 14, "Tp2a", "Tz00"},      {ChipType::m3Pro, 30, "Tp2a", "Tz00"},
        {ChipType::m4, 18, "Tp3a", "Tp2e"},      {ChipType::m4Max, 29, "Tp3a", "Tp2a"},
        {ChipType::m5Pro, 59, "Tp3a", "Tz00"},   {ChipType::intelXeon, 33, "TC0P", "TW0P"},
        {ChipType::unknown, 39, "TC0P", "Tz00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(description(c.chip).toStdString());
        const auto rows = knownSensorKeys(c.chip);
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows.front().key, QLatin1StringView(c.first));
        EXPECT_EQ(rows.back().key, QLatin1StringView(c.last));
    }
    const auto m4 = knownSensorKeys(ChipType::m4);
    EXPECT_EQ(m4[16].name, QStringLiteral("CPU E-Core 1 (alt)"));
    EXPECT_EQ(genericSensorKeys().size(), 6u);
}

TEST(TelemetrySmc, EnumeratedKeysWinAndReadingsRereadThem)
{
    auto smc = std::make_shared<FakeSMC>();
    smc->listed = {"#KEY", "TC0d", "Tp09", "FNum", "TR0Z", "Tg3X", "TB0T"};
    smc->setTemperature("TC0d", 40.5);
    smc->setTemperature("Tp09", 55.0);
    smc->keys["FNum"] = {"ui8", {2}};
    smc->setTemperature("TR0Z", 0.0);  // implausible
    smc->setTemperature("Tg3X", 149.5);
    smc->keys["TB0T"] = {"sp78", {0x1E}};  // too few bytes
    smc->setTemperature("TA0P", 25.0);     // answers but is not listed

    SMCThermalMonitor monitor(smc, ChipType::m1Pro, fixedState(ProcessThermalState::nominal));
    ASSERT_TRUE(monitor.isConnected());
    EXPECT_EQ(monitor.connection(), 77u);
    EXPECT_EQ(monitor.readKeyCount(), 7u);
    EXPECT_EQ(monitor.discoveredKeys(),
              (std::vector<SMCSensorKey>{
                  {"TC0d", "CPU", C::cpu}, {"Tp09", "CPU E-Core 1", C::cpu}, {"Tg3X", "GPU", C::gpu}}));

    smc->setTemperature("Tp09", 61.0);
    smc->keys["TC0d"].failRead = true;  // a discovered key that stops answering is left out
    smc->setTemperature("TR0Z", 30.0);  // one that starts answering later is not picked up
    const auto t = monitor.readTelemetry();
    EXPECT_TRUE(t.isAvailable);
    EXPECT_EQ(t.chipInfo, QStringLiteral("Apple M1 Pro"));
    EXPECT_FALSE(t.unavailableReason);
    ASSERT_EQ(t.sensors.size(), 2u);
    EXPECT_EQ(t.sensors[0].id, QStringLiteral("Tp09"));
    EXPECT_EQ(t.sensors[0].temperature, 61.0);
    EXPECT_EQ(t.sensors[1].id, QStringLiteral("Tg3X"));
    EXPECT_EQ(t.sensors[1].category, C::gpu);
}

TEST(TelemetrySmc, ProbeBoundsAndRequestShape)
{
    auto smc = std::make_shared<FakeSMC>();
    const std::pair<double, bool> readings[] = {{150.0, false}, {0.0, false}, {149.9, true}, {0.1, true}, {-5, false}};
    SMCThermalMonitor monitor(smc, ChipType::m1, fixedState(std::nullopt));
    for (const auto& [celsius, plausible] : readings) {
        SCOPED_TRACE(celsius);
        smc->setTemperature("Tx00", celsius);
        const auto v = monitor.probe("Tx00");
        EXPECT_EQ(v.has_value(), plausible);
        if (v) {
            EXPECT_NEAR(*v, celsius, 1.0 / 128);
        }
    }
    EXPECT_EQ(smc->lastReadSize, 2u);  // the reported size is what is asked for

    smc->keys["Tbig"] = {"ui8", std::vector<quint8>(40, 7)};
    EXPECT_EQ(monitor.readKeyBytes("Tbig", 40)->size(), 32u);  // at most the block's 32 bytes
    EXPECT_EQ(monitor.readKeyBytes("Tbig", 3)->size(), 3u);
    EXPECT_FALSE(monitor.readKeyInfo("None"));
    EXPECT_FALSE(monitor.keyAtIndex(0));  // nothing listed
    EXPECT_FALSE(monitor.readKeyCount());
    smc->keys["Tbad"] = {"sp78", {0x30, 0}, true};  // key information refused
    EXPECT_FALSE(monitor.probe("Tbad"));
}

TEST(TelemetrySmc, FallsBackToChipTableThenGenericTable)
{
    auto smc = std::make_shared<FakeSMC>();
    smc->setTemperature("Tp2a", 50);  // table E row (m3)
    smc->setTemperature("Tm02", 40);  // in E and in J
    smc->setTemperature("TC0P", 60);  // table I only: not tried for m3
    SMCThermalMonitor m3(smc, ChipType::m3);
    EXPECT_EQ(m3.discoveredKeys(),
              (std::vector<SMCSensorKey>{{"Tp2a", "CPU E-Core 1", C::cpu}, {"Tm02", "Memory 1", C::memory}}));

    auto generic = std::make_shared<FakeSMC>();
    generic->setTemperature("Tz00", 44);  // only the generic table names it for an Intel chip
    SMCThermalMonitor intel(generic, ChipType::intelCore);
    EXPECT_EQ(intel.discoveredKeys(), (std::vector<SMCSensorKey>{{"Tz00", "ANE", C::other}}));
}

TEST(TelemetrySmc, EnumerationStopsAt500Indices)
{
    auto smc = std::make_shared<FakeSMC>();
    for (int i = 0; i < 600; ++i) smc->listed.push_back(QStringLiteral("T%1").arg(i, 3, 36, QLatin1Char('0')));
    smc->setTemperature(smc->listed[10], 30);
    smc->setTemperature(smc->listed[550], 30);
    SMCThermalMonitor monitor(smc, ChipType::m2);
    ASSERT_EQ(monitor.discoveredKeys().size(), 1u);
    EXPECT_EQ(monitor.discoveredKeys()[0].key, smc->listed[10]);
}

TEST(TelemetrySmc, EstimateWhenUnavailableOrSilent)
{
    struct Case {
        std::optional<ProcessThermalState> state;
        double celsius;
    } cases[] = {{ProcessThermalState::nominal, 45},
                 {ProcessThermalState::fair, 65},
                 {ProcessThermalState::serious, 85},
                 {ProcessThermalState::critical, 100}};
    for (const auto& c : cases) {
        SMCThermalMonitor monitor(std::make_shared<UnavailableSMCTransport>(), ChipType::m1Pro, fixedState(c.state));
        EXPECT_FALSE(monitor.isConnected());
        EXPECT_EQ(monitor.connection(), 0u);
        const auto t = monitor.readTelemetry();
        EXPECT_TRUE(t.isAvailable);
        ASSERT_EQ(t.sensors.size(), 1u);
        EXPECT_EQ(t.sensors[0].id, QStringLiteral("system_thermal"));
        EXPECT_EQ(t.sensors[0].name, QStringLiteral("System Thermal State"));
        EXPECT_EQ(t.sensors[0].category, C::cpu);
        EXPECT_EQ(t.sensors[0].temperature, c.celsius);
        EXPECT_EQ(t.chipInfo, QStringLiteral("Apple M1 Pro (estimated from thermal state)"));
    }

    // Connected, but no key answers: the estimate too.
    auto silent = std::make_shared<FakeSMC>();
    SMCThermalMonitor quiet(silent, ChipType::m2, fixedState(ProcessThermalState::fair));
    EXPECT_TRUE(quiet.isConnected());
    EXPECT_TRUE(quiet.discoveredKeys().empty());
    EXPECT_EQ(quiet.readTelemetry().sensors.at(0).temperature, 65);

    // Without any thermal state nothing is invented.
    SMCThermalMonitor none(std::make_shared<UnavailableSMCTransport>(), ChipType::unknown);
    const auto t = none.readTelemetry();
    EXPECT_FALSE(t.isAvailable);
    EXPECT_TRUE(t.sensors.empty());
    EXPECT_EQ(t.unavailableReason, QStringLiteral("No temperature sensors found."));
    EXPECT_EQ(t.chipInfo, QStringLiteral("Unknown"));
}

TEST(TelemetrySmc, ConnectionIsClosedOnlyWhenOpened)
{
    auto smc = std::make_shared<FakeSMC>();
    {
        SMCThermalMonitor monitor(smc, ChipType::m1);
    }
    EXPECT_EQ(smc->closedWith, 77u);

    auto refusing = std::make_shared<FakeSMC>();
    refusing->refuseOpen = true;
    refusing->setTemperature("Tp09", 50);
    {
        SMCThermalMonitor monitor(refusing, ChipType::m1, fixedState(ProcessThermalState::nominal));
        EXPECT_FALSE(monitor.isConnected());
        EXPECT_FALSE(monitor.probe("Tp09"));
        EXPECT_EQ(monitor.readTelemetry().sensors.at(0).id, QStringLiteral("system_thermal"));
    }
    EXPECT_FALSE(refusing->closedWith);
    EXPECT_EQ(refusing->calls, 0);
}
