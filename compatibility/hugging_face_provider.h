#pragma once

// The opt-in model-hub listing: the most downloaded GGUF models, optionally filtered by a search text, each with
// a display name and a parameter count in billions. Nothing is requested unless "compat.allowHuggingFace" is on
// (off by default). Every failure gives an empty list.

#include "platform/async_task.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace tc {

class TesmirLogger;
class UserDefaults;

// The consent setting.
inline constexpr const char* kAllowHuggingFaceKey = "compat.allowHuggingFace";

// One model of the listing. Identified by `id`.
struct HFModel {
    QString id;    // the hub's identifier as received
    QString name;  // the last part of id
    double paramsBillions = 0;
    qint64 downloads = 0;

    bool operator==(const HFModel&) const = default;
    QJsonObject toJson() const;
    static std::optional<HFModel> fromJson(const QJsonObject& o, QString* failedKey = nullptr);
};

// The result of one listing: the models, and whether the request failed (transport error, a status other than
// 200, a bad body) as opposed to answering with no models.
struct HFListing {
    std::vector<HFModel> models;
    bool failed = false;
};

class HuggingFaceProvider : public QObject {
    Q_OBJECT
public:
    // One entry of the hub's answer.
    struct HFRaw {
        QString id;
        std::optional<qint64> downloads;
        static std::optional<HFRaw> fromJson(const QJsonObject& o);
    };

    // The hub's API host (a constant, not a setting).
    static const QString kHubHost;
    static constexpr std::chrono::milliseconds kTimeout{8000};

    // A provider of the public hub, reading consent from `defaults` and logging to `logger`.
    HuggingFaceProvider(UserDefaults& defaults, TesmirLogger& logger, QObject* parent = nullptr);
    // Tests only: the hub at `baseUrl` (scheme, host and port of a loopback fixture) and a shorter time-out.
    HuggingFaceProvider(UserDefaults& defaults, TesmirLogger& logger, QUrl baseUrl, std::chrono::milliseconds timeout,
                        QObject* parent = nullptr);
    ~HuggingFaceProvider() override;

    // The application's provider (UserDefaults::standard(), TesmirLogger::shared()). Main thread.
    static HuggingFaceProvider& shared();

    // GET <base>/api/models?filter=gguf&sort=downloads&direction=-1&limit=<limit>[&search=<text>], the search item
    // only when the text is not blank once spaces and tabs are trimmed (it is sent untrimmed). Invalid when no URL
    // can be formed.
    QUrl requestUrl(const std::optional<QString>& search, int limit) const;

    // The listing. Main thread. Consent off: empty, no request.
    Task<HFListing> fetchListing(std::optional<QString> search, int limit);
    // The models of fetchListing.
    Task<std::vector<HFModel>> fetchModels(std::optional<QString> search, int limit);

    // The models of a decoded answer, in order: entries without a parameter count in their name are dropped, and
    // so are later entries with the same whole parameter count and lower-cased name.
    static std::vector<HFModel> modelsFromEntries(const std::vector<HFRaw>& entries);
    // The entries of a body; none unless it is a JSON array of objects each with a string "id".
    static std::optional<std::vector<HFRaw>> decodeEntries(const QByteArray& body, QString* error = nullptr);

private:
    static Task<HFListing> fetch(QPointer<HuggingFaceProvider> self, std::optional<QString> search, int limit);

    UserDefaults& defaults_;
    TesmirLogger& logger_;
    QUrl baseUrl_;
    std::chrono::milliseconds timeout_;
    QNetworkAccessManager* network_;
};

}  // namespace tc
