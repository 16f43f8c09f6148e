// A small program the storage_walk benchmark execs to read the peak memory of one walk of ours on its own, the way
// it reads du's and gdu's (a fork of the benchmark would start from the benchmark's pages).
//
//   bench_storage_walk_runner scan|folder <threads> <root>...
//   bench_storage_walk_runner repeat <scans> <threads> <root>...
//
// scan: scanDiskUsage over the roots; folder: WorkflowScanner::folderSize of every root. Prints the bytes.
// repeat: that many scans, one after another as the application runs them (each on a thread of its own), and
// prints the resident size in KiB after each, one line per scan.

#include "storage/disk_usage/disk_usage_scanner.h"
#include "storage/workflow_scanner.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace {

long residentKib()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : -1;
}

qint64 scan(const QStringList& roots, int threads)
{
    tc::DiskScanOptions options;
    options.home = QStringLiteral("/nonexistent-home");
    options.threads = threads;
    return tc::scanDiskUsage([] { return false; }, roots, 0, 0, true, {}, options).scannedBytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "repeat") == 0) {
        const int scans = std::atoi(argv[2]);
        const int threads = std::atoi(argv[3]);
        QStringList roots;
        for (int i = 4; i < argc; ++i) roots << QString::fromLocal8Bit(argv[i]);
        std::printf("0 %ld\n", residentKib());
        for (int i = 1; i <= scans; ++i) {
            std::thread([&] { scan(roots, threads); }).join();
            std::printf("%d %ld\n", i, residentKib());
            std::fflush(stdout);
        }
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s scan|folder <threads> <root>... | repeat <scans> <threads> <root>...\n",
                     argv[0]);
        return 2;
    }
    QStringList roots;
    for (int i = 3; i < argc; ++i) roots << QString::fromLocal8Bit(argv[i]);
    qint64 bytes = 0;
    if (std::strcmp(argv[1], "scan") == 0) {
        bytes = scan(roots, std::atoi(argv[2]));
    } else if (std::strcmp(argv[1], "folder") == 0) {
        const tc::WorkflowScanner scanner;
        for (const QString& root : roots) bytes += scanner.folderSize(root);
    } else {
        return 2;
    }
    std::printf("%lld\n", static_cast<long long>(bytes));
    return 0;
}
