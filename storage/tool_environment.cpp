#include "storage/tool_environment.h"

#include "core/user_dirs.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace tc {
namespace {

QString cleanAbsolute(const QString& p) { return p.startsWith(QLatin1Char('/')) ? QDir::cleanPath(p) : QString(); }

bool isVariableNameChar(QChar c, bool first)
{
    const char16_t u = c.unicode();
    if (u == '_' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) return true;
    return !first && u >= '0' && u <= '9';
}

}  // namespace

const QStringList& ToolEnvironment::toolVariableNames()
{
    // Each is the tool's own documented way to move the data a catalogue row measures.
    static const QStringList& names = *new QStringList{
        QStringLiteral("PIP_CACHE_DIR"),      // pip: every option as PIP_<OPTION>, --cache-dir
        QStringLiteral("YARN_CACHE_FOLDER"),  // Yarn 1: the cache folder
        QStringLiteral("npm_config_cache"),   // npm: every setting as npm_config_<key>
        QStringLiteral("PNPM_HOME"),          // pnpm: the store is $PNPM_HOME/store when set
        QStringLiteral("NVM_DIR"),            // nvm: its installation folder
        QStringLiteral("GRADLE_USER_HOME"),   // Gradle: replaces ~/.gradle
        QStringLiteral("ANDROID_HOME"),       // Android SDK, and its older name below
        QStringLiteral("ANDROID_SDK_ROOT"),
        QStringLiteral("HOMEBREW_CACHE"),      // Homebrew: the download cache
        QStringLiteral("CARGO_HOME"),          // Cargo: replaces ~/.cargo
        QStringLiteral("RUSTUP_HOME"),         // rustup: replaces ~/.rustup
        QStringLiteral("PYENV_ROOT"),          // pyenv: replaces ~/.pyenv
        QStringLiteral("DOCKER_CONFIG"),       // Docker CLI: replaces ~/.docker
        QStringLiteral("FLATPAK_USER_DIR"),    // Flatpak: the per-user installation
        QStringLiteral("FLATPAK_SYSTEM_DIR"),  // Flatpak: the system installation
    };
    return names;
}

ToolEnvironment::ToolEnvironment(const Paths& paths, std::map<QString, QString> variables,
                                 std::map<QString, QString> userDirs)
    : home_(paths.home()), cacheHome_(paths.cacheHome()), configHome_(paths.configHome()), dataHome_(paths.dataHome()),
      variables_(std::move(variables))
{
    for (const QString& own :
         {paths.appDataDir(), QFileInfo(paths.logsFile()).path(), QFileInfo(paths.defaultsFile()).path()}) {
        if (own.startsWith(QLatin1Char('/')) && !ownFolders_.contains(own)) ownFolders_.append(own);
    }
    // xdg-user-dirs sets a folder to the home folder itself to switch it off: it then names no folder of its own.
    userDirs_ = resolveUserDirs(userDirs, home_);
}

QStringList ToolEnvironment::userFolders() const
{
    QStringList folders;
    const auto add = [&folders](const QString& dir) {
        if (!dir.isEmpty() && !folders.contains(dir)) folders.append(dir);
    };
    for (const auto& [name, fallback] : userDirDefaults()) {
        add(userDir(QString::fromLatin1(name)));
        // A renamed folder leaves what the default name holds the user's all the same.
        if (!home_.isEmpty()) add(home_ + QLatin1Char('/') + QLatin1String(fallback));
    }
    return folders;
}

ToolEnvironment ToolEnvironment::forHome(const QString& home)
{
    PathEnvironment env;
    env.home = home;
    return ToolEnvironment(Paths(env));
}

ToolEnvironment ToolEnvironment::withUserDirs(const Paths& paths)
{
    return ToolEnvironment(paths, {}, readUserDirs(paths));
}

const ToolEnvironment& ToolEnvironment::system()
{
    // Never destroyed: a worker still scanning while the process exits keeps reading it.
    static const ToolEnvironment& env = *new ToolEnvironment([] {
        const Paths& paths = Paths::system();
        std::map<QString, QString> variables;
        for (const QString& name : toolVariableNames()) {
            if (qEnvironmentVariableIsSet(name.toLatin1().constData()))
                variables[name] = qEnvironmentVariable(name.toLatin1().constData());
        }
        return ToolEnvironment(paths, std::move(variables), readUserDirs(paths));
    }());
    return env;
}

QString ToolEnvironment::userDir(const QString& name) const
{
    const auto it = userDirs_.find(name);
    return it == userDirs_.end() ? QString() : it->second;
}

QString ToolEnvironment::variable(const QString& name) const
{
    const auto it = variables_.find(name);
    if (it == variables_.end()) return {};
    const QString value = cleanAbsolute(it->second);
    // A tool's own folder is never the root, the home folder or a folder above it: such a value is a mistake, and
    // measuring it would walk (and offer to clean) everything the user has.
    if (value == QLatin1String("/") || value == home_ || home_.startsWith(value + QLatin1Char('/'))) return {};
    return value;
}

QString ToolEnvironment::base(const QString& name, bool* known) const
{
    *known = true;
    if (name == QLatin1String("XDG_CACHE_HOME")) return cacheHome_;
    if (name == QLatin1String("XDG_CONFIG_HOME")) return configHome_;
    if (name == QLatin1String("XDG_DATA_HOME")) return dataHome_;
    if (userDirs_.count(name)) return userDir(name);
    *known = toolVariableNames().contains(name);
    return variable(name);
}

QString ToolEnvironment::resolve(const QString& placeTemplate) const { return resolvePlace(placeTemplate).path; }

ToolEnvironment::Place ToolEnvironment::resolvePlace(const QString& placeTemplate) const
{
    for (const QString& raw : placeTemplate.split(QLatin1Char('|'))) {
        const QString alternative = raw.trimmed();
        if (alternative.isEmpty()) continue;
        if (alternative.startsWith(QLatin1Char('/'))) return {alternative, QStringLiteral("/")};
        if (alternative == QLatin1String("~") || alternative.startsWith(QLatin1String("~/"))) {
            if (home_.isEmpty()) continue;
            return {home_ + alternative.mid(1), QStringLiteral("~")};
        }
        if (!alternative.startsWith(QLatin1Char('$'))) continue;  // a relative text names no place
        qsizetype end = 1;
        while (end < alternative.size() && isVariableNameChar(alternative[end], end == 1)) ++end;
        bool known = false;
        const QString name = alternative.mid(1, end - 1);
        const QString start = base(name, &known);
        const QString rest = alternative.mid(end);
        if (!known || start.isEmpty() || !(rest.isEmpty() || rest.startsWith(QLatin1Char('/')))) continue;
        return {start + rest, name};
    }
    return {};
}

}  // namespace tc
