#pragma once

// Fixture services for the growth, volumes and history screens: a growth environment on a fixture home
// (granted access, a command runner that answers nothing so the statvfs fall-back is used with a fixed
// capacity, recorded history in its own defaults), and a volume store whose mount table serves one external
// volume, with a scan controller on a duplicate finder that never runs.

#include "core/l10n.h"
#include "platform/clock.h"
#include "storage/storage_growth_tracker.h"
#include "storage/stores/full_disk_access_gate.h"
#include "storage/stores/growth_environment.h"
#include "storage/stores/volume_scan_controller.h"
#include "storage/volumes/volume_store.h"
#include "tests/support/fake_command_runner.h"
#include "tests/ui_screens/storage_fixtures.h"

namespace tc::test {

class GrantedGate final : public FullDiskAccessGate {
public:
    std::optional<bool> cached() const override { return true; }
    std::function<bool()> prober() const override
    {
        return [] { return true; };
    }
    void remember(bool) override {}
    bool ensure(const QString&) override { return true; }
};

// One external volume at /media/fixture/Backup (8:17) next to the root file system.
class FixtureVolumes final : public VolumeSystem {
public:
    bool withExternal = true;
    std::optional<QByteArray> mountInfo() const override
    {
        QByteArray table = "25 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n";
        if (withExternal) table += "30 25 8:17 / /media/fixture/Backup ro,nosuid - exfat /dev/sdb1 rw\n";
        return table;
    }
    std::optional<FileSystemCapacity> capacity(const QString& path) const override
    {
        if (path == QLatin1String("/")) return FileSystemCapacity{500'000'000'000, 120'000'000'000, std::nullopt};
        return FileSystemCapacity{2'000'000'000'000, 140'000'000'000, std::nullopt};
    }
    BlockDeviceFacts deviceFacts(unsigned major, unsigned minor) const override
    {
        BlockDeviceFacts f;
        if (major == 8 && minor == 1) f.uuid = QStringLiteral("ROOT-UUID");
        if (major == 8 && minor == 17) {
            f.uuid = QStringLiteral("BACKUP-UUID");
            f.label = QStringLiteral("Backup");
            f.removable = true;
        }
        return f;
    }
};

// A duplicate finder that is never busy and finds nothing.
class IdleDuplicateFinder final : public VolumeDuplicateFinder {
public:
    bool isScanning() const override { return busy; }
    bool tryBeginScan() override { return !busy; }
    DuplicateScanResult scan(const QStringList&, const CancelProbe&) override { return {}; }
    void endScan() override {}
    void cancel() override {}
    bool busy = false;
};

struct GrowthWorld : StorageWorld {
    static constexpr qint64 GiB = qint64(1) << 30;
    GrantedGate gate;
    FakeCommandRunner runner;
    std::unique_ptr<UserDefaults> historyDefaults;
    std::unique_ptr<StorageGrowthTracker> volumeHistory;
    std::unique_ptr<StorageGrowthTracker> sourceHistory;
    GrowthEnvironment growth;
    std::shared_ptr<FixtureVolumes> volumeSystem = std::make_shared<FixtureVolumes>();
    ReportsFolder reports{QString()};
    std::unique_ptr<VolumeStore> volumes;
    IdleDuplicateFinder finder;
    std::unique_ptr<VolumeScanController> volumeScans;

    // Ends only once pool work reading its trackers is done (see ~ScreenWorld).
    ~GrowthWorld() { waitForGlobalPoolsIdle(); }

    GrowthWorld()
    {
        reports = ReportsFolder(dir.path() + QStringLiteral("/reports"));
        historyDefaults = std::make_unique<UserDefaults>(dir.file(QStringLiteral("history.json")));
        volumeHistory = std::make_unique<StorageGrowthTracker>(*historyDefaults, clock);
        sourceHistory = std::make_unique<StorageGrowthTracker>(
            *historyDefaults, clock, GrowthEnvironment::kSourceHistoryKey, QStringLiteral("test.sources"));
        growth.jobs = jobs.get();
        growth.access = &gate;
        growth.runner = &runner;
        growth.clock = &clock;
        growth.reports = reports;
        growth.home = home;
        growth.volumeHistory = volumeHistory.get();
        growth.sourceHistory = sourceHistory.get();
        growth.fileSystem = [](const QString&) {
            return std::optional<FileSystemCapacity>({500 * GiB, 120 * GiB, std::nullopt});
        };
        growth.trash = std::make_shared<FixtureTrash>(dir.path() + QStringLiteral("/GrowthTrash"));
    }

    void startVolumes()
    {
        volumes = std::make_unique<VolumeStore>(VolumeStore::Dependencies{volumeSystem, reports, &clock, false});
        VolumeStore* store = volumes.get();
        VolumeScanController::Dependencies deps{jobs.get(), &gate, &finder, reports,
                                                [store](const QString& id) { return store->volume(id).has_value(); }};
        volumeScans = std::make_unique<VolumeScanController>(deps);
    }

    // Daily history entries: `days` days up to yesterday, used space growing by `perDay` GiB a day up to
    // `usedNowGiB` today (on a 500 GiB disk).
    void recordHistory(int days, double usedNowGiB, double perDay)
    {
        std::vector<StorageHistory> entries;
        for (int d = days; d >= 1; --d) {
            StorageHistory h;
            h.timestamp = clock.now().addDays(-d);
            const double used = usedNowGiB - perDay * d;
            h.freeBytes = qint64((500.0 - used) * double(GiB));
            h.folderSizes.insert(home + QStringLiteral("/Downloads"), 1'000'000'000 + d);
            entries.push_back(h);
        }
        volumeHistory->saveHistory(entries);
    }

    // du answers these sizes (bytes) for folders below the home, given relative to it; other paths are walked.
    void answerSizes(std::map<QString, qint64> sizes)
    {
        const QString base = home;
        runner.setFallback([base, sizes](const FakeCommandRunner::Call& call) -> std::optional<ShellResult> {
            if (!call.isProcess || !call.proc.executable.endsWith(QLatin1String("/du")) ||
                call.proc.arguments.isEmpty())
                return std::nullopt;
            const QString path = call.proc.arguments.last();
            for (const auto& [relative, bytes] : sizes)
                if (path == base + QLatin1Char('/') + relative)
                    return FakeCommandRunner::result(QString::number(bytes / 1024) + QStringLiteral("\t") + path +
                                                     QLatin1Char('\n'));
            return std::nullopt;
        });
    }

    // The growth cache as a finished scan in this process left it (no new scan starts within the week).
    void seedCategories(const std::map<QString, quint64>& sizes, CategoryTopFiles files)
    {
        growth.cache.categories =
            withTotals(defaultCategories([](const QString& k) { return L10n::string(k); }), sizes);
        growth.cache.topFiles = std::move(files);
        growth.cache.lastCategoryScanAt = clock.now();
        growth.cache.didLoadGrowthReport = true;
    }

    ScreenEnvironment growthEnvironment()
    {
        ScreenEnvironment env = environment();
        env.growth = &growth;
        env.volumes = volumes.get();
        env.volumeScans = volumeScans.get();
        env.revealer = &revealer;
        return env;
    }
};

}  // namespace tc::test
