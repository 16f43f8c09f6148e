#include "ui/screens/settings/developer_api_pane.h"

#include "devapi/devapi_server.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/settings/developer_api_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace tc {

namespace {

constexpr int kCopiedMs = 1500;
constexpr int kTestTimeoutMs = 60'000;  // the usual default of a URL fetch

DSBox* card(int spacing, QWidget* parent, QVBoxLayout** column)
{
    auto* box = new DSBox(token(&DSColors::surface), token(&DSColors::border), 8, parent);
    *column = makeColumn(spacing, QMargins(16, 16, 16, 16));
    box->setLayout(*column);
    return box;
}

QString hex(const QColor& color) { return color.name(QColor::HexRgb); }

}  // namespace

DeveloperAPIPane::DeveloperAPIPane(DevAPIServer* server, QWidget* parent) : SystemPane(16, parent), server_(server)
{
    setObjectName(QStringLiteral("developerAPIPane"));
    auto* header = makeColumn(4);
    header->addWidget(
        makeText(paneText("settings.developerAPIs"), DSFont::headline(), token(&DSColors::textPrimary), this));
    header->addWidget(makeText(paneText("devapi.subtitle"), DSFont::small(), token(&DSColors::textSecondary), this));
    parts()->addLayout(header);
    if (!server_) {
        parts()->addWidget(makeUnavailableText(this));
        return;
    }

    // Server card.
    QVBoxLayout* column = nullptr;
    auto* serverCard = card(12, this, &column);
    serverCard->setObjectName(QStringLiteral("devapiServerCard"));
    auto* toggleRow = makeRow(8);
    auto* labels = makeColumn(2);
    labels->addWidget(
        makeText(paneText("devapi.enable"), DSFont::bodyMedium(), token(&DSColors::textPrimary), serverCard));
    status_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), serverCard);
    status_->setObjectName(QStringLiteral("devapiStatus"));
    labels->addWidget(status_);
    toggleRow->addLayout(labels, 1);
    switch_ = new DSSwitch(
        server_->enabled(), [this](bool on) { setServerEnabled(on); }, serverCard);
    switch_->setObjectName(QStringLiteral("devapiEnabled"));
    toggleRow->addWidget(switch_, 0, Qt::AlignVCenter);
    column->addLayout(toggleRow);
    column->addWidget(makeDivider(serverCard));
    auto* portRow = makeRow(8);
    portRow->addWidget(makeText(paneText("devapi.port"), DSFont::small(), token(&DSColors::textSecondary), serverCard),
                       0, Qt::AlignVCenter);
    port_ = new QLineEdit(serverCard);
    port_->setObjectName(QStringLiteral("devapiPort"));
    port_->setFixedWidth(90);
    port_->setPlaceholderText(QStringLiteral("19872"));
    port_->setText(QString::number(server_->port()));  // Return applies nothing: only the button does
    portRow->addWidget(port_, 0, Qt::AlignVCenter);
    apply_ = new DSButton(
        paneText("common.apply"), std::nullopt, DSButtonVariant::outline, DSButtonSize::sm, [this] { applyPort(); },
        serverCard);
    apply_->setObjectName(QStringLiteral("devapiApply"));
    portRow->addWidget(apply_, 0, Qt::AlignVCenter);
    portRow->addStretch(1);
    column->addLayout(portRow);
    connect(port_, &QLineEdit::textChanged, this, [this] { requestRefresh(); });
    parts()->addWidget(serverCard);

    // Endpoints card.
    auto* endpoints = card(8, this, &column);
    endpoints->setObjectName(QStringLiteral("devapiEndpointsCard"));
    endpointsCard_ = endpoints;
    auto* titleRow = makeRow(8);
    titleRow->addWidget(
        makeText(paneText("devapi.endpoints"), DSFont::bodySemibold(), token(&DSColors::textPrimary), endpoints), 0,
        Qt::AlignVCenter);
    titleRow->addStretch(1);
    test_ = new DSButton(
        paneText("devapi.test"), std::nullopt, DSButtonVariant::outline, DSButtonSize::sm, [this] { runTest(); },
        endpoints);
    test_->setObjectName(QStringLiteral("devapiTest"));
    titleRow->addWidget(test_, 0, Qt::AlignVCenter);
    column->addLayout(titleRow);
    for (const QString& path : devapi_pane::endpointPaths()) {
        auto* row = makeRow(8);
        auto* method =
            makeText(QStringLiteral("GET"), DSFont::monoCaption(), token(&DSColors::textTertiary), endpoints);
        method->setSingleLine();
        row->addWidget(method);
        auto* text = makeText(path, DSFont::monoCaption(), token(&DSColors::textPrimary), endpoints);
        text->setSingleLine();
        row->addWidget(text);
        row->addStretch(1);
        column->addLayout(row);
    }
    column->addSpacing(2);
    openAPI_ = makeText({}, DSFont::monoCaption(), token(&DSColors::primary), endpoints);
    openAPI_->setObjectName(QStringLiteral("devapiOpenAPI"));
    column->addWidget(openAPI_);
    column->addWidget(
        makeText(paneText("devapi.openapiHint"), DSFont::small(), token(&DSColors::textSecondary), endpoints));
    // The answer can run to many lines: at most twelve show, the rest scroll, all of it can be selected.
    result_ = new QPlainTextEdit(endpoints);
    result_->setObjectName(QStringLiteral("devapiTestResult"));
    result_->setFont(DSFont::monoCaption());
    result_->setReadOnly(true);
    result_->setFrameShape(QFrame::NoFrame);
    result_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    result_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    result_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    result_->setFixedHeight(QFontMetrics(result_->font()).lineSpacing() * 12 + 8);
    column->addWidget(result_);
    parts()->addWidget(endpoints);

    // Assistant card.
    auto* assistant = card(8, this, &column);
    assistant->setObjectName(QStringLiteral("devapiAssistantCard"));
    assistantCard_ = assistant;
    column->addWidget(
        makeText(paneText("devapi.forAI"), DSFont::bodySemibold(), token(&DSColors::textPrimary), assistant));
    column->addWidget(
        makeText(paneText("devapi.forAIDesc"), DSFont::small(), token(&DSColors::textSecondary), assistant));
    copy_ = new DSButton(
        paneText("devapi.copyPrompt"), QStringLiteral("doc.on.doc"), DSButtonVariant::outline, DSButtonSize::sm,
        [this] { copyPrompt(); }, assistant);
    copy_->setObjectName(QStringLiteral("devapiCopy"));
    column->addWidget(copy_, 0, Qt::AlignLeft);
    copiedButton_ = new DSButton(
        paneText("devapi.copied"), QStringLiteral("checkmark"), DSButtonVariant::outline, DSButtonSize::sm,
        [this] { copyPrompt(); }, assistant);
    copiedButton_->setObjectName(QStringLiteral("devapiCopied"));
    column->addWidget(copiedButton_, 0, Qt::AlignLeft);
    parts()->addWidget(assistant);

    network_ = new QNetworkAccessManager(this);
    // The test goes straight to the loopback server, never through a proxy of the environment.
    network_->setProxy(QNetworkProxy::NoProxy);

    connect(server_, &DevAPIServer::stateChanged, this, &DeveloperAPIPane::requestRefresh);
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, &DeveloperAPIPane::requestRefresh);
    refreshNow();
}

