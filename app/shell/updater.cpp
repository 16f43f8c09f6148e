#include "app/shell/updater.h"

#include "platform/system_log.h"
#include "platform/defaults.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

namespace tc {

namespace {
constexpr qint64 kMaxFeedBytes = 4 * 1024 * 1024;

QString attributeEndingWith(const QXmlStreamAttributes& attributes, const QString& localName)
{
    for (const auto& a : attributes) {
        if (a.name() == localName) return a.value().toString();
    }
    return {};
}
}  // namespace

std::optional<std::vector<AppcastItem>> parseAppcast(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    std::vector<AppcastItem> items;
    bool sawRss = false;
    std::optional<AppcastItem> current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("rss"))
                sawRss = true;
            else if (name == QLatin1String("item"))
                current = AppcastItem{};
            else if (current && name == QLatin1String("enclosure")) {
                const auto attrs = reader.attributes();
                const QString url = attrs.value(QLatin1String("url")).toString();
                if (!url.isEmpty()) current->downloadUrl = QUrl(url);
                const QString version = attributeEndingWith(attrs, QStringLiteral("version"));
                const QString shortVersion = attributeEndingWith(attrs, QStringLiteral("shortVersionString"));
                if (!version.isEmpty()) current->version = version;
                if (!shortVersion.isEmpty()) current->shortVersion = shortVersion;
            } else if (current && name == QLatin1String("version")) {
                current->version = reader.readElementText().trimmed();
            } else if (current && name == QLatin1String("shortVersionString")) {
                current->shortVersion = reader.readElementText().trimmed();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("item") && current) {
            if (current->shortVersion.isEmpty()) current->shortVersion = current->version;
            if (current->version.isEmpty()) current->version = current->shortVersion;
            if (!current->version.isEmpty()) items.push_back(*current);
            current.reset();
        }
    }
    if (reader.hasError() || !sawRss) return std::nullopt;
    return items;
}

int compareVersions(const QString& a, const QString& b)
{
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString x = i < pa.size() ? pa[i] : QStringLiteral("0");
        const QString y = i < pb.size() ? pb[i] : QStringLiteral("0");
        qsizetype dx = 0, dy = 0;
        while (dx < x.size() && x[dx].isDigit()) ++dx;
        while (dy < y.size() && y[dy].isDigit()) ++dy;
        const QString nx = x.left(dx).remove(QRegularExpression(QStringLiteral("^0+")));
        const QString ny = y.left(dy).remove(QRegularExpression(QStringLiteral("^0+")));
        if (nx.size() != ny.size()) return nx.size() < ny.size() ? -1 : 1;
        if (const int c = nx.compare(ny); c != 0) return c < 0 ? -1 : 1;
        if (const int c = x.mid(dx).compare(y.mid(dy)); c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}

std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem>& items, const QString& currentVersion)
{
    std::optional<AppcastItem> best;
    for (const auto& item : items) {
        const QString v = item.shortVersion.isEmpty() ? item.version : item.shortVersion;
        if (compareVersions(v, currentVersion) <= 0) continue;
        if (!best || compareVersions(v, best->shortVersion.isEmpty() ? best->version : best->shortVersion) > 0)
            best = item;
    }
    return best;
}

bool isAcceptableFeedUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) return false;
    if (url.scheme() == QLatin1String("https")) return true;
    if (url.scheme() != QLatin1String("http")) return false;
    if (url.host() == QLatin1String("localhost")) return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

void applyUpdaterDefaults(UserDefaults& defaults)
{
    if (!defaults.contains(QString::fromLatin1(kAutomaticChecksKey)))
        defaults.setBool(QString::fromLatin1(kAutomaticChecksKey), true);
    if (!defaults.contains(QString::fromLatin1(kAutomaticDownloadsKey)))
        defaults.setBool(QString::fromLatin1(kAutomaticDownloadsKey), false);
}

UpdateChecker::UpdateChecker(UserDefaults& defaults, SystemLogSink& log, std::optional<QUrl> feed,
                             QString currentVersion, QObject* parent)
    : QObject(parent), defaults_(defaults), log_(log), currentVersion_(std::move(currentVersion))
{
    if (feed && isAcceptableFeedUrl(*feed)) feed_ = feed;
}

void UpdateChecker::log(const QString& line, int level)
{
    log_.write(level == 0   ? SystemLogLevel::info
               : level == 1 ? SystemLogLevel::warning
                            : SystemLogLevel::error,
               QString::fromLatin1(kUpdaterLogPrefix) + line);
}

