#pragma once

// The other system's form of the scheduler's per-user agent: its launchd property list and the launchctl argument
// lists that unload and load it. This system's agent is a systemd user timer (systemd_user_agent.h); this form is
// built and checked against a fixture.

#include "monitoring/scheduler/headless_run.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tc::launchd {

inline constexpr int kStartIntervalSeconds = 3600;

// <home>/Library/LaunchAgents/<label>.plist
QString launchAgentPath(const QString& home, const QString& label = QString::fromLatin1(kSchedulerAgentLabel));

// The XML property list: a dictionary with exactly "Label", "ProgramArguments" (the executable, then the
// headless switch), "StartInterval" 3600, "RunAtLoad" false and "ProcessType" "Background". Texts are
// XML-escaped.
QByteArray agentPropertyList(const QString& executable, const QString& label = QString::fromLatin1(kSchedulerAgentLabel));

// {"bootout", "gui/<uid>/<label>"}: unloads the agent.
QStringList bootoutArguments(uint uid, const QString& label = QString::fromLatin1(kSchedulerAgentLabel));
// {"bootstrap", "gui/<uid>", <plistPath>}: loads the agent file into the user's gui domain.
QStringList bootstrapArguments(uint uid, const QString& plistPath);

}  // namespace tc::launchd
