#include "compatibility/hugging_face_provider.h"

#include "compatibility/model_spec.h"
#include "core/format.h"
#include "core/json_fields.h"
#include "core/logger.h"
#include "platform/defaults.h"
#include "platform/main_executor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <set>

namespace tc {

const QString HuggingFaceProvider::kHubHost = QStringLiteral("huggingface.co");

namespace {

const QString kFetchFailed = QStringLiteral("Hugging Face fetch failed");

// Resumes the awaiting task on the main thread once the reply has finished.
struct ReplyFinished {
    QNetworkReply* reply;
    bool await_ready() const { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        QObject::connect(
            reply, &QNetworkReply::finished, reply, [h] { MainExecutor::post([h] { h.resume(); }); },
            Qt::SingleShotConnection);
    }
    void await_resume() const {}
};

bool isBlank(const QString& text)
{
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return false;
    }
    return true;
}

const auto kHFModelFields = json::fields(json::field("id", &HFModel::id), json::field("name", &HFModel::name),
                                         json::field("paramsBillions", &HFModel::paramsBillions),
                                         json::field("downloads", &HFModel::downloads));

}  // namespace

QJsonObject HFModel::toJson() const { return json::encodeFields(*this, kHFModelFields); }

std::optional<HFModel> HFModel::fromJson(const QJsonObject& o, QString* failedKey)
{
    return json::decodeFields<HFModel>(o, kHFModelFields, failedKey);
}

std::optional<HuggingFaceProvider::HFRaw> HuggingFaceProvider::HFRaw::fromJson(const QJsonObject& o)
{
    json::Reader r(o);
    HFRaw raw;
    raw.id = r.string("id");
    raw.downloads = r.optInt64("downloads");
    return r.finish(std::move(raw));
}

HuggingFaceProvider::HuggingFaceProvider(UserDefaults& defaults, TesmirLogger& logger, QObject* parent)
    : QObject(parent), defaults_(defaults), logger_(logger), timeout_(kTimeout),
      network_(new QNetworkAccessManager(this))
{
    baseUrl_.setScheme(QStringLiteral("https"));
    baseUrl_.setHost(kHubHost);
}

HuggingFaceProvider::HuggingFaceProvider(UserDefaults& defaults, TesmirLogger& logger, QUrl baseUrl,
                                         std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), defaults_(defaults), logger_(logger), baseUrl_(std::move(baseUrl)), timeout_(timeout),
      network_(new QNetworkAccessManager(this))
{
    network_->setProxy(QNetworkProxy::NoProxy);  // the fixture is on the loopback
}

HuggingFaceProvider::~HuggingFaceProvider() = default;

HuggingFaceProvider& HuggingFaceProvider::shared()
{
    static HuggingFaceProvider* provider = new HuggingFaceProvider(UserDefaults::standard(), TesmirLogger::shared());
    return *provider;
}

QUrl HuggingFaceProvider::requestUrl(const std::optional<QString>& search, int limit) const
{
    QUrl url = baseUrl_;
    url.setPath(QStringLiteral("/api/models"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("filter"), QStringLiteral("gguf"));
    query.addQueryItem(QStringLiteral("sort"), QStringLiteral("downloads"));
    query.addQueryItem(QStringLiteral("direction"), QStringLiteral("-1"));
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    if (search && !isBlank(*search)) {
        query.addQueryItem(QStringLiteral("search"), *search);
    }
    url.setQuery(query);
    if (!url.isValid() || url.host().isEmpty()) return {};
    return url;
}

std::optional<std::vector<HuggingFaceProvider::HFRaw>> HuggingFaceProvider::decodeEntries(const QByteArray& body,
                                                                                          QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error) *error = parseError.errorString();
        return std::nullopt;
    }
    if (!doc.isArray()) {
        if (error) *error = QStringLiteral("The answer is not a JSON array.");
        return std::nullopt;
    }
    std::vector<HFRaw> entries;
    const QJsonArray array = doc.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue element = array.at(i);
        std::optional<HFRaw> raw = element.isObject() ? HFRaw::fromJson(element.toObject()) : std::nullopt;
        if (!raw) {
            if (error) *error = QStringLiteral("Entry %1 is not a model with a text \"id\".").arg(i);
            return std::nullopt;
        }
        entries.push_back(std::move(*raw));
    }
    return entries;
}

std::vector<HFModel> HuggingFaceProvider::modelsFromEntries(const std::vector<HFRaw>& entries)
{
    std::vector<HFModel> models;
    std::set<QString> taken;
    for (const HFRaw& entry : entries) {
        const QStringList parts = entry.id.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QString name = parts.isEmpty() ? entry.id : parts.back();
        const QString lower = name.toLower();
        const std::optional<double> params = parseParamsBillions(lower);
        if (!params) continue;
        const QString key = QString::number(fmt::truncToInt64(*params).value_or(0)) + QLatin1Char('-') + lower;
        if (!taken.insert(key).second) continue;
        models.push_back(HFModel{entry.id, name, *params, entry.downloads.value_or(0)});
    }
    return models;
}

Task<HFListing> HuggingFaceProvider::fetchListing(std::optional<QString> search, int limit)
{
    return fetch(QPointer<HuggingFaceProvider>(this), std::move(search), limit);
}

Task<std::vector<HFModel>> HuggingFaceProvider::fetchModels(std::optional<QString> search, int limit)
{
    auto listing = fetchListing(std::move(search), limit);
    HFListing result = co_await listing;
    co_return std::move(result.models);
}

Task<HFListing> HuggingFaceProvider::fetch(QPointer<HuggingFaceProvider> self, std::optional<QString> search, int limit)
{
    if (!self) co_return HFListing{};
    if (!self->defaults_.boolValue(QString::fromLatin1(kAllowHuggingFaceKey)).value_or(false)) co_return HFListing{};
    const QUrl url = self->requestUrl(search, limit);
    if (!url.isValid()) co_return HFListing{{}, true};

    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setTransferTimeout(static_cast<int>(self->timeout_.count()));
    const QPointer<QNetworkReply> reply = self->network_->get(request);
    ReplyFinished finished{reply.data()};
    co_await finished;
    // The provider (and with it the reply) may have gone while the resumption was queued.
    if (!self || !reply) co_return HFListing{{}, true};
    reply->deleteLater();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) co_return HFListing{{}, true};  // no log for a status
    if (reply->error() != QNetworkReply::NoError) {
        self->logger_.warning(LogCategory::network, kFetchFailed,
                              LogMetadata{{QStringLiteral("error"), reply->errorString()}});
        co_return HFListing{{}, true};
    }
    if (!status.isValid()) co_return HFListing{{}, true};  // not an HTTP answer

    QString error;
    const auto entries = decodeEntries(reply->readAll(), &error);
    if (!entries) {
        self->logger_.warning(LogCategory::network, kFetchFailed, LogMetadata{{QStringLiteral("error"), error}});
        co_return HFListing{{}, true};
    }
    co_return HFListing{modelsFromEntries(*entries), false};
}

}  // namespace tc
