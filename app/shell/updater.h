#pragma once

// Check-only software updates: reads an appcast feed and tells whether a newer version exists. Nothing
// is ever downloaded or run.

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace tc {

class SystemLogSink;
class UserDefaults;

inline constexpr const char* kAutomaticChecksKey = "updates.automaticChecks";
inline constexpr const char* kAutomaticDownloadsKey = "updates.automaticDownloads";
inline constexpr int kUpdateCheckIntervalSeconds = 3600;
inline constexpr const char* kUpdaterLogPrefix = "[Updater] ";

// One item of a feed.
struct AppcastItem {
    QString version;       // build version
    QString shortVersion;  // display version
    std::optional<QUrl> downloadUrl;
};

// Reads an appcast (RSS with enclosure attributes or version elements). None when the text is not a
// well-formed feed; items without any version are left out.
std::optional<std::vector<AppcastItem>> parseAppcast(const QByteArray& xml);

// Compares dotted versions number by number ("1.10" > "1.9"; missing parts count as 0; a part's
// non-digit tail compares as text). <0, 0, >0.
int compareVersions(const QString& a, const QString& b);

// The item with the highest display version (else build version) above `currentVersion`, or none.
std::optional<AppcastItem> newestUpdate(const std::vector<AppcastItem>& items, const QString& currentVersion);

// A feed address the checker accepts: https, or http to a loopback host.
bool isAcceptableFeedUrl(const QUrl& url);

// Writes the automatic-check (true) and automatic-download (false) defaults when they were never set.
void applyUpdaterDefaults(UserDefaults& defaults);

// The updater as the application uses it. Main thread only.
class UpdateChecker : public QObject {
    Q_OBJECT
public:
    // `feed` none or unacceptable: checks stay off and canCheckForUpdates false. `defaults` and `log`
    // must outlive the checker.
    UpdateChecker(UserDefaults& defaults, SystemLogSink& log, std::optional<QUrl> feed, QString currentVersion,
                  QObject* parent = nullptr);

    // Configuration: log line, defaults, interval, feed line. Runs in every kind of run.
    void configure();
    // Starts the updater (windowed runs only): fails without a feed; on success checks may run and the
    // scheduled check runs every interval while automatic checks are on. Answers success.
    bool start();
    bool isStarted() const { return started_; }

    bool canCheckForUpdates() const { return started_ && !inFlight_; }
    bool automaticChecks() const;
    void setAutomaticChecks(bool on);
    bool automaticDownloads() const;
    int checkIntervalSeconds() const { return interval_; }
    std::optional<QUrl> feedUrl() const { return feed_; }

    // Asks for a check without interface of its own; ignored when no check can run.
    void checkInBackground();
    // Asks for a check the user started; the result arrives through the signals.
    void checkForUpdates();
    // The startup background check (5 s after the main window appears).
    void startupBackgroundCheck();

signals:
    void canCheckForUpdatesChanged(bool canCheck);
    void updateFound(const tc::AppcastItem& item, bool userInitiated);
    void noUpdateFound(bool userInitiated);
    void checkFailed(const QString& description, bool userInitiated);

private:
    void check(bool userInitiated);
    void finished(QNetworkReply* reply, bool userInitiated);
    void log(const QString& line, int level = 0);
    void setInFlight(bool inFlight);

    UserDefaults& defaults_;
    SystemLogSink& log_;
    std::optional<QUrl> feed_;
    QString currentVersion_;
    int interval_ = kUpdateCheckIntervalSeconds;
    bool started_ = false;
    bool inFlight_ = false;
    QNetworkAccessManager* network_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace tc
