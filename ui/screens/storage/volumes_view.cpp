#include "ui/screens/storage/volumes_view.h"

#include "ui/design/painting.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/format.h"
#include "core/l10n.h"
#include "platform/clock.h"
#include "platform/reveal.h"
#include "platform/thread_pool.h"
#include "storage/stores/volume_scan_controller.h"
#include "storage/volumes/volume_store.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/storage/volumes_model.h"

#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc {

namespace {

QString sizeText(qint64 bytes) { return fmt::byteCount(bytes, fmt::ByteStyle::file, fmt::kUnitMB | fmt::kUnitGB); }

class UsageBar : public DSWidget {
public:
    explicit UsageBar(QWidget* parent) : DSWidget(parent) { setFixedHeight(8); }
    void setFraction(double f)
    {
        fraction_ = f;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const DSColors c = colors();
        p.setBrush(c.surfaceSecondary());
        p.drawRoundedRect(QRectF(rect()), 4, 4);
        const double w = std::max(0.0, width() * fraction_);
        if (w > 0) {
            p.setBrush(volumes::barWarns(fraction_) ? c.warning() : c.primary());
            // Fills from the leading edge: from the right in a right-to-left layout.
            p.drawRoundedRect(visualRectF(layoutDirection(), QRectF(rect()), QRectF(0, 0, w, height())), 4, 4);
        }
    }

private:
    double fraction_ = 0;
};

class Rule : public DSWidget {
public:
    explicit Rule(QWidget* parent) : DSWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colors().border()); }
};

QWidget* badge(const QString& text, QWidget* parent)
{
    auto* box =
        new ScreenBox([](const DSColors& c, bool) { return frame(c.surfaceSecondary(), std::nullopt, -1); }, parent);
    box->setHoverAnimation(-1);
    auto* row = makeRow(0, QMargins(6, 2, 6, 2));
    box->setLayout(row);
    auto* label = makeText(text, DSFont::system(10, QFont::Medium), token(&DSColors::textSecondary), box);
    label->setSingleLine();
    row->addWidget(label);
    return box;
}

QPushButton* button(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(DSFont::small());
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

class ItemRow : public QWidget {
public:
    ItemRow(FileRevealing* revealer, QWidget* parent) : QWidget(parent)
    {
        auto* row = makeRow(8);
        setLayout(row);
        icon_ = new DSSymbol(QStringLiteral("doc"), 11, token(&DSColors::textTertiary), this);
        icon_->setFrameWidth(16);
        name_ = makeText({}, DSFont::caption(), token(&DSColors::textPrimary), this, 1);
        size_ = makeText({}, DSFont::monoCaption(), token(&DSColors::textSecondary), this);
        size_->setSingleLine();
        auto* reveal = new QPushButton(QStringLiteral("🔍"), this);
        reveal->setObjectName(QStringLiteral("reveal"));
        reveal->setFlat(true);
        reveal->setFixedWidth(26);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        row->addWidget(name_, 1, Qt::AlignVCenter);
        row->addWidget(size_, 0, Qt::AlignVCenter);
        row->addWidget(reveal, 0, Qt::AlignVCenter);
        connect(reveal, &QPushButton::clicked, this, [this, revealer] {
            if (!revealer) return;
            const QString path = path_;
            dispatchGlobal(QoS::userInitiated, [revealer, path] { revealer->reveal(path); });
        });
    }
    void fill(const DiskUsageEntry& e)
    {
        path_ = e.path;
        icon_->setSymbolName(e.isDirectory ? QStringLiteral("folder") : QStringLiteral("doc"));
        name_->setText(e.name);
        size_->setText(sizeText(e.sizeBytes));
    }

private:
    QString path_;
    DSSymbol* icon_;
    DSText* name_;
    DSText* size_;
};

}  // namespace

// ---- VolumeCard ----