void DeveloperAPIPane::setServerEnabled(bool enabled)
{
    if (!server_) return;
    server_->setEnabled(enabled);
    if (enabled)
        server_->start();
    else
        server_->stop();
    requestRefresh();
}

void DeveloperAPIPane::applyPort()
{
    if (!server_) return;
    const auto value = devapi_pane::parsePortText(port_->text());
    if (!value) return;
    server_->setPort(devapi_pane::clampPort(*value));
    if (server_->isRunning()) {
        server_->stop();
        server_->start();
    }
    port_->setText(QString::number(server_->port()));
    requestRefresh();
}

void DeveloperAPIPane::runTest()
{
    if (!server_ || testing_ || !server_->isRunning()) return;
    testing_ = true;
    testResult_.reset();
    QNetworkRequest request(QUrl(devapi_pane::healthAddress(server_->baseURLString())));
    request.setTransferTimeout(kTestTimeoutMs);
    QNetworkReply* reply = network_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { testFinished(reply); });
    requestRefresh();
}

void DeveloperAPIPane::testFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        testResult_ = devapi_pane::testResultText(status.toInt(), reply->read(devapi_pane::kTestBodyBytes));
    else
        testResult_ = devapi_pane::testFailureText(reply->errorString());
    testing_ = false;
    requestRefresh();
}

void DeveloperAPIPane::copyPrompt()
{
    if (!server_) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(devapi_pane::assistantPrompt(server_->baseURLString()));
    copied_ = true;
    QPointer<DeveloperAPIPane> self(this);
    QTimer::singleShot(kCopiedMs, this, [self] {
        if (!self) return;
        self->copied_ = false;
        self->requestRefresh();
    });
    requestRefresh();
}

void DeveloperAPIPane::refresh()
{
    if (!server_) return;
    const QString base = server_->baseURLString();
    const auto line = devapi_pane::statusLine(server_->lastError(), server_->isRunning(), server_->enabled(), base);
    status_->setText(line.text);
    status_->setColorRole(tintRole(line.tint));
    switch_->setOn(server_->enabled());
    apply_->setDisabledState(!devapi_pane::parsePortText(port_->text()));

    endpointsCard_->setVisible(server_->enabled());
    assistantCard_->setVisible(server_->enabled());
    test_->setDisabledState(!server_->isRunning() || testing_);
    test_->setLoading(testing_);
    openAPI_->setText(devapi_pane::openAPIAddress(base));
    result_->setVisible(testResult_.has_value());
    if (result_->toPlainText() != testResult_.value_or(QString())) result_->setPlainText(testResult_.value_or(QString()));
    const DSColors colors = DSAppearance::shared().colors();
    result_->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: transparent; }")
                               .arg(hex(colors.textSecondary())));
    // The field follows the appearance like the cards around it.
    port_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 5px; "
                       "padding: 2px 4px; }")
            .arg(hex(colors.surface()), hex(colors.textPrimary()), hex(colors.border())));
    copy_->setVisible(!copied_);
    copiedButton_->setVisible(copied_);
}

}  // namespace tc
