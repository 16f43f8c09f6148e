#pragma once

// A state snapshot: a small record of the machine's state at one moment (CPU, memory, disk, network and
// battery, each optional). The logger keeps the last 50 in memory; they are never written to logs.json.
// Every field whose name ends in GB counts bytes divided by 2^30.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace tc {

struct StateSnapshot {
    // One process of a top list: its measured value in the unit of the list it came from.
    struct ProcessState {
        QString name;
        qint32 pid = 0;
        double value = 0;

        friend bool operator==(const ProcessState&, const ProcessState&) = default;
        QJsonObject toJson() const;
        static std::optional<ProcessState> fromJson(const QJsonObject& object);
    };

    struct CPUState {
        double usagePercent = 0;  // the busy share of processor time, 0...100
        std::optional<double> temperature;
        std::vector<ProcessState> topProcesses;

        friend bool operator==(const CPUState&, const CPUState&) = default;
        QJsonObject toJson() const;
        static std::optional<CPUState> fromJson(const QJsonObject& object);
    };

    struct MemoryState {
        double usedGB = 0;
        double totalGB = 0;
        std::optional<QString> pressureLevel;  // "nominal", "warn" or "critical"
        double compressedGB = 0;
        double swapUsedGB = 0;
        std::vector<ProcessState> topProcesses;

        friend bool operator==(const MemoryState&, const MemoryState&) = default;
        QJsonObject toJson() const;
        static std::optional<MemoryState> fromJson(const QJsonObject& object);
    };

    struct DiskState {
        double usedGB = 0;
        double totalGB = 0;
        double freeGB = 0;
        double usedPercent = 0;  // a fraction from 0 to 1, not 0 to 100

        friend bool operator==(const DiskState&, const DiskState&) = default;
        QJsonObject toJson() const;
        static std::optional<DiskState> fromJson(const QJsonObject& object);
    };

    struct NetworkState {
        double downloadBytesPerSec = 0;
        double uploadBytesPerSec = 0;
        qint64 activeConnections = 0;
        std::vector<QString> topTalkers;

        friend bool operator==(const NetworkState&, const NetworkState&) = default;
        QJsonObject toJson() const;
        static std::optional<NetworkState> fromJson(const QJsonObject& object);
    };

    struct BatteryState {
        qint64 percentage = 0;
        bool isCharging = false;
        bool isPluggedIn = false;
        std::optional<qint64> healthPercent;
        std::optional<qint64> cycleCount;

        friend bool operator==(const BatteryState&, const BatteryState&) = default;
        QJsonObject toJson() const;
        static std::optional<BatteryState> fromJson(const QJsonObject& object);
    };

    QDateTime timestamp;  // when the logger's queue recorded it (UTC)
    std::optional<CPUState> cpu;
    std::optional<MemoryState> memory;
    std::optional<DiskState> disk;
    std::optional<NetworkState> network;
    std::optional<BatteryState> battery;

    friend bool operator==(const StateSnapshot&, const StateSnapshot&) = default;

    // {"timestamp"[, "cpu", "memory", "disk", "network", "battery"]}: absent parts are left out. The timestamp is
    // ISO 8601 text (whole seconds).
    QJsonObject toJson() const;
    // Every non-optional field is required; temperature, pressureLevel, healthPercent, cycleCount and the five
    // parts may be missing or null. Any other failure makes the snapshot unreadable.
    static std::optional<StateSnapshot> fromJson(const QJsonObject& object);
};

}  // namespace tc
