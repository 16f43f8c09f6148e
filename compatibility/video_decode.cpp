#include "compatibility/video_decode.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <va/va.h>
#include <va/va_drm.h>

namespace tc {

namespace {

std::optional<bool> queryOpenNode(int fd)
{
    VADisplay display = vaGetDisplayDRM(fd);
    if (!display) return std::nullopt;
    // The library would print its messages on the standard streams.
    vaSetErrorCallback(display, nullptr, nullptr);
    vaSetInfoCallback(display, nullptr, nullptr);
    int major = 0;
    int minor = 0;
    if (vaInitialize(display, &major, &minor) != VA_STATUS_SUCCESS) {
        vaTerminate(display);
        return std::nullopt;
    }
    bool decodes = false;
    std::vector<VAProfile> profiles(std::size_t(std::max(vaMaxNumProfiles(display), 0)));
    int profileCount = 0;
    if (!profiles.empty() && vaQueryConfigProfiles(display, profiles.data(), &profileCount) == VA_STATUS_SUCCESS) {
        profileCount = std::clamp(profileCount, 0, int(profiles.size()));
        if (std::find(profiles.begin(), profiles.begin() + profileCount, VAProfileHEVCMain) !=
            profiles.begin() + profileCount) {
            std::vector<VAEntrypoint> entrypoints(std::size_t(std::max(vaMaxNumEntrypoints(display), 0)));
            int entrypointCount = 0;
            if (!entrypoints.empty() && vaQueryConfigEntrypoints(display, VAProfileHEVCMain, entrypoints.data(),
                                                                 &entrypointCount) == VA_STATUS_SUCCESS) {
                entrypointCount = std::clamp(entrypointCount, 0, int(entrypoints.size()));
                decodes = std::find(entrypoints.begin(), entrypoints.begin() + entrypointCount, VAEntrypointVLD) !=
                          entrypoints.begin() + entrypointCount;
            }
        }
    }
    vaTerminate(display);
    return decodes;
}

}  // namespace

std::optional<bool> vaapiDecodesHevcMain(const QString& renderNode)
{
    const QByteArray path = QFile::encodeName(renderNode);
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    static std::mutex mutex;
    static auto& answers = *new std::map<std::pair<QByteArray, dev_t>, std::optional<bool>>;
    std::lock_guard lock(mutex);
    const auto key = std::make_pair(path, st.st_rdev);
    auto it = answers.find(key);
    if (it == answers.end()) it = answers.emplace(key, queryOpenNode(fd)).first;
    ::close(fd);
    return it->second;
}

std::optional<bool> hardwareHevcDecode(const QString& devFolder, const RenderNodeQuery& query)
{
    static const QRegularExpression& node = *new QRegularExpression(QStringLiteral("^renderD(\\d+)$"));
    const QString dri = devFolder + QStringLiteral("/dri");
    std::vector<std::pair<qint64, QString>> nodes;
    for (const QString& name : QDir(dri).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const auto m = node.match(name);
        if (m.hasMatch()) nodes.emplace_back(m.captured(1).toLongLong(), dri + u'/' + name);
    }
    if (nodes.empty() || !query) return std::nullopt;
    std::stable_sort(nodes.begin(), nodes.end());
    bool everyNodeAnswered = true;
    for (const auto& [number, path] : nodes) {
        const std::optional<bool> answer = query(path);
        if (answer == true) return true;
        if (!answer) everyNodeAnswered = false;
    }
    if (everyNodeAnswered) return false;
    return std::nullopt;
}

}  // namespace tc
