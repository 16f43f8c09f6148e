#include "tests/support/storage_screen_fakes.h"

#include "core/logger.h"

namespace tc {

void FixedCachedSnapshot::clearCachedSnapshot(std::function<void()> done)
{
    ++clears;
    snapshot.reset();
    if (logger)
        logger->info(LogCategory::userAction, QStringLiteral("Cleared cached snapshot"),
                     LogMetadata{{QStringLiteral("target"), QStringLiteral("storage")}});
    emit changed();
    if (done) done();
}

}  // namespace tc
