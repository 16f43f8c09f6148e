#include "platform/async_task.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace tc::detail {

void taskMisuse(const char* what)
{
    std::fprintf(stderr, "tc::Task misuse: %s\n", what);
    std::abort();
}

void reportSpawnedTaskError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        qWarning("A spawned task ended with an exception: %s", e.what());
    } catch (...) {
        qWarning("A spawned task ended with an exception");
    }
}

}  // namespace tc::detail
