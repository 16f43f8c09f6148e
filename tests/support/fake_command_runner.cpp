#include "tests/support/fake_command_runner.h"

// g++ 12 at -O2/-O3 reports -Wmaybe-uninitialized for members of engaged std::optional values in this file (its
// optional analysis gives false positives, GCC bug 80635); every value is set before it is read.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace tc {

namespace {

QString detailedKey(const QString& line) { return QStringLiteral("sh:") + line; }

// Executable and arguments joined by a separator that cannot occur in an argv entry.
QString processKey(const QString& executable, const QStringList& arguments)
{
    QStringList parts{executable};
    parts += arguments;
    return QStringLiteral("exec:") + parts.join(QChar(0));
}

}  // namespace

ShellResult FakeCommandRunner::result(const QString& stdoutText, int exitCode, const QString& stderrText)
{
    return ShellResult{stdoutText, stderrText, exitCode};
}

void FakeCommandRunner::scriptDetailed(const QString& line, std::optional<ShellResult> answer)
{
    std::lock_guard lock(mutex_);
    script_[detailedKey(line)].push_back(std::move(answer));
}

void FakeCommandRunner::scriptProcess(const QString& executable, const QStringList& arguments,
                                      std::optional<ShellResult> answer)
{
    std::lock_guard lock(mutex_);
    script_[processKey(executable, arguments)].push_back(std::move(answer));
}

void FakeCommandRunner::setFallback(Handler handler)
{
    std::lock_guard lock(mutex_);
    fallback_ = std::move(handler);
}

std::optional<ShellResult> FakeCommandRunner::runDetailed(const QString& line, std::optional<double> timeout)
{
    Call call;
    call.line = line;
    call.timeout = timeout;
    return answer(detailedKey(line), call);
}

std::optional<ShellResult> FakeCommandRunner::runProcess(const ProcessSpec& proc, std::optional<double> timeout)
{
    Call call;
    call.isProcess = true;
    call.proc = proc;
    call.timeout = timeout;
    return answer(processKey(proc.executable, proc.arguments), call);
}

std::optional<ShellResult> FakeCommandRunner::answer(const QString& key, const Call& call)
{
    Handler fallback;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        auto it = script_.find(key);
        if (it != script_.end() && !it->empty()) {
            std::optional<ShellResult> next = it->front();
            if (it->size() > 1) it->erase(it->begin());
            return next;
        }
        fallback = fallback_;
    }
    // Outside the lock, so a handler may script further answers.
    return fallback ? fallback(call) : std::nullopt;
}

std::vector<FakeCommandRunner::Call> FakeCommandRunner::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

QStringList FakeCommandRunner::detailedLines() const
{
    std::lock_guard lock(mutex_);
    QStringList lines;
    for (const Call& call : calls_) {
        if (!call.isProcess) lines << call.line;
    }
    return lines;
}

void FakeCommandRunner::clearCalls()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace tc
