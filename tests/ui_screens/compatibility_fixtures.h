#pragma once

// A compatibility store on fakes for the screen tests and screenshots: reports in a temporary folder, a fixed
// machine profile, a fake workspace, scripted measurements and a model hub on 127.0.0.1.

#include "compatibility/compatibility_store.h"
#include "core/logger.h"
#include "platform/defaults.h"
#include "tests/compatibility/fake_hub.h"
#include "tests/compatibility/fake_measurement.h"
#include "tests/support/fake_workspace.h"
#include "tests/support/manual_clock.h"
#include "tests/support/screen_fakes.h"
#include "tests/support/test_support.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/compatibility/compatibility_view.h"
#include "ui/screens/compatibility/compatibility_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>

#include <atomic>
#include <chrono>
#include <memory>

namespace tc::test {

inline constexpr qint64 kGB = 1073741824;

// Return pressed in a widget (a text field runs its returnPressed).
inline void pressReturn(QWidget* widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// An Apple-silicon profile: "Apple M2 Pro · 16 GB · 19-core GPU · 460 GB free · macOS 14.5".
inline MachineProfile appleProfile()
{
    MachineProfile m;
    m.chipName = QStringLiteral("Apple M2 Pro");
    m.arch = MachineArch::appleSilicon;
    m.performanceCores = 8;
    m.efficiencyCores = 4;
    m.totalCores = 12;
    m.gpuCores = 19;
    m.memoryBytes = 16 * kGB;
    m.freeMemoryBytes = qint64(5.2 * double(kGB));
    m.memoryBandwidthGBs = 200.0;
    m.hasProResHardware = true;
    m.diskFreeBytes = 460 * kGB;
    m.diskTotalBytes = 926 * kGB;
    m.macOSVersion = QStringLiteral("14.5");
    m.macOSMajor = 14;
    return m;
}

// What the Linux probe gives: the distribution and kernel, the graphics devices (one whose memory nothing tells), no
// GPU count, no bandwidth, "0.0" for the Mac's version, and the video hardware unknown.
inline MachineProfile linuxProfile()
{
    MachineProfile m;
    m.chipName = QStringLiteral("AMD Ryzen 7 7840U w/ Radeon 780M Graphics");
    m.arch = MachineArch::x86_64;
    m.performanceCores = 16;
    m.efficiencyCores = 0;
    m.totalCores = 16;
    m.memoryBytes = 32 * kGB;
    m.freeMemoryBytes = 21 * kGB;
    m.diskFreeBytes = 312 * kGB;
    m.diskTotalBytes = 954 * kGB;
    m.macOSVersion = QStringLiteral("0.0");
    m.macOSMajor = 0;
    m.platform = SoftwarePlatform::linuxOS;
    m.systemName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    m.kernelVersion = QStringLiteral("6.1.0-18-amd64");
    m.gpus = {{QStringLiteral("AMD/ATI Phoenix1"), 512 * 1048576LL},
              {QStringLiteral("NVIDIA Corporation"), std::nullopt, true}};
    m.hasHardwareH265Decode = std::nullopt;
    return m;
}

struct CompatWorld {
    TempDir dir;
    ManualClock clock{QDateTime(QDate(2026, 6, 1), QTime(8, 30), Qt::UTC)};
    TesmirLogger logger{QString(), clock};
    UserDefaults defaults{dir.file(QStringLiteral("defaults.json"))};
    FakeWorkspace workspace;
    std::shared_ptr<FakeMeasurement> measurement = std::make_shared<FakeMeasurement>();
    FakeHub hub;
    HuggingFaceProvider provider{defaults, logger, hub.baseUrl(), std::chrono::milliseconds(2000)};
    ManualScreenWriter writer;
    std::atomic<int> probes{0};
    MachineProfile profile = appleProfile();
    std::unique_ptr<CompatibilityStore> store;

    CompatWorld() { makeStore(); }
    ~CompatWorld() { dropStore(); }

    QString reportsDir() const { return dir.file(QStringLiteral("reports")); }

    void makeStore()
    {
        CompatibilityStore::Dependencies deps{ReportsFolder(reportsDir()), {}, nullptr, {}};
        deps.probe = [this] {
            ++probes;
            return profile;
        };
        deps.workspace = &workspace;
        deps.measurement = measurement;
        deps.clock = &clock;
        deps.logger = &logger;
        deps.defaults = &defaults;
        deps.hub = &provider;
        store = std::make_unique<CompatibilityStore>(std::move(deps));
        pumpUntil([&] { return store->isLoaded(); });
    }
    // Waits for the running-application look-ups, then drops the store (its queue runs every write).
    void dropStore()
    {
        pumpUntil([] { return compat::VerdictCard::pendingLookUps() == 0; });
        store.reset();
    }

    compat::CompatContext context() { return {store.get(), &defaults, &writer, nullptr}; }

    void setRunning(std::vector<QString> names)
    {
        std::vector<WorkspaceApplication> apps;
        qint32 pid = measurement->pid;
        for (const QString& name : names) {
            WorkspaceApplication app;
            app.pid = pid++;
            app.localizedName = name;
            apps.push_back(app);
        }
        workspace.setRunningApplications(std::move(apps));
    }
};

}  // namespace tc::test
