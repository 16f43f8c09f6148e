#include "telemetry/smc/smc_key_tables.h"

#include <initializer_list>
#include <span>

namespace tc {

QString description(ChipType chip)
{
    switch (chip) {
    case ChipType::m1: return QStringLiteral("Apple M1");
    case ChipType::m1Pro: return QStringLiteral("Apple M1 Pro");
    case ChipType::m1Max: return QStringLiteral("Apple M1 Max");
    case ChipType::m1Ultra: return QStringLiteral("Apple M1 Ultra");
    case ChipType::m2: return QStringLiteral("Apple M2");
    case ChipType::m2Pro: return QStringLiteral("Apple M2 Pro");
    case ChipType::m2Max: return QStringLiteral("Apple M2 Max");
    case ChipType::m2Ultra: return QStringLiteral("Apple M2 Ultra");
    case ChipType::m3: return QStringLiteral("Apple M3");
    case ChipType::m3Pro: return QStringLiteral("Apple M3 Pro");
    case ChipType::m3Max: return QStringLiteral("Apple M3 Max");
    case ChipType::m4: return QStringLiteral("Apple M4");
    case ChipType::m4Pro: return QStringLiteral("Apple M4 Pro");
    case ChipType::m4Max: return QStringLiteral("Apple M4 Max");
    case ChipType::m5: return QStringLiteral("Apple M5");
    case ChipType::m5Pro: return QStringLiteral("Apple M5 Pro");
    case ChipType::m5Max: return QStringLiteral("Apple M5 Max");
    case ChipType::intelCore: return QStringLiteral("Intel Core");
    case ChipType::intelXeon: return QStringLiteral("Intel Xeon");
    case ChipType::unknown: break;
    }
    return QStringLiteral("Unknown");
}

namespace {

using C = ThermalSensor::SensorCategory;

struct SMCKeyRow {
    const char* key;
    const char* name;
    C category;
};

// A
const SMCKeyRow kTableA[] = {
    {"Tp09", "CPU E-Core 1", C::cpu}, {"Tp0T", "CPU E-Core 2", C::cpu}, {"Tp01", "CPU P-Core 1", C::cpu},
    {"Tp05", "CPU P-Core 2", C::cpu}, {"Tp0D", "CPU P-Core 3", C::cpu}, {"Tp0H", "CPU P-Core 4", C::cpu},
    {"Tg05", "GPU 1", C::gpu},        {"Tg0D", "GPU 2", C::gpu},        {"Tg0L", "GPU 3", C::gpu},
    {"Tg0T", "GPU 4", C::gpu},        {"Tm02", "Memory 1", C::memory},  {"Tm06", "Memory 2", C::memory},
    {"TH0x", "SSD", C::ssd},          {"Tz00", "ANE 1", C::other},      {"Tz01", "ANE 2", C::other},
};

// B
const SMCKeyRow kTableB[] = {
    {"Tp09", "CPU E-Core 1", C::cpu},  {"Tp0T", "CPU E-Core 2", C::cpu},  {"Tp01", "CPU P-Core 1", C::cpu},
    {"Tp05", "CPU P-Core 2", C::cpu},  {"Tp0D", "CPU P-Core 3", C::cpu},  {"Tp0H", "CPU P-Core 4", C::cpu},
    {"Tp0L", "CPU P-Core 5", C::cpu},  {"Tp0P", "CPU P-Core 6", C::cpu},  {"Tp0X", "CPU P-Core 7", C::cpu},
    {"Tp0b", "CPU P-Core 8", C::cpu},  {"Tg05", "GPU Cluster 1", C::gpu}, {"Tg0D", "GPU Cluster 2", C::gpu},
    {"Tg0L", "GPU Cluster 3", C::gpu}, {"Tg0T", "GPU Cluster 4", C::gpu}, {"Tg0f", "GPU Cluster 5", C::gpu},
    {"Tg0j", "GPU Cluster 6", C::gpu}, {"Tm02", "Memory 1", C::memory},   {"Tm06", "Memory 2", C::memory},
    {"Tm0a", "Memory 3", C::memory},   {"Tm0e", "Memory 4", C::memory},   {"TH0x", "SSD", C::ssd},
    {"Tz00", "ANE 1", C::other},       {"Tz01", "ANE 2", C::other},
};

// C
const SMCKeyRow kTableC[] = {
    {"Tp1h", "CPU E-Core 1", C::cpu}, {"Tp1t", "CPU E-Core 2", C::cpu}, {"Tp1p", "CPU E-Core 3", C::cpu},
    {"Tp1l", "CPU E-Core 4", C::cpu}, {"Tp01", "CPU P-Core 1", C::cpu}, {"Tp05", "CPU P-Core 2", C::cpu},
    {"Tp09", "CPU P-Core 3", C::cpu}, {"Tp0D", "CPU P-Core 4", C::cpu}, {"Tg0f", "GPU 1", C::gpu},
    {"Tg0j", "GPU 2", C::gpu},        {"Tm02", "Memory 1", C::memory},  {"Tm06", "Memory 2", C::memory},
    {"TH0x", "SSD", C::ssd},          {"Tz00", "ANE", C::other},
};

// D
const SMCKeyRow kTableD[] = {
    {"Tp1h", "CPU E-Core 1", C::cpu},  {"Tp1t", "CPU E-Core 2", C::cpu},  {"Tp1p", "CPU E-Core 3", C::cpu},
    {"Tp1l", "CPU E-Core 4", C::cpu},  {"Tp01", "CPU P-Core 1", C::cpu},  {"Tp05", "CPU P-Core 2", C::cpu},
    {"Tp09", "CPU P-Core 3", C::cpu},  {"Tp0D", "CPU P-Core 4", C::cpu},  {"Tp0H", "CPU P-Core 5", C::cpu},
    {"Tp0L", "CPU P-Core 6", C::cpu},  {"Tp0P", "CPU P-Core 7", C::cpu},  {"Tp0X", "CPU P-Core 8", C::cpu},
    {"Tg0f", "GPU Cluster 1", C::gpu}, {"Tg0j", "GPU Cluster 2", C::gpu}, {"Tg0n", "GPU Cluster 3", C::gpu},
    {"Tg0r", "GPU Cluster 4", C::gpu}, {"Tm02", "Memory 1", C::memory},   {"Tm06", "Memory 2", C::memory},
    {"Tm0a", "Memory 3", C::memory},   {"Tm0e", "Memory 4", C::memory},   {"TH0x", "SSD", C::ssd},
    {"Tz00", "ANE", C::other},
};

// E
const SMCKeyRow kTableE[] = {
    {"Tp2a", "CPU E-Core 1", C::cpu}, {"Tp2e", "CPU E-Core 2", C::cpu}, {"Tp2i", "CPU E-Core 3", C::cpu},
    {"Tp2m", "CPU E-Core 4", C::cpu}, {"Tp01", "CPU P-Core 1", C::cpu}, {"Tp05", "CPU P-Core 2", C::cpu},
    {"Tp09", "CPU P-Core 3", C::cpu}, {"Tp0D", "CPU P-Core 4", C::cpu}, {"Tg0v", "GPU 1", C::gpu},
    {"Tg0z", "GPU 2", C::gpu},        {"Tm02", "Memory 1", C::memory},  {"Tm06", "Memory 2", C::memory},
    {"TH0x", "SSD", C::ssd},          {"Tz00", "ANE", C::other},
};

// F
const SMCKeyRow kTableF[] = {
    {"Tp2a", "CPU E-Core 1", C::cpu},  {"Tp2e", "CPU E-Core 2", C::cpu},  {"Tp2i", "CPU E-Core 3", C::cpu},
    {"Tp2m", "CPU E-Core 4", C::cpu},  {"Tp2q", "CPU E-Core 5", C::cpu},  {"Tp2u", "CPU E-Core 6", C::cpu},
    {"Tp01", "CPU P-Core 1", C::cpu},  {"Tp05", "CPU P-Core 2", C::cpu},  {"Tp09", "CPU P-Core 3", C::cpu},
    {"Tp0D", "CPU P-Core 4", C::cpu},  {"Tp0H", "CPU P-Core 5", C::cpu},  {"Tp0L", "CPU P-Core 6", C::cpu},
    {"Tp0P", "CPU P-Core 7", C::cpu},  {"Tp0X", "CPU P-Core 8", C::cpu},  {"Tp0b", "CPU P-Core 9", C::cpu},
    {"Tp0f", "CPU P-Core 10", C::cpu}, {"Tp0j", "CPU P-Core 11", C::cpu}, {"Tp0n", "CPU P-Core 12", C::cpu},
    {"Tg0v", "GPU Cluster 1", C::gpu}, {"Tg0z", "GPU Cluster 2", C::gpu}, {"Tg14", "GPU Cluster 3", C::gpu},
    {"Tg18", "GPU Cluster 4", C::gpu}, {"Tg1c", "GPU Cluster 5", C::gpu}, {"Tg1g", "GPU Cluster 6", C::gpu},
    {"Tm02", "Memory 1", C::memory},   {"Tm06", "Memory 2", C::memory},   {"Tm0a", "Memory 3", C::memory},
    {"Tm0e", "Memory 4", C::memory},   {"TH0x", "SSD", C::ssd},           {"Tz00", "ANE", C::other},
};

// G
const SMCKeyRow kTableG[] = {
    {"Tp3a", "CPU E-Core 1", C::cpu},
    {"Tp3e", "CPU E-Core 2", C::cpu},
    {"Tp3i", "CPU E-Core 3", C::cpu},
    {"Tp3m", "CPU E-Core 4", C::cpu},
    {"Tp01", "CPU P-Core 1", C::cpu},
    {"Tp05", "CPU P-Core 2", C::cpu},
    {"Tp09", "CPU P-Core 3", C::cpu},
    {"Tp0D", "CPU P-Core 4", C::cpu},
    {"Tp0H", "CPU P-Core 5", C::cpu},
    {"Tp0L", "CPU P-Core 6", C::cpu},
    {"Tg0v", "GPU 1", C::gpu},
    {"Tg0z", "GPU 2", C::gpu},
    {"Tm02", "Memory 1", C::memory},
    {"Tm06", "Memory 2", C::memory},
    {"TH0x", "SSD", C::ssd},
    {"Tz00", "ANE", C::other},
    {"Tp2a", "CPU E-Core 1 (alt)", C::cpu},
    {"Tp2e", "CPU E-Core 2 (alt)", C::cpu},
};

// H
const SMCKeyRow kTableH[] = {
    {"Tp3a", "CPU E-Core 1", C::cpu},  {"Tp3e", "CPU E-Core 2", C::cpu},     {"Tp3i", "CPU E-Core 3", C::cpu},
    {"Tp3m", "CPU E-Core 4", C::cpu},  {"Tp01", "CPU P-Core 1", C::cpu},     {"Tp05", "CPU P-Core 2", C::cpu},
    {"Tp09", "CPU P-Core 3", C::cpu},  {"Tp0D", "CPU P-Core 4", C::cpu},     {"Tp0H", "CPU P-Core 5", C::cpu},
    {"Tp0L", "CPU P-Core 6", C::cpu},  {"Tp0P", "CPU P-Core 7", C::cpu},     {"Tp0X", "CPU P-Core 8", C::cpu},
    {"Tp0b", "CPU P-Core 9", C::cpu},  {"Tp0f", "CPU P-Core 10", C::cpu},    {"Tp0j", "CPU P-Core 11", C::cpu},
    {"Tp0n", "CPU P-Core 12", C::cpu}, {"Tg0v", "GPU Cluster 1", C::gpu},    {"Tg0z", "GPU Cluster 2", C::gpu},
    {"Tg14", "GPU Cluster 3", C::gpu}, {"Tg18", "GPU Cluster 4", C::gpu},    {"Tg1c", "GPU Cluster 5", C::gpu},
    {"Tg1g", "GPU Cluster 6", C::gpu}, {"Tm02", "Memory 1", C::memory},      {"Tm06", "Memory 2", C::memory},
    {"Tm0a", "Memory 3", C::memory},   {"Tm0e", "Memory 4", C::memory},      {"TH0x", "SSD", C::ssd},
    {"Tz00", "ANE", C::other},         {"Tp2a", "CPU E-Core (alt)", C::cpu},
};

// I
const SMCKeyRow kTableI[] = {
    {"TC0P", "CPU Proximity", C::cpu},
    {"TC0D", "CPU Die", C::cpu},
    {"TC0E", "CPU Die 2", C::cpu},
    {"TC0F", "CPU Die 3", C::cpu},
    {"TCXC", "CPU Core", C::cpu},
    {"TCXc", "CPU Core", C::cpu},
    {"TC1C", "CPU Core 1", C::cpu},
    {"TC2C", "CPU Core 2", C::cpu},
    {"TC3C", "CPU Core 3", C::cpu},
    {"TC4C", "CPU Core 4", C::cpu},
    {"TC5C", "CPU Core 5", C::cpu},
    {"TC6C", "CPU Core 6", C::cpu},
    {"TC7C", "CPU Core 7", C::cpu},
    {"TC8C", "CPU Core 8", C::cpu},
    {"TCAD", "CPU Package", C::cpu},
    {"TG0P", "GPU Proximity", C::gpu},
    {"TG0D", "GPU Die", C::gpu},
    {"TG0T", "GPU Temperature", C::gpu},
    {"TGDD", "GPU Die Diode", C::gpu},
    {"Tm0P", "Memory Proximity", C::memory},
    {"TM0P", "Memory Bank A", C::memory},
    {"TM0S", "Memory Slot A", C::memory},
    {"TM1P", "Memory Bank B", C::memory},
    {"TH0P", "HDD Proximity", C::ssd},
    {"TH0a", "SSD 1", C::ssd},
    {"TH0b", "SSD 2", C::ssd},
    {"TB0T", "Battery TS1", C::battery},
    {"TB1T", "Battery TS2", C::battery},
    {"TB2T", "Battery TS3", C::battery},
    {"TA0P", "Ambient", C::ambient},
    {"TA1P", "Ambient 2", C::ambient},
    {"Ts0P", "Palm Rest", C::other},
    {"TW0P", "Thunderbolt", C::other},
};

// J
const SMCKeyRow kTableJ[] = {
    {"Tp01", "CPU P-Core 1", C::cpu}, {"Tp05", "CPU P-Core 2", C::cpu}, {"Tp09", "CPU Core", C::cpu},
    {"Tm02", "Memory", C::memory},    {"TH0x", "SSD", C::ssd},          {"Tz00", "ANE", C::other},
};

using Table = std::span<const SMCKeyRow>;

void append(std::vector<SMCSensorKey>& out, Table table)
{
    for (const SMCKeyRow& row : table)
        out.push_back({QLatin1StringView(row.key), QLatin1StringView(row.name), row.category});
}

std::vector<SMCSensorKey> rowsOf(std::initializer_list<Table> tables)
{
    std::vector<SMCSensorKey> out;
    for (Table t : tables) append(out, t);
    return out;
}

}  // namespace

std::vector<SMCSensorKey> knownSensorKeys(ChipType chip)
{
    switch (chip) {
    case ChipType::m1: return rowsOf({kTableA});
    case ChipType::m1Pro:
    case ChipType::m1Max:
    case ChipType::m1Ultra: return rowsOf({kTableB});
    case ChipType::m2: return rowsOf({kTableC});
    case ChipType::m2Pro:
    case ChipType::m2Max:
    case ChipType::m2Ultra: return rowsOf({kTableD});
    case ChipType::m3: return rowsOf({kTableE});
    case ChipType::m3Pro:
    case ChipType::m3Max: return rowsOf({kTableF});
    case ChipType::m4: return rowsOf({kTableG});
    case ChipType::m4Pro:
    case ChipType::m4Max: return rowsOf({kTableH});
    case ChipType::m5:
    case ChipType::m5Pro:
    case ChipType::m5Max: return rowsOf({kTableH, kTableF});
    case ChipType::intelCore:
    case ChipType::intelXeon: return rowsOf({kTableI});
    case ChipType::unknown: return rowsOf({kTableI, kTableJ});
    }
    return {};
}

std::vector<SMCSensorKey> genericSensorKeys() { return rowsOf({kTableJ}); }

SMCSensorKey sensorInfo(const QString& key)
{
    const Table named[] = {kTableA, kTableB, kTableC, kTableD, kTableE, kTableF, kTableG, kTableH, kTableI};
    for (Table table : named) {
        for (const SMCKeyRow& row : table) {
            if (key == QLatin1StringView(row.key)) return {key, QLatin1StringView(row.name), row.category};
        }
    }
    const QString k = key.toLower();
    auto starts = [&](const char* prefix) { return k.startsWith(QLatin1StringView(prefix)); };
    if (starts("tc") || starts("tp")) {
        QString name;
        if (k.contains(QLatin1Char('p')) && !starts("tp0"))
            name = QStringLiteral("CPU Performance Core");
        else if (k.contains(QLatin1Char('e')))
            name = QStringLiteral("CPU Efficiency Core");
        else if (!starts("tp"))
            name = QStringLiteral("CPU");
        else if (k.contains(QLatin1Char('9')))
            name = QStringLiteral("CPU Efficiency Core");
        else
            name = QStringLiteral("CPU");
        return {key, name, C::cpu};
    }
    static const struct {
        const char* prefix;
        const char* name;
        C category;
    } prefixes[] = {
        {"tg", "GPU", C::gpu},           {"tm", "Memory", C::memory},   {"th", "SSD", C::ssd},
        {"tb", "Battery", C::battery},   {"ta", "Ambient", C::ambient}, {"tz", "Neural Engine", C::other},
        {"tw", "Thunderbolt", C::other},
    };
    for (const auto& p : prefixes) {
        if (starts(p.prefix)) return {key, QLatin1StringView(p.name), p.category};
    }
    return {key, QStringLiteral("Sensor ") + key, C::other};
}

}  // namespace tc
