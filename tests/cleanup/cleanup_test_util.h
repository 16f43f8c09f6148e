#pragma once

// Helpers of the cleanup tests: running a task to its end, and small file trees.

#include "platform/async_task.h"
#include "tests/support/test_support.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace tc::test {

// Spawns the task and pumps the event loop until it ended; its value (empty when it did not end in time).
template <class T> std::optional<T> awaitTask(Task<T> task, int timeoutMs = 20000)
{
    auto handle = spawn(std::move(task));
    pumpUntil([&handle] { return handle.isDone(); }, timeoutMs);
    return handle.result();
}

// Writes `bytes` bytes to path, making the folders above it.
inline void writeFile(const QString& path, qint64 bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

}  // namespace tc::test
