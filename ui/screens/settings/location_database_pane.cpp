#include "ui/screens/settings/location_database_pane.h"

#include "core/l10n.h"
#include "core/logger.h"
#include "network/geo/geoip_service.h"
#include "ui/design/button.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/settings/database_panes_model.h"
#include "ui/screens/settings/settings_section.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

namespace {

// A label, flexible space and a value, 16 in on every side.
QWidget* valueRow(const char* labelKey, DSText** value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = makeRow(8, QMargins(16, 16, 16, 16));
    row->setLayout(layout);
    layout->addWidget(makeText(paneText(labelKey), DSFont::bodyMedium(), token(&DSColors::textPrimary), row), 0,
                      Qt::AlignVCenter);
    layout->addStretch(1);
    *value = makeText({}, DSFont::small(), token(&DSColors::textSecondary), row);
    (*value)->setSingleLine();
    layout->addWidget(*value, 0, Qt::AlignVCenter);
    return row;
}

ErrorInfo errorInfo(const GeoImportError& error)
{
    return {error.mmdb ? QString::fromLatin1(MMDBError::typeName()) : QStringLiteral("FileError"), error.description()};
}

}  // namespace

LocationDatabasePane::LocationDatabasePane(GeoIPService* service, TesmirLogger& logger, QWidget* parent)
    : SystemPane(12, parent), service_(service), logger_(logger)
{
    setObjectName(QStringLiteral("locationDatabasePane"));
    auto* section = new SettingsSection(QStringLiteral("settings.geoDatabase"), SettingsCardForm::rows, 0, false,
                                        QStringLiteral("settings.geoDatabase.desc"), this);
    parts()->addWidget(section);
    QBoxLayout* content = section->content();
    if (!service_) {
        auto* holder = new QWidget(section->card());
        auto* row = makeRow(0, QMargins(16, 16, 16, 16));
        holder->setLayout(row);
        row->addWidget(makeUnavailableText(holder));
        content->addWidget(holder);
        return;
    }
    QWidget* card = section->card();
    content->addWidget(valueRow("settings.geoDatabase.location", &locationValue_, card));
    locationValue_->setObjectName(QStringLiteral("locationType"));
    content->addWidget(makeDivider(card));
    content->addWidget(valueRow("settings.geoDatabase.asn", &asnValue_, card));
    asnValue_->setObjectName(QStringLiteral("asnType"));
    content->addWidget(makeDivider(card));

    auto* buttons = new QWidget(card);
    auto* buttonRow = makeRow(8, QMargins(16, 16, 16, 16));
    buttons->setLayout(buttonRow);
    auto* import = new DSButton(
        paneText("settings.geoDatabase.import"), std::nullopt, DSButtonVariant::primary, DSButtonSize::sm,
        [this] { openImportDialog(); }, buttons);
    import->setObjectName(QStringLiteral("importGeoDatabase"));
    buttonRow->addWidget(import);
    auto* reset = new DSButton(
        paneText("settings.geoDatabase.reset"), std::nullopt, DSButtonVariant::outline, DSButtonSize::sm,
        [this] { resetDatabases(); }, buttons);
    reset->setObjectName(QStringLiteral("resetGeoDatabases"));
    buttonRow->addWidget(reset);
    buttonRow->addStretch(1);
    content->addWidget(buttons);

    errorRow_ = new QWidget(card);
    auto* errorLayout = makeRow(0, QMargins(16, 0, 16, 16));
    errorRow_->setLayout(errorLayout);
    error_ = makeText({}, DSFont::small(), token(&DSColors::error), errorRow_);
    error_->setObjectName(QStringLiteral("geoError"));
    errorLayout->addWidget(error_, 1);
    errorRow_->hide();
    content->addWidget(errorRow_);

    credit_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this);
    credit_->setObjectName(QStringLiteral("geoCredit"));
    credit_->hide();
    parts()->addWidget(credit_);

    refreshNow();
    readService();
}

void LocationDatabasePane::readService()
{
    // The service's queue runs the reads after any load, import or reset queued before them.
    const quint64 generation = ++readGeneration_;
    QPointer<LocationDatabasePane> self(this);
    service_->perform<Reading>(
        [](GeoIPService& s) {
            return Reading{s.locationDBType(), s.asnDBType(), s.attributionText()};
        },
        [self, generation](Reading reading) {
            if (!self || generation != self->readGeneration_) return;
            self->reading_ = std::move(reading);
            ++self->readingsApplied_;
            self->requestRefresh();
        });
}

void LocationDatabasePane::refresh()
{
    if (!service_) return;
    error_->setText(failure_.value_or(QString()));
    errorRow_->setVisible(failure_.has_value());
    if (readingsApplied_ == 0) return;  // nothing read yet: the rows stay empty rather than saying "none"
    locationValue_->setText(database_panes::databaseTypeText(reading_.locationType));
    asnValue_->setText(database_panes::databaseTypeText(reading_.asnType));
    credit_->setText(reading_.attribution);
    credit_->setVisible(!reading_.attribution.isEmpty());
}

void LocationDatabasePane::openImportDialog()
{
    if (dialog_) {
        dialog_->raise();
        return;
    }
    auto* dialog = new QFileDialog(window(), paneText("settings.geoDB.importTitle"), QDir::homePath(),
                                   database_panes::geoDatabaseFilter());
    dialog->setObjectName(QStringLiteral("geoDatabaseDialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setToolTip(paneText("settings.geoDB.importMessage"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<LocationDatabasePane> self(this);
    connect(dialog, &QFileDialog::fileSelected, this, [self](const QString& path) {
        if (self && !path.isEmpty()) self->importDatabaseFile(path);
    });
    dialog_ = dialog;
    dialog->open();
}

void LocationDatabasePane::showFailure(std::optional<QString> failure)
{
    failure_ = std::move(failure);
    requestRefresh();
}

void LocationDatabasePane::importDatabaseFile(const QString& path)
{
    if (!service_) return;
    showFailure(std::nullopt);
    QPointer<LocationDatabasePane> self(this);
    TesmirLogger* logger = &logger_;
    service_->perform<std::optional<GeoImportError>>(
        [path](GeoIPService& s) { return s.importDatabase(path); },
        [self, logger](std::optional<GeoImportError> error) {
            if (error) {
                // The rows stay as they were; the reason shows under the buttons.
                logger->error(LogCategory::network, QStringLiteral("Geo database import failed"), errorInfo(*error));
                if (self)
                    self->showFailure(L10n::format(QStringLiteral("settings.geoDatabase.importFailed"),
                                                   {L10n::arg(error->shownDescription())}));
                return;
            }
            if (!self) return;
            ++self->geoRefresh_;
            self->readService();
        });
}

void LocationDatabasePane::resetDatabases()
{
    if (!service_) return;
    showFailure(std::nullopt);
    QPointer<LocationDatabasePane> self(this);
    TesmirLogger* logger = &logger_;
    service_->perform<std::optional<LookedUpText>>(
        [](GeoIPService& s) { return s.removeImportedDatabases(); },
        [self, logger](std::optional<LookedUpText> failure) {
            if (failure)
                logger->error(LogCategory::network, QStringLiteral("Geo database reset failed"),
                              ErrorInfo{QStringLiteral("FileError"), failure->english()});
            if (!self) return;
            // Whatever could be removed is gone and the service reloaded: the rows are read again either way.
            ++self->geoRefresh_;
            if (failure)
                self->showFailure(
                    L10n::format(QStringLiteral("settings.geoDatabase.resetFailed"), {L10n::arg(failure->shown())}));
            self->readService();
        });
}

}  // namespace tc