VolumeCard::VolumeCard(VolumeScanController& scans, FileRevealing* revealer, QWidget* parent)
    : ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, parent), scans_(scans),
      revealer_(revealer)
{
    setHoverAnimation(-1);
    auto* column = makeColumn(12, QMargins(16, 16, 16, 16));
    setLayout(column);

    auto* header = makeRow(8);
    header->addWidget(new DSSymbol(QStringLiteral("externaldrive"), 16, token(&DSColors::primary), this), 0,
                      Qt::AlignVCenter);
    auto* texts = makeColumn(1);
    name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1);
    path_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), this, 1);
    texts->addWidget(name_);
    texts->addWidget(path_);
    header->addLayout(texts, 1);
    badges_ = new QWidget(this);
    badges_->setLayout(makeRow(6));
    header->addWidget(badges_, 0, Qt::AlignVCenter);
    capacity_ = makeText({}, DSFont::captionMedium(), token(&DSColors::textSecondary), this);
    capacity_->setSingleLine();
    header->addWidget(capacity_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* bar = new UsageBar(this);
    bar_ = bar;
    column->addWidget(bar_);

    scanningRow_ = new QWidget(this);
    auto* scanning = makeRow(8);
    scanningRow_->setLayout(scanning);
    scanning->addWidget(
        new DSSymbol(QStringLiteral("arrow.triangle.2.circlepath"), 11, token(&DSColors::primary), scanningRow_), 0,
        Qt::AlignVCenter);
    progress_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), scanningRow_, 1);
    scanning->addWidget(progress_, 1, Qt::AlignVCenter);
    cancel_ = button(l10n("common.cancel"), QStringLiteral("cancel"), scanningRow_);
    scanning->addWidget(cancel_, 0, Qt::AlignVCenter);
    column->addWidget(scanningRow_);
    connect(cancel_, &QPushButton::clicked, this, [this] { scans_.cancel(volume_.id); });

    idleRow_ = new QWidget(this);
    auto* idle = makeRow(8);
    idleRow_->setLayout(idle);
    scan_ = button({}, QStringLiteral("scan"), idleRow_);
    duplicates_ = button(QStringLiteral("⧉ ") + l10n("volumes.findDuplicates"), QStringLiteral("duplicates"), idleRow_);
    dupSpinner_ = new DSSymbol(QStringLiteral("arrow.triangle.2.circlepath"), 11, token(&DSColors::primary), idleRow_);
    scannedAt_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), idleRow_);
    scannedAt_->setSingleLine();
    idle->addWidget(scan_, 0, Qt::AlignVCenter);
    idle->addWidget(duplicates_, 0, Qt::AlignVCenter);
    idle->addWidget(dupSpinner_, 0, Qt::AlignVCenter);
    idle->addStretch(1);
    idle->addWidget(scannedAt_, 0, Qt::AlignVCenter);
    column->addWidget(idleRow_);
    connect(scan_, &QPushButton::clicked, this, [this] { scans_.scan(volume_); });
    connect(duplicates_, &QPushButton::clicked, this, [this] { scans_.findDuplicates(volume_); });

    accessRow_ = new QWidget(this);
    auto* access = makeRow(8, QMargins(0, 2, 0, 0));
    accessRow_->setLayout(access);
    access->addWidget(new DSSymbol(QStringLiteral("lock.shield"), 12, token(&DSColors::warning), accessRow_), 0,
                      Qt::AlignTop);
    access_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), accessRow_);
    access->addWidget(access_, 1);
    column->addWidget(accessRow_);

    largest_ = new QWidget(this);
    auto* largest = makeColumn(4);
    largest_->setLayout(largest);
    largest->addWidget(new Rule(largest_));
    largest->addWidget(
        makeText(l10n("volumes.largest"), DSFont::captionMedium(), token(&DSColors::textPrimary), largest_));
    largestList_ = new QWidget(largest_);
    auto* list = makeColumn(4);
    largestList_->setLayout(list);
    items_ = std::make_unique<KeyedRows<QString, QWidget>>(list);
    largest->addWidget(largestList_);
    nothingBig_ = makeText(l10n("volumes.nothingBig"), DSFont::small(), token(&DSColors::textSecondary), largest_);
    largest->addWidget(nothingBig_);
    column->addWidget(largest_);

    dupRow_ = new QWidget(this);
    auto* dup = makeRow(8, QMargins(0, 2, 0, 0));
    dupRow_->setLayout(dup);
    dup->addWidget(new DSSymbol(QStringLiteral("doc.on.doc"), 12, token(&DSColors::warning), dupRow_), 0,
                   Qt::AlignVCenter);
    dupSummary_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), dupRow_);
    dup->addWidget(dupSummary_, 1, Qt::AlignVCenter);
    column->addWidget(dupRow_);
    dupError_ = makeText({}, DSFont::small(), token(&DSColors::warning), this);
    column->addWidget(dupError_);
}

int VolumeCard::largestRowCount() const { return int(items_->size()); }

