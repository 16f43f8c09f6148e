#pragma once

// The per-user launch agent in the launchd form: its property list and the launchctl argument lists that
// unload and load it. On Linux the agent is a systemd user timer (launch_agent.h); this form is kept so
// that the agent's content stays defined in one place and can be checked.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tc::launchd {

inline constexpr const char* kAgentLabel = "com.morvavandel.TesmirControl.scheduler";
inline constexpr const char* kHeadlessSwitch = "--run-scheduled-jobs";
inline constexpr int kStartIntervalSeconds = 3600;

// <home>/Library/LaunchAgents/<label>.plist
QString launchAgentPath(const QString& home, const QString& label = QString::fromLatin1(kAgentLabel));

// The XML property list: a dictionary with exactly "Label", "ProgramArguments" (the executable, then the
// headless switch), "StartInterval" 3600, "RunAtLoad" false and "ProcessType" "Background". Texts are
// XML-escaped.
QByteArray agentPropertyList(const QString& executable, const QString& label = QString::fromLatin1(kAgentLabel));

// {"bootout", "gui/<uid>/<label>"}: unloads the agent.
QStringList bootoutArguments(uint uid, const QString& label = QString::fromLatin1(kAgentLabel));
// {"bootstrap", "gui/<uid>", <plistPath>}: loads the agent file into the user's gui domain.
QStringList bootstrapArguments(uint uid, const QString& plistPath);

}  // namespace tc::launchd