void UpdateChecker::configure()
{
    log(QStringLiteral("Initializing updater with debug delegate"));
    applyUpdaterDefaults(defaults_);
    interval_ = kUpdateCheckIntervalSeconds;
    if (feed_)
        log(QStringLiteral("UpdateFeedURL = ") + feed_->toString());
    else
        log(QStringLiteral("⚠️ UpdateFeedURL is MISSING — update checks are off"), 1);
    log(QStringLiteral("⚠️ UpdatePublicKey is MISSING — this updater only reports new versions"), 1);
}

bool UpdateChecker::start()
{
    if (started_) return true;
    if (!feed_) {
        log(QStringLiteral("❌ Updater start failed: no update feed is configured"), 2);
        return false;
    }
    started_ = true;
    log(QStringLiteral("✅ Updater started successfully"));
    timer_ = new QTimer(this);
    timer_->setInterval(interval_ * 1000);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (automaticChecks()) checkInBackground();
    });
    timer_->start();
    emit canCheckForUpdatesChanged(canCheckForUpdates());
    return true;
}

bool UpdateChecker::automaticChecks() const
{
    return defaults_.boolValue(QString::fromLatin1(kAutomaticChecksKey)).value_or(true);
}

void UpdateChecker::setAutomaticChecks(bool on) { defaults_.setBool(QString::fromLatin1(kAutomaticChecksKey), on); }

bool UpdateChecker::automaticDownloads() const
{
    return defaults_.boolValue(QString::fromLatin1(kAutomaticDownloadsKey)).value_or(false);
}

void UpdateChecker::checkInBackground() { check(false); }

void UpdateChecker::checkForUpdates() { check(true); }

void UpdateChecker::startupBackgroundCheck()
{
    log(QStringLiteral("Triggering startup background check"));
    checkInBackground();
}

void UpdateChecker::setInFlight(bool inFlight)
{
    const bool before = canCheckForUpdates();
    inFlight_ = inFlight;
    if (before != canCheckForUpdates()) emit canCheckForUpdatesChanged(canCheckForUpdates());
}

void UpdateChecker::check(bool userInitiated)
{
    if (!canCheckForUpdates() || !feed_) return;
    if (!network_) network_ = new QNetworkAccessManager(this);
    log(QStringLiteral("feedURL requested → ") + feed_->toString());
    QNetworkRequest request(*feed_);
    request.setTransferTimeout(30000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(request);
    setInFlight(true);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxFeedBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, userInitiated] { finished(reply, userInitiated); });
}

void UpdateChecker::finished(QNetworkReply* reply, bool userInitiated)
{
    reply->deleteLater();
    setInFlight(false);
    if (reply->error() != QNetworkReply::NoError) {
        const QString description = reply->errorString();
        log(QStringLiteral("❌ didAbortWithError: ") + description, 2);
        log(QStringLiteral("   error details: ") + QString::number(int(reply->error())) + QLatin1Char(' ') +
                description,
            2);
        emit checkFailed(description, userInitiated);
        return;
    }
    const auto items = parseAppcast(reply->read(kMaxFeedBytes + 1));
    if (!items) {
        const QString description = QStringLiteral("The update feed could not be read.");
        log(QStringLiteral("❌ didAbortWithError: ") + description, 2);
        log(QStringLiteral("   error details: appcast parse failure"), 2);
        emit checkFailed(description, userInitiated);
        return;
    }
    log(QStringLiteral("didFinishLoading appcast — items: ") + QString::number(items->size()));
    for (const auto& item : *items) {
        log(QStringLiteral("  item: version=") + item.version + QStringLiteral(" shortVersion=") + item.shortVersion +
            QStringLiteral(" url=") + (item.downloadUrl ? item.downloadUrl->toString() : QStringLiteral("?")));
    }
    if (const auto update = newestUpdate(*items, currentVersion_)) {
        log(QStringLiteral("✅ didFindValidUpdate: ") + update->shortVersion + QStringLiteral(" (build ") +
            update->version + QLatin1Char(')'));
        emit updateFound(*update, userInitiated);
    } else {
        log(QStringLiteral("ℹ️ didNotFindUpdate — app is up to date"));
        emit noUpdateFound(userInitiated);
    }
}

}  // namespace tc