void VolumeCard::fill(const VolumeInfo& volume, const QDateTime& now)
{
    volume_ = volume;
    const QString& id = volume.id;
    name_->setText(volume.name);
    path_->setText(volume.path);
    // Badges: rebuilt only when their words change.
    const QStringList words = volumes::badges(volume);
    if (badges_->property("words").toStringList() != words) {
        badges_->setProperty("words", words);
        for (QWidget* old : badges_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
        for (const QString& w : words) badges_->layout()->addWidget(badge(w, badges_));
    }
    capacity_->setText(volumes::capacityText(volume));
    static_cast<UsageBar*>(bar_)->setFraction(volumes::usedFraction(volume));

    const bool scanning = scans_.scanning().count(id) > 0;
    const auto reportIt = scans_.reports().find(id);
    const DiskUsageReport* report = reportIt == scans_.reports().end() ? nullptr : &reportIt->second;
    const auto detailIt = scans_.progressDetail().find(id);
    const std::optional<QString> detail =
        detailIt == scans_.progressDetail().end() ? std::nullopt : std::optional<QString>(detailIt->second);
    const volumes::StatusRow status =
        volumes::statusRow(scanning, detail, report, scans_.dupScanning().count(id) > 0, now);
    scanningRow_->setVisible(status.scanning);
    idleRow_->setVisible(!status.scanning);
    progress_->setText(status.progressText);
    scan_->setText(QStringLiteral("🔍 ") + l10n(status.scanButtonKey.toLatin1().constData()));
    duplicates_->setEnabled(status.duplicatesEnabled);
    dupSpinner_->setVisible(status.duplicateSpinner);
    scannedAt_->setVisible(status.scannedAt.has_value());
    scannedAt_->setText(status.scannedAt.value_or(QString()));

    const auto errIt = scans_.scanError().find(id);
    accessRow_->setVisible(errIt != scans_.scanError().end());
    access_->setText(errIt != scans_.scanError().end() ? errIt->second : QString());

    largest_->setVisible(report != nullptr);
    if (report) {
        const std::vector<DiskUsageEntry> items = volumes::largestItems(*report);
        FileRevealing* revealer = revealer_;
        items_->sync(
            items, [](const DiskUsageEntry& e) { return e.path; },
            [this, revealer](const DiskUsageEntry&) -> QWidget* { return new ItemRow(revealer, largestList_); },
            [](QWidget* row, const DiskUsageEntry& e, std::size_t) { static_cast<ItemRow*>(row)->fill(e); });
        nothingBig_->setVisible(items.empty());
        largestList_->setVisible(!items.empty());
    }
    const auto dupIt = scans_.dupReports().find(id);
    dupRow_->setVisible(dupIt != scans_.dupReports().end());
    if (dupIt != scans_.dupReports().end()) dupSummary_->setText(volumes::duplicateSummary(dupIt->second));
    const auto dupErrIt = scans_.dupError().find(id);
    dupError_->setVisible(dupErrIt != scans_.dupError().end());
    dupError_->setText(dupErrIt != scans_.dupError().end() ? dupErrIt->second : QString());
}

// ---- VolumesView ----

VolumesView::VolumesView(const ScreenEnvironment& env, QWidget* parent) : ScreenPage(parent), env_(env)
{
    setObjectName(QStringLiteral("volumes"));
    auto* header = new QWidget(content());
    auto* column = makeColumn(2);
    header->setLayout(column);
    column->addWidget(makeText(l10n("volumes.title"), DSFont::headline(), token(&DSColors::textPrimary), header));
    column->addWidget(makeText(l10n("volumes.subtitle"), DSFont::small(), token(&DSColors::textSecondary), header));
    addSection(header);
    cards_ = new QWidget(content());
    auto* list = makeColumn(16);
    cards_->setLayout(list);
    rows_ = std::make_unique<KeyedRows<QString, VolumeCard>>(list);
    addSection(cards_);
    none_ = makeText(l10n("volumes.none"), DSFont::small(), token(&DSColors::textSecondary), content());
    addSection(none_);
    connect(env_.volumes, &VolumeStore::volumesChanged, this, [this] {
        // The first publication after the screen was shown brings the cached reports of its volumes.
        if (awaitingRefresh_ && env_.volumes->refreshCount() != refreshSeen_) {
            awaitingRefresh_ = false;
            for (const VolumeInfo& v : env_.volumes->externalVolumes()) env_.volumeScans->loadCachedReports(v.id);
        }
        requestRefresh();
    });
    connect(env_.volumeScans, &VolumeScanController::changed, this, [this] { requestRefresh(); });
    refreshNow();
}

VolumesView::~VolumesView() = default;

VolumeCard* VolumesView::card(const QString& id) const { return rows_->widget(id); }

void VolumesView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    refreshSeen_ = env_.volumes->refreshCount();
    awaitingRefresh_ = true;
    env_.volumes->refresh();
}

void VolumesView::refresh()
{
    const std::vector<VolumeInfo> volumes = env_.volumes->externalVolumes();
    const QDateTime now = env_.clock ? env_.clock->now() : QDateTime::currentDateTime();
    none_->setVisible(volumes.empty());
    cards_->setVisible(!volumes.empty());
    rows_->sync(
        volumes, [](const VolumeInfo& v) { return v.id; },
        [this](const VolumeInfo&) { return new VolumeCard(*env_.volumeScans, env_.revealer, cards_); },
        [now](VolumeCard* card, const VolumeInfo& v, std::size_t) { card->fill(v, now); });
}

}  // namespace tc
