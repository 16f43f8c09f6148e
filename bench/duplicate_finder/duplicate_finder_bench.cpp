// The duplicate finder against jdupes and rmlint on one tree.
//
//   bench_duplicate_finder ROOT     the tree of make_dup_tree.py (at least 200,000 files)
//   TC_BENCH_SMOKE=1 bench_duplicate_finder     a small tree of its own; checks the groups only
//   TC_BENCH_SKIP_RMLINT=1                      leaves rmlint out
//
// One untimed pass of our finder warms the cache; then one timed run each: our finder in full mode with ROOT as
// start folder, `jdupes -r -H -q ROOT`, and `rmlint -T df -o fdupes:<file> ROOT`. Prints the times, the ratios to
// jdupes, our peak RSS, and whether our groups equal jdupes' (sorted path sets). Exit status 1 when they differ.

#include "cleanup/duplicates/duplicate_finder.h"
#include "core/logger.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "storage/growth/growth_cleanup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <thread>

namespace {

using Groups = std::set<std::set<QString>>;

bool smoke()
{
    const char* v = std::getenv("TC_BENCH_SMOKE");
    return v && *v && *v != '0';
}

// Groups separated by blank lines, one path a line (jdupes and the fdupes format).
Groups parseBlankSeparated(const QString& text)
{
    Groups groups;
    std::set<QString> current;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().isEmpty()) {
            if (current.size() > 1) groups.insert(current);
            current.clear();
        } else {
            current.insert(line);
        }
    }
    if (current.size() > 1) groups.insert(current);
    return groups;
}

Groups ours(const tc::DuplicateScanResult& r)
{
    Groups groups;
    for (const auto& g : r.groups) {
        std::set<QString> paths;
        for (const auto& f : g.files) paths.insert(f.path);
        groups.insert(paths);
    }
    return groups;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs a tool to its end (on a thread of its own: the runner never blocks the main thread).
std::optional<tc::ShellResult> runTool(const QString& exe, const QStringList& args, const QString& cwd)
{
    if (!QFile::exists(exe)) return std::nullopt;
    std::optional<tc::ShellResult> out;
    std::thread worker([&] {
        out = tc::ShellCommandRunner::runToCompletion(tc::ProcessSpec{exe, args, std::nullopt, cwd});
    });
    worker.join();
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

// A small tree with every kind of case the large one holds.
void makeSmokeTree(const QString& root)
{
    auto bytes = [](int size, int seed) {
        QByteArray b(size, '\0');
        quint32 x = 2654435761u * quint32(seed + 1);
        for (int i = 0; i < size; ++i) b[i] = char((x = x * 1664525u + 1013904223u) >> 24);
        return b;
    };
    for (int i = 0; i < 40; ++i) writeFile(root + QStringLiteral("/u/%1.dat").arg(i), bytes(1024 + i * 37, i));
    for (int i = 0; i < 20; ++i) writeFile(root + QStringLiteral("/s/%1.dat").arg(i), bytes(8192, 100 + i));
    for (int i = 0; i < 6; ++i) {
        QByteArray b = bytes(300000, 7);
        b[150000] = char(i);
        writeFile(root + QStringLiteral("/m/%1.dat").arg(i), b);
    }
    for (int set = 0; set < 10; ++set)
        for (int copy = 0; copy < 2 + set % 3; ++copy)
            writeFile(root + QStringLiteral("/d%1/c%2.dat").arg(set).arg(copy), bytes(2000 + set * 500, 200 + set));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    QString root;
    if (smoke()) {
        root = temp.filePath(QStringLiteral("tree"));
        makeSmokeTree(root);
    } else if (argc > 1) {
        root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    } else {
        std::fprintf(stderr, "usage: bench_duplicate_finder ROOT (make the tree with make_dup_tree.py)\n");
        return 2;
    }

    tc::TesmirLogger logger(QString(), tc::Clock::system());
    tc::SystemTrash trash;
    tc::DuplicateFinder finder(logger, trash);

    if (!smoke()) (void)finder.findDuplicates(tc::DuplicateScanMode::full, {root}, {});  // warm the cache
    auto start = std::chrono::steady_clock::now();
    const tc::DuplicateScanResult result = finder.findDuplicates(tc::DuplicateScanMode::full, {root}, {});
    const double ourTime = seconds(start);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const Groups mine = ours(result);
    std::printf("finder:  %8.2f s  %zu groups  %lld candidates  peak RSS %.1f MiB\n", ourTime, mine.size(),
                static_cast<long long>(result.filesScanned), double(usage.ru_maxrss) / 1024.0);

    start = std::chrono::steady_clock::now();
    const auto jdupes = runTool(QStringLiteral("/usr/bin/jdupes"), {"-r", "-H", "-q", root}, temp.path());
    const double jdupesTime = seconds(start);
    int status = 0;
    if (jdupes && jdupes->exitCode == 0) {
        const Groups theirs = parseBlankSeparated(jdupes->stdoutText);
        const bool same = theirs == mine;
        std::printf("jdupes:  %8.2f s  %zu groups  ratio finder/jdupes %.2f  groups %s\n", jdupesTime, theirs.size(),
                    ourTime / jdupesTime, same ? "identical" : "DIFFERENT");
        if (!same) status = 1;
    } else {
        std::printf("jdupes:  not available\n");
    }

    if (qEnvironmentVariableIntValue("TC_BENCH_SKIP_RMLINT") == 1) return status;  // rmlint is slow; it is optional
    const QString fdupesFile = temp.filePath(QStringLiteral("rmlint.fdupes"));
    start = std::chrono::steady_clock::now();
    const auto rmlint = runTool(QStringLiteral("/usr/bin/rmlint"),
                                {"-T", "df", "-o", QStringLiteral("fdupes:") + fdupesFile, root}, temp.path());
    const double rmlintTime = seconds(start);
    if (rmlint) {
        QFile f(fdupesFile);
        const Groups theirs =
            f.open(QIODevice::ReadOnly) ? parseBlankSeparated(QString::fromUtf8(f.readAll())) : Groups{};
        std::printf("rmlint:  %8.2f s  %zu groups  ratio finder/rmlint %.2f  groups %s\n", rmlintTime, theirs.size(),
                    ourTime / rmlintTime, theirs == mine ? "identical" : "different");
    } else {
        std::printf("rmlint:  not available\n");
    }
    if (smoke() && mine.size() != 10) {  // the ten duplicate sets, nothing else
        std::printf("finder: expected 10 groups\n");
        status = 1;
    }
    return status;
}
