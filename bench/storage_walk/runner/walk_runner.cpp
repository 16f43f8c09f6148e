// A small program the storage_walk benchmark execs to read the peak memory of one walk of ours on its own, the way
// it reads du's and gdu's (a fork of the benchmark would start from the benchmark's pages).
//
//   bench_storage_walk_runner scan|folder <threads> <root>...
//
// scan: scanDiskUsage over the roots; folder: WorkflowScanner::folderSize of every root. Prints the bytes.

#include "storage/disk_usage/disk_usage_scanner.h"
#include "storage/workflow_scanner.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s scan|folder <threads> <root>...\n", argv[0]);
        return 2;
    }
    QStringList roots;
    for (int i = 3; i < argc; ++i) roots << QString::fromLocal8Bit(argv[i]);
    qint64 bytes = 0;
    if (std::strcmp(argv[1], "scan") == 0) {
        tc::DiskScanOptions options;
        options.home = QStringLiteral("/nonexistent-home");
        options.threads = std::atoi(argv[2]);
        bytes = tc::scanDiskUsage([] { return false; }, roots, 0, 0, true, {}, options).scannedBytes;
    } else if (std::strcmp(argv[1], "folder") == 0) {
        const tc::WorkflowScanner scanner;
        for (const QString& root : roots) bytes += scanner.folderSize(root);
    } else {
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(bytes));
    return 0;
}
