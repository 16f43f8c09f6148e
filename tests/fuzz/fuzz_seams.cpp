// Link seams of the clang fuzz build only: the few functions that the decoders' source files refer to but that no
// decoder calls (display texts, the reports folder's files). That build compiles the parsers' own sources, not the
// libraries around them; these keep it from needing the rest of the program. Reaching one from a fuzz target is a
// fault: it stops the run.

#include "core/l10n.h"
#include "core/language_manager.h"
#include "core/reports.h"
#include "storage/disk_usage/user_folders.h"
#include "storage/tool_environment.h"

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void reached(const char* what)
{
    std::fprintf(stderr, "a fuzz target reached %s, which decoding never needs\n", what);
    std::abort();
}

}  // namespace

namespace tc {

QString L10n::string(const QString&) { reached("L10n::string"); }
QString L10n::format(const QString&, const Args&) { reached("L10n::format"); }
QString L10n::format(const LanguageManager&, const QString&, const Args&) { reached("L10n::format"); }
QString L10n::englishFormat(const LanguageManager&, const QString&, const Args&) { reached("L10n::englishFormat"); }
LanguageManager& LanguageManager::shared() { reached("LanguageManager::shared"); }
const ReportsFolder& ReportsFolder::system() { reached("ReportsFolder::system"); }
QString ReportsFolder::fileURL(const QString&) const { reached("ReportsFolder::fileURL"); }
bool ReportsFolder::write(const QString&, const QJsonValue&) const { reached("ReportsFolder::write"); }
std::optional<QJsonDocument> ReportsFolder::read(const QString&) const { reached("ReportsFolder::read"); }
const ToolEnvironment& ToolEnvironment::system() { reached("ToolEnvironment::system"); }
QString ToolEnvironment::userDir(const QString&) const { reached("ToolEnvironment::userDir"); }
std::optional<DiskCategory> UserFolders::categoryOf(std::string_view, std::optional<Identity>) const
{
    reached("UserFolders::categoryOf");
}

}  // namespace tc
