// The thread pool's workers are detached and may still be inside a scan while the process exits. The tables they
// read (catalogues, name lists, patterns) must outlive the exit handlers that destroy static objects.

#include "cleanup/commands/approved_command.h"
#include "cleanup/duplicates/duplicate_model.h"
#include "compatibility/software_catalog.h"
#include "core/language_manager.h"
#include "diagnosis/profiles/user_profile.h"
#include "monitoring/anomaly/anomaly_types.h"
#include "monitoring/config/monitor_types.h"
#include "storage/tool_environment.h"
#include "storage/workflow_catalogue.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace tc {
namespace {

// Reads every table in a loop, as a worker in the middle of a scan does.
void readTablesForever(std::atomic<bool>* started)
{
    for (;;) {
        qsizetype seen = 0;
        for (const DeveloperWorkflow& w : DeveloperWorkflow::catalogue())
            for (const auto& source : w.sources) seen += source.name.size() + source.relativePath.size();
        for (const auto& r : softwareCatalog()) seen += r.name.size();
        for (const auto& c : ApprovedCommand::all()) seen += c.id.size();
        for (const auto& p : UserProfile::builtInProfiles()) seen += p.name.size();
        for (const auto& l : LanguageManager::offeredLanguages()) seen += l.code.size();
        for (const QString& name : ToolEnvironment::toolVariableNames()) seen += name.size();
        seen += qsizetype(allMetricKinds().size() + allAnomalyTypes().size());
        seen += hasCopyMarker(QStringLiteral("Copy of notes (1).txt")) ? 1 : 0;
        if (seen > 0) started->store(true);
    }
}

TEST(TablesAtExit, AWorkerReadingTablesWhileTheProcessExitsReadsNothingFreed)
{
    // Each round is a child that exits while its worker reads; under the address sanitizer a table destroyed by
    // the exit handlers makes the child report the read and end with a failure.
    for (int round = 0; round < 20; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::atomic<bool> started{false};
            std::thread(readTablesForever, &started).detach();
            while (!started.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
        ASSERT_EQ(WEXITSTATUS(status), 0) << "round " << round;
    }
}

}  // namespace
}  // namespace tc
