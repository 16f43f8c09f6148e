#include "monitoring/scheduler/launchd_agent_format.h"

namespace tc::launchd {

namespace {

QString xmlEscape(const QString& text) { return text.toHtmlEscaped(); }

}  // namespace

QString launchAgentPath(const QString& home, const QString& label)
{
    QString base = home;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + QStringLiteral("Library/LaunchAgents/") + label + QStringLiteral(".plist");
}

QByteArray agentPropertyList(const QString& executable, const QString& label)
{
    QString xml;
    xml += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    xml += QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n");
    xml += QStringLiteral("<plist version=\"1.0\">\n<dict>\n");
    xml += QStringLiteral("\t<key>Label</key>\n\t<string>%1</string>\n").arg(xmlEscape(label));
    xml += QStringLiteral("\t<key>ProcessType</key>\n\t<string>Background</string>\n");
    xml += QStringLiteral("\t<key>ProgramArguments</key>\n\t<array>\n");
    xml += QStringLiteral("\t\t<string>%1</string>\n").arg(xmlEscape(executable));
    xml += QStringLiteral("\t\t<string>%1</string>\n").arg(QString::fromLatin1(kRunScheduledJobsSwitch));
    xml += QStringLiteral("\t</array>\n");
    xml += QStringLiteral("\t<key>RunAtLoad</key>\n\t<false/>\n");
    xml += QStringLiteral("\t<key>StartInterval</key>\n\t<integer>%1</integer>\n").arg(kStartIntervalSeconds);
    xml += QStringLiteral("</dict>\n</plist>\n");
    return xml.toUtf8();
}

QStringList bootoutArguments(uint uid, const QString& label)
{
    return {QStringLiteral("bootout"), QStringLiteral("gui/") + QString::number(uid) + QLatin1Char('/') + label};
}

QStringList bootstrapArguments(uint uid, const QString& plistPath)
{
    return {QStringLiteral("bootstrap"), QStringLiteral("gui/") + QString::number(uid), plistPath};
}

}  // namespace tc::launchd
