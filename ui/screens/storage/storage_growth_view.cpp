#include "ui/screens/storage/storage_growth_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/format.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "monitoring/jobs/job_center.h"
#include "platform/main_executor.h"
#include "platform/reveal.h"
#include "platform/serial_queue.h"
#include "platform/thread_pool.h"
#include "ui/design/controls.h"
#include "ui/design/primitives.h"
#include "ui/design/receipt_toast.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/ds_inputs.h"
#include "ui/screens/common/failure_note.h"
#include "ui/screens/common/home_path.h"
#include "ui/screens/common/receipt_presenter.h"
#include "ui/screens/common/receipt_toast_slot.h"
#include "ui/screens/storage/storage_breakdown_model.h"
#include "ui/screens/storage/storage_growth_chart.h"
#include "ui/screens/storage/storage_history_sheet.h"
#include "ui/screens/storage/trash_confirmation.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc {

using namespace growth;

namespace {

ScreenBox* card(QWidget* parent, int radius = 8)
{
    auto* box = new ScreenBox([radius](const DSColors& c, bool) { return frame(c.surface(), c.border(), radius); },
                              parent);
    box->setHoverAnimation(-1);
    return box;
}

ColorRole tokenNamed(const QString& name)
{
    if (name == QLatin1String("success"))
        return token(&DSColors::success);
    if (name == QLatin1String("warning"))
        return token(&DSColors::warning);
    if (name == QLatin1String("error"))
        return token(&DSColors::error);
    return token(&DSColors::textSecondary);
}

// The standard colour names of the growth categories.
QColor categoryColor(const QString& name, const DSColors& c)
{
    if (name == QLatin1String("blue"))
        return QColor(0x1E, 0x88, 0xE5);
    if (name == QLatin1String("orange"))
        return QColor(0xFB, 0x8C, 0x00);
    if (name == QLatin1String("purple"))
        return QColor(0x8E, 0x24, 0xAA);
    if (name == QLatin1String("green"))
        return QColor(0x43, 0xA0, 0x47);
    if (name == QLatin1String("gray"))
        return QColor(0x75, 0x75, 0x75);
    return c.textSecondary();
}

QPushButton* glyphButton(const QString& glyph, const QString& tip, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(glyph, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedWidth(26);
    return b;
}

// A thin line.
class Line : public DSWidget {
public:
    Line(bool vertical, QWidget* parent) : DSWidget(parent)
    {
        if (vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colors().border()); }
};

// The share bar: a capsule track and the fill from the leading edge.
class ShareBar : public DSWidget {
public:
    explicit ShareBar(QWidget* parent) : DSWidget(parent) { setFixedHeight(4); }
    void set(double fraction, QString colorName)
    {
        fraction_ = fraction;
        color_ = std::move(colorName);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 2, 2);
        p.setClipPath(clip);
        const DSColors c = colors();
        p.fillRect(rect(), c.surfaceSecondary());
        p.fillRect(QRectF(0, 0, width() * fraction_, height()), categoryColor(color_, c));
    }

private:
    double fraction_ = 0;
    QString color_;
};

// One labelled figure of the summary card.
QWidget* makeStat(const char* labelKey, const QString& icon, DSText** value, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = makeRow(8);
    w->setLayout(row);
    auto* symbol = new DSSymbol(icon, 12, token(&DSColors::textSecondary), w);
    symbol->setFrameWidth(16);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* label = makeText(l10n(labelKey), DSFont::caption(), token(&DSColors::textSecondary), w);
    label->setSingleLine();
    row->addWidget(label, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addSpacing(16);
    *value = makeText({}, DSFont::mono(), token(&DSColors::textPrimary), w);
    (*value)->setSingleLine();
    row->addWidget(*value, 0, Qt::AlignVCenter);
    w->setMinimumWidth(220);
    return w;
}

QWidget* sectionColumn(QWidget* parent, QVBoxLayout** layout)
{
    auto* w = new QWidget(parent);
    *layout = makeColumn(12);
    w->setLayout(*layout);
    return w;
}

}  // namespace

// ---- StorageGauge ----

StorageGauge::StorageGauge(QWidget* parent) : DSWidget(parent) { setFixedSize(100, 100); }

void StorageGauge::setUsedPercent(double usedPercent)
{
    usedPercent_ = usedPercent;
    update();
}

void StorageGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const DSColors c = colors();
    const QRectF ring = QRectF(rect()).adjusted(5, 5, -5, -5);
    QPen track(c.surfaceSecondary(), 10, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(track);
    p.drawEllipse(ring);
    const double fill = gaugeFill(usedPercent_);
    if (fill > 0) {
        QPen arc(tokenNamed(gaugeColor(usedPercent_))(c), 10, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
        p.setPen(arc);
        // From the top, clockwise (Qt counts angles counter-clockwise in 1/16 degrees).
        p.drawArc(ring, 90 * 16, -int(std::lround(fill * 360 * 16)));
    }
    QFont number = DSFont::system(24, QFont::Bold);
    p.setFont(number);
    p.setPen(c.textPrimary());
    const QFontMetrics fm(number);
    const QFontMetrics sm(DSFont::small());
    const int block = fm.height() + 2 + sm.height();
    const int top = (height() - block) / 2;
    p.drawText(QRect(0, top, width(), fm.height()), Qt::AlignHCenter | Qt::AlignVCenter, gaugeNumber(usedPercent_));
    p.setFont(DSFont::small());
    p.setPen(c.textSecondary());
    p.drawText(QRect(0, top + fm.height() + 2, width(), sm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("%"));
}

// ---- LegendItem ----

LegendItem::LegendItem(ColorRole color, QString label, bool dashed, QWidget* parent)
    : DSWidget(parent), color_(std::move(color)), label_(std::move(label)), dashed_(dashed)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LegendItem::setLabel(const QString& label)
{
    label_ = label;
    updateGeometry();
    update();
}

QSize LegendItem::sizeHint() const
{
    const QFontMetrics fm(DSFont::system(10));
    return {(dashed_ ? 12 : 8) + 4 + fm.horizontalAdvance(label_) + 2, std::max(fm.height(), 8)};
}

void LegendItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = color_(colors());
    const double mid = height() / 2.0;
    int x = 0;
    if (dashed_) {
        p.fillRect(QRectF(0, mid - 1, 12, 2), color);
        p.fillRect(QRectF(4, mid - 1, 4, 2), Qt::white);
        x = 12;
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(0, mid - 4, 8, 8));
        x = 8;
    }
    p.setFont(DSFont::system(10));
    p.setPen(color);
    p.drawText(QRect(x + 4, 0, width() - x - 4, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

// ---- rows and cards ----

namespace growth {

class GrowthSourceRow : public QWidget {
public:
    explicit GrowthSourceRow(QWidget* parent) : QWidget(parent)
    {
        auto* outer = makeColumn(0);
        setLayout(outer);
        auto* row = makeRow(12, QMargins(12, 12, 12, 12));
        outer->addLayout(row);
        divider_ = new Line(false, this);
        outer->addWidget(divider_);
        icon_ = new DSSymbol(QStringLiteral("folder"), 20, token(&DSColors::primary), this);
        icon_->setFrameWidth(32);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        auto* texts = makeColumn(2);
        name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1);
        path_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
        texts->addWidget(name_);
        texts->addWidget(path_);
        row->addLayout(texts, 1);
        auto* figures = makeColumn(2);
        auto* growthRow = makeRow(4);
        arrow_ = new DSSymbol(QStringLiteral("arrow.up"), 10, token(&DSColors::warning), this);
        growth_ = makeText({}, DSFont::mono(), token(&DSColors::warning), this);
        growth_->setSingleLine();
        growthRow->addStretch(1);
        growthRow->addWidget(arrow_, 0, Qt::AlignVCenter);
        growthRow->addWidget(growth_, 0, Qt::AlignVCenter);
        size_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this);
        size_->setSingleLine();
        size_->setTextAlignment(Qt::AlignRight);
        figures->addLayout(growthRow);
        figures->addWidget(size_, 0, Qt::AlignRight);
        row->addLayout(figures);
    }
    void fill(const LocalGrowthSource& s, bool divider)
    {
        icon_->setSymbolName(s.icon);
        name_->setText(s.name);
        path_->setText(s.path);
        const SourceGrowth g = sourceGrowth(s.growth);
        arrow_->setVisible(!g.symbol.isEmpty());
        if (!g.symbol.isEmpty())
            arrow_->setSymbolName(g.symbol);
        const ColorRole ink = s.growth ? token(&DSColors::warning) : token(&DSColors::textSecondary);
        arrow_->setColorRole(ink);
        growth_->setColorRole(ink);
        growth_->setText(g.text);
        size_->setText(fmt::byteCount(toInt64Clamped(s.currentSize)));
        divider_->setVisible(divider);
    }

private:
    QWidget* divider_;
    DSSymbol* icon_;
    DSText* name_;
    DSText* path_;
    DSSymbol* arrow_;
    DSText* growth_;
    DSText* size_;
};

class CategoryFileRow : public ScreenBox {
public:
    CategoryFileRow(std::function<void(const StorageCategoryFile&)> onReveal,
                    std::function<void(const StorageCategoryFile&)> onTrash, QWidget* parent)
        : ScreenBox({}, parent)
    {
        setHoverAnimation(0);
        setFrame([this](const DSColors& c, bool hovered) {
            return frame(hovered ? withOpacity(c.surfaceSecondary(), 0.4) : QColor(Qt::transparent), std::nullopt, 4);
        });
        auto* row = makeRow(8, QMargins(8, 3, 8, 3));
        setLayout(row);
        icon_ = new DSSymbol(QStringLiteral("doc.fill"), 11, token(&DSColors::textSecondary), this);
        icon_->setFrameWidth(14);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        auto* texts = makeColumn(0);
        name_ = makeText({}, DSFont::caption(), token(&DSColors::textPrimary), this, 1);
        path_ = makeText({}, DSFont::system(10), token(&DSColors::textTertiary), this, 1);
        texts->addWidget(name_);
        texts->addWidget(path_);
        row->addLayout(texts, 1);
        QFont mono = DSFont::monoSmall();
        size_ = makeText({}, mono, token(&DSColors::textSecondary), this);
        size_->setSingleLine();
        row->addWidget(size_, 0, Qt::AlignVCenter);
        reveal_ = glyphButton(QStringLiteral("🔍"), l10n("common.revealInFinder"), QStringLiteral("reveal"), this);
        trash_ = glyphButton(QStringLiteral("🗑"), l10n("common.moveToTrash"), QStringLiteral("trash"), this);
        row->addWidget(reveal_, 0, Qt::AlignVCenter);
        row->addWidget(trash_, 0, Qt::AlignVCenter);
        QObject::connect(reveal_, &QPushButton::clicked, this, [this, onReveal] { onReveal(file_); });
        QObject::connect(trash_, &QPushButton::clicked, this, [this, onTrash] { onTrash(file_); });
        onHoverChanged = [this](bool hovered) { setButtonsOpacity(hovered); };
        setButtonsOpacity(false);
    }
    void fill(const StorageCategoryFile& file, const QString& home)
    {
        file_ = file;
        icon_->setSymbolName(file.isDirectory ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"));
        icon_->setColorRole(file.isDirectory ? fixedColor(QColor(0x1E, 0x88, 0xE5, 204)) : token(&DSColors::textSecondary));
        name_->setText(fileName(file.path));
        path_->setText(displayPath(file.path, home));
        size_->setText(fmt::byteCount(file.sizeBytes));
        // The same files as the breakdown's lists: the Trash and the settings folders are never offered.
        trash_->setVisible(mayOfferForTrash(file.path, breakdown::lowercasedHome(home)));
    }
    const StorageCategoryFile& file() const { return file_; }

private:
    void setButtonsOpacity(bool hovered)
    {
        for (QPushButton* b : {reveal_, trash_}) {
            QPalette pal = b->palette();
            QColor text = pal.color(QPalette::ButtonText);
            text.setAlphaF(hovered ? 1.0 : 0.4);
            pal.setColor(QPalette::ButtonText, text);
            b->setPalette(pal);
        }
    }

    StorageCategoryFile file_;
    DSSymbol* icon_;
    DSText* name_;
    DSText* path_;
    DSText* size_;
    QPushButton* reveal_;
    QPushButton* trash_;
};

class ExpandableCategoryRow : public QWidget {
public:
    ExpandableCategoryRow(std::function<void(const QString&)> onTap,
                          std::function<void(const StorageCategoryFile&, const QString&)> onTrash,
                          std::function<void(const QString&)> onReveal, QString home, QWidget* parent)
        : QWidget(parent), onTrash_(std::move(onTrash)), onReveal_(std::move(onReveal)), home_(std::move(home))
    {
        auto* outer = makeColumn(0);
        setLayout(outer);
        header_ = new ScreenBox({}, this);
        header_->setHoverAnimation(-1);
        header_->setObjectName(QStringLiteral("categoryHeader"));
        header_->setOnClick([this, onTap] { onTap(id_); });
        auto* headerColumn = makeColumn(4, QMargins(12, 12, 12, 12));
        header_->setLayout(headerColumn);
        auto* row = makeRow(8);
        icon_ = new DSSymbol(QStringLiteral("doc"), 14, token(&DSColors::textSecondary), header_);
        icon_->setFrameWidth(20);
        name_ = makeText({}, DSFont::body(), token(&DSColors::textPrimary), header_, 1);
        size_ = makeText({}, DSFont::mono(), token(&DSColors::textPrimary), header_);
        size_->setSingleLine();
        share_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), header_);
        share_->setFixedWidth(40);
        share_->setTextAlignment(Qt::AlignRight);
        chevron_ = new DSSymbol(QStringLiteral("chevron.down"), 10, token(&DSColors::textSecondary), header_);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        row->addWidget(name_, 1, Qt::AlignVCenter);
        row->addWidget(size_, 0, Qt::AlignVCenter);
        row->addWidget(share_, 0, Qt::AlignVCenter);
        row->addWidget(chevron_, 0, Qt::AlignVCenter);
        headerColumn->addLayout(row);
        bar_ = new ShareBar(header_);
        headerColumn->addWidget(bar_);
        outer->addWidget(header_);

        expanded_ = new QWidget(this);
        auto* expandedColumn = makeColumn(0);
        expanded_->setLayout(expandedColumn);
        expandedColumn->addWidget(new Line(false, expanded_));
        loading_ = makeText(l10n("common.scanning"), DSFont::small(), token(&DSColors::textSecondary), expanded_);
        loading_->setTextAlignment(Qt::AlignHCenter);
        loading_->setContentsMargins(12, 12, 12, 12);
        noItems_ = makeText(l10n("storage.growth.noItems"), DSFont::small(), token(&DSColors::textSecondary), expanded_);
        noItems_->setTextAlignment(Qt::AlignHCenter);
        noItems_->setContentsMargins(12, 12, 12, 12);
        filesBox_ = new QWidget(expanded_);
        auto* filesColumn = makeColumn(2, QMargins(8, 8, 8, 8));
        filesBox_->setLayout(filesColumn);
        files_ = std::make_unique<KeyedRows<QUuid, CategoryFileRow>>(filesColumn);
        expandedColumn->addWidget(loading_);
        expandedColumn->addWidget(noItems_);
        expandedColumn->addWidget(filesBox_);
        outer->addWidget(expanded_);
        divider_ = new Line(false, this);
        outer->addWidget(divider_);
    }

    void fill(const CategoryRow& row, bool divider)
    {
        id_ = row.category.id;
        const QString colorName = row.category.color;
        icon_->setSymbolName(row.category.icon);
        icon_->setColorRole([colorName](const DSColors& c) { return categoryColor(colorName, c); });
        name_->setText(row.category.name);
        size_->setText(row.sizeText);
        share_->setText(row.shareText);
        chevron_->setVisible(row.isExpandable);
        chevron_->setSymbolName(row.isExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
        bar_->set(row.shareFraction, colorName);
        const bool open = row.isExpanded && row.isExpandable;
        expanded_->setVisible(open);
        loading_->setVisible(open && row.isLoadingFiles);
        filesBox_->setVisible(open && !row.isLoadingFiles && !row.topFiles.empty());
        noItems_->setVisible(open && !row.isLoadingFiles && row.topFiles.empty());
        if (open) {
            const QString id = id_;
            files_->sync(
                row.topFiles, [](const StorageCategoryFile& f) { return f.id; },
                [this, id](const StorageCategoryFile&) {
                    return new CategoryFileRow([this](const StorageCategoryFile& f) { onReveal_(f.path); },
                                               [this, id](const StorageCategoryFile& f) { onTrash_(f, id); }, filesBox_);
                },
                [this](CategoryFileRow* r, const StorageCategoryFile& f, std::size_t) { r->fill(f, home_); });
        }
        divider_->setVisible(divider);
    }
    ScreenBox* header() const { return header_; }
    CategoryFileRow* fileRow(const QUuid& id) const { return files_->widget(id); }

private:
    std::function<void(const StorageCategoryFile&, const QString&)> onTrash_;
    std::function<void(const QString&)> onReveal_;
    QString home_;
    QString id_;
    ScreenBox* header_;
    DSSymbol* icon_;
    DSText* name_;
    DSText* size_;
    DSText* share_;
    DSSymbol* chevron_;
    ShareBar* bar_;
    QWidget* expanded_;
    DSText* loading_;
    DSText* noItems_;
    QWidget* filesBox_;
    std::unique_ptr<KeyedRows<QUuid, CategoryFileRow>> files_;
    QWidget* divider_;
};

class InsightCard : public ScreenBox {
public:
    explicit InsightCard(QWidget* parent) : ScreenBox({}, parent)
    {
        setHoverAnimation(-1);
        setFrame([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); });
        auto* row = makeRow(12, QMargins(12, 12, 12, 12));
        setLayout(row);
        icon_ = new DSSymbol(QStringLiteral("lightbulb"), 20, token(&DSColors::primary), this);
        icon_->setFrameWidth(32);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        auto* texts = makeColumn(4);
        title_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
        description_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), this);
        texts->addWidget(title_);
        texts->addWidget(description_);
        causeRow_ = new QWidget(this);
        auto* cause = makeRow(4);
        causeRow_->setLayout(cause);
        cause->addWidget(new DSSymbol(QStringLiteral("arrow.right"), 10, token(&DSColors::warning), causeRow_), 0,
                         Qt::AlignVCenter);
        cause_ = makeText({}, DSFont::small(), token(&DSColors::warning), causeRow_);
        cause->addWidget(cause_, 1);
        texts->addWidget(causeRow_);
        row->addLayout(texts, 1);
    }
    void fill(const StorageInsight& insight)
    {
        icon_->setSymbolName(insight.icon);
        title_->setText(insight.title);
        description_->setText(insight.description);
        causeRow_->setVisible(insight.cause.has_value());
        cause_->setText(insight.cause.value_or(QString()));
    }

private:
    DSSymbol* icon_;
    DSText* title_;
    DSText* description_;
    QWidget* causeRow_;
    DSText* cause_;
};

class CleanupSuggestionCard : public ScreenBox {
public:
    explicit CleanupSuggestionCard(std::function<void(const CleanupSuggestion&)> onCleanup, QWidget* parent)
        : ScreenBox({}, parent)
    {
        setHoverAnimation(-1);
        setFrame([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); });
        auto* row = makeRow(12, QMargins(12, 12, 12, 12));
        setLayout(row);
        icon_ = new DSSymbol(QStringLiteral("trash"), 20, token(&DSColors::success), this);
        icon_->setFrameWidth(32);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        auto* texts = makeColumn(4);
        auto* titleRow = makeRow(6);
        title_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
        title_->setSingleLine();
        badge_ = new ScreenBox([](const DSColors& c, bool) { return frame(withOpacity(c.success(), 0.15), std::nullopt, -1); },
                               this);
        badge_->setHoverAnimation(-1);
        auto* badgeRow = makeRow(0, QMargins(6, 2, 6, 2));
        badge_->setLayout(badgeRow);
        auto* badgeText = makeText(l10n("storageGrowth.safe"), DSFont::system(10, QFont::Medium),
                                   token(&DSColors::success), badge_);
        badgeText->setSingleLine();
        badgeRow->addWidget(badgeText);
        titleRow->addWidget(title_, 0, Qt::AlignVCenter);
        titleRow->addWidget(badge_, 0, Qt::AlignVCenter);
        titleRow->addStretch(1);
        description_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), this);
        texts->addLayout(titleRow);
        texts->addWidget(description_);
        row->addLayout(texts, 1);
        auto* right = makeColumn(4);
        savings_ = makeText({}, DSFont::mono(), token(&DSColors::success), this);
        savings_->setSingleLine();
        savings_->setTextAlignment(Qt::AlignRight);
        clean_ = new QPushButton(l10n("storageGrowth.clean"), this);
        clean_->setObjectName(QStringLiteral("clean"));
        right->addWidget(savings_, 0, Qt::AlignRight);
        right->addWidget(clean_, 0, Qt::AlignRight);
        row->addLayout(right);
        QObject::connect(clean_, &QPushButton::clicked, this, [this, onCleanup] { onCleanup(suggestion_); });
    }
    void fill(const CleanupSuggestion& s)
    {
        suggestion_ = s;
        icon_->setSymbolName(s.icon);
        icon_->setColorRole(s.isSafe ? token(&DSColors::success) : token(&DSColors::warning));
        title_->setText(s.title);
        badge_->setVisible(s.isSafe);
        description_->setText(s.description);
        savings_->setText(fmt::byteCount(toInt64Clamped(s.savings)));
        // Only a safe suggestion can be cleaned from here.
        clean_->setEnabled(s.isSafe);
    }
    QPushButton* cleanButton() const { return clean_; }

private:
    CleanupSuggestion suggestion_;
    DSSymbol* icon_;
    DSText* title_;
    ScreenBox* badge_;
    DSText* description_;
    DSText* savings_;
    QPushButton* clean_;
};

}  // namespace growth

// ---- StorageGrowthView ----

StorageGrowthView::StorageGrowthView(const ScreenEnvironment& env, QWidget* parent)
    : ScreenPage(parent),
      env_(env),
      growth_(*env.growth),
      vm_(std::make_unique<StorageGrowthViewModel>(*env.growth)),
      moves_(std::make_shared<SerialQueue>(QStringLiteral("growth.trash"), QoS::userInitiated)),
      presenter_(std::make_unique<ReceiptPresenter>(*env.growth->clock))
{
    setObjectName(QStringLiteral("storageGrowth"));
    addSection(makeHeader());
    addSection(makeSummary());
    addSection(makeChartSection());
    addSection(makeSourcesSection());
    // What went wrong with the last move of a category's file to the Trash, right above the categories.
    failure_ = new FailureNote;
    addSection(failure_);
    addSection(makeCategorySection());
    addSection(makeInsightsSection());
    addSection(makeSuggestionsSection());
    toastSlot_ = std::make_unique<ReceiptToastSlot>(*presenter_, *this);
    connect(vm_.get(), &StorageGrowthViewModel::stateChanged, this, [this] {
        syncReceipt();
        requestRefresh();
    });
    connect(presenter_.get(), &ReceiptPresenter::changed, this, [this] {
        toastSlot_->sync();
        // A tap on the toast takes the receipt away.
        if (!presenter_->current() && vm_->recentReceipt() && shownReceipt_ == vm_->recentReceipt()->id)
            vm_->dismissReceipt();
    });
    if (growth_.jobs)
        connect(growth_.jobs, &JobCenter::jobsChanged, this, [this] {
            if (vm_->isLoading())
                requestRefresh();
        });
    refreshNow();
}

StorageGrowthView::~StorageGrowthView()
{
    if (dialog_)
        dialog_->deleteLater();
}

QWidget* StorageGrowthView::makeHeader()
{
    auto* w = new QWidget(content());
    auto* column = makeColumn(8);
    w->setLayout(column);
    auto* row = makeRow(8);
    row->addWidget(new DSSymbol(QStringLiteral("chart.line.uptrend.xyaxis"), 24, token(&DSColors::primary), w), 0,
                   Qt::AlignVCenter);
    auto* title = makeText(l10n("storageGrowth.title"), DSFont::title(), token(&DSColors::textPrimary), w);
    title->setSingleLine();
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addStretch(1);
    // A small bordered button whose label is the history symbol.
    auto* history = new QPushButton(w);
    history->setObjectName(QStringLiteral("historyButton"));
    history->setFixedSize(36, 26);
    auto* historyLayout = makeRow(0);
    history->setLayout(historyLayout);
    auto* historySymbol =
        new DSSymbol(QStringLiteral("clock.arrow.circlepath"), 14, token(&DSColors::textPrimary), history);
    historySymbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    historyLayout->addWidget(historySymbol, 0, Qt::AlignCenter);
    history->setToolTip(l10n("storageGrowth.viewHistory"));
    history->setCursor(Qt::PointingHandCursor);
    connect(history, &QPushButton::clicked, this, [this] { showHistory(); });
    row->addWidget(history, 0, Qt::AlignVCenter);
    range_ = new DSSegmentedControl(
        {l10n("storageGrowth.week"), l10n("storageGrowth.month"), l10n("storageGrowth.year")}, 0,
        [this](int index) { selectRange(static_cast<StorageTimeRange>(index)); }, w);
    range_->setObjectName(QStringLiteral("rangePicker"));
    range_->setFixedWidth(200);
    row->addWidget(range_, 0, Qt::AlignVCenter);
    column->addLayout(row);
    column->addWidget(makeText(l10n("storageGrowth.subtitle"), DSFont::body(), token(&DSColors::textSecondary), w));
    return w;
}

QWidget* StorageGrowthView::makeSummary()
{
    ScreenBox* box = card(content());
    auto* row = makeRow(24, QMargins(16, 16, 16, 16));
    box->setLayout(row);
    gauge_ = new StorageGauge(box);
    row->addWidget(gauge_, 0, Qt::AlignVCenter);
    auto* line = new Line(true, box);
    line->setFixedHeight(80);
    row->addWidget(line, 0, Qt::AlignVCenter);
    auto* stats = makeColumn(12);
    stats->addWidget(makeStat("storageGrowth.used", QStringLiteral("externaldrive.fill"), &used_, box));
    stats->addWidget(makeStat("storageGrowth.available", QStringLiteral("externaldrive"), &available_, box));
    stats->addWidget(makeStat("storageGrowth.total", QStringLiteral("internaldrive"), &total_, box));
    row->addLayout(stats);
    row->addStretch(1);
    auto* trend = makeColumn(4);
    auto* trendRow = makeRow(4);
    trendArrow_ = new DSSymbol(QStringLiteral("arrow.right"), 16, token(&DSColors::textSecondary), box);
    QFont big = QFont(DSFont::monoFamily());
    big.setPixelSize(24);
    big.setWeight(QFont::DemiBold);
    growthText_ = makeText({}, big, token(&DSColors::textSecondary), box);
    growthText_->setSingleLine();
    growthText_->setObjectName(QStringLiteral("growthText"));
    trendRow->addStretch(1);
    trendRow->addWidget(trendArrow_, 0, Qt::AlignVCenter);
    trendRow->addWidget(growthText_, 0, Qt::AlignVCenter);
    trend->addLayout(trendRow);
    auto* perWeek = makeText(l10n("storageGrowth.perWeek"), DSFont::small(), token(&DSColors::textSecondary), box);
    perWeek->setSingleLine();
    trend->addWidget(perWeek, 0, Qt::AlignRight);
    fullIn_ = makeText({}, DSFont::caption(), token(&DSColors::warning), box);
    fullIn_->setSingleLine();
    fullIn_->setObjectName(QStringLiteral("fullIn"));
    fullIn_->setContentsMargins(0, 4, 0, 0);
    trend->addWidget(fullIn_, 0, Qt::AlignRight);
    row->addLayout(trend);
    return box;
}

QWidget* StorageGrowthView::makeChartSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* w = sectionColumn(content(), &column);
    column->addWidget(makeText(l10n("storageGrowth.growthOverTime"), DSFont::subheadline(), token(&DSColors::textPrimary), w));
    ScreenBox* box = card(w);
    auto* inner = makeColumn(12, QMargins(16, 16, 16, 16));
    box->setLayout(inner);
    chart_ = new GrowthChart(box);
    chart_->setFixedHeight(200);
    inner->addWidget(chart_);
    placeholder_ = new QWidget(box);
    auto* ph = makeColumn(8, QMargins(24, 24, 24, 24));
    placeholder_->setLayout(ph);
    auto* spinner = new DSSymbol(QStringLiteral("clock"), 18, token(&DSColors::textSecondary), placeholder_);
    ph->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* collecting = makeText(l10n("storageGrowth.collectingData"), DSFont::caption(), token(&DSColors::textSecondary),
                                placeholder_);
    collecting->setTextAlignment(Qt::AlignHCenter);
    ph->addWidget(collecting);
    inner->addWidget(placeholder_);
    auto* legend = makeRow(16);
    legend->addStretch(1);
    legend->addWidget(new LegendItem(token(&DSColors::primary), l10n("storageGrowth.usedSpace"), false, box));
    legend->addWidget(new LegendItem(tokenAt(&DSColors::textSecondary, 0.5), l10n("storageGrowth.trendLine"), true, box));
    legend->addStretch(1);
    inner->addLayout(legend);
    column->addWidget(box);
    return w;
}

QWidget* StorageGrowthView::makeSourcesSection()
{
    QVBoxLayout* column = nullptr;
    QWidget* w = sectionColumn(content(), &column);
    auto* header = makeRow(8);
    header->addWidget(makeText(l10n("storageGrowth.topGrowthSources"), DSFont::subheadline(), token(&DSColors::textPrimary), w), 1);
    auto* week = makeText(l10n("storageGrowth.thisWeek"), DSFont::small(), token(&DSColors::textSecondary), w);
    week->setSingleLine();
    header->addWidget(week, 0, Qt::AlignVCenter);
    column->addLayout(header);

    sourcesBox_ = card(w);
    sourcesBox_->setObjectName(QStringLiteral("sourcesList"));
    auto* list = makeColumn(0);
    sourcesBox_->setLayout(list);
    sources_ = std::make_unique<KeyedRows<QString, GrowthSourceRow>>(list);
    column->addWidget(sourcesBox_);

    auto makeNotice = [w](const QString& symbol, ColorRole tint, const char* key) {
        ScreenBox* box = card(w);
        auto* inner = makeColumn(8, QMargins(32, 32, 32, 32));
        box->setLayout(inner);
        inner->addWidget(new DSSymbol(symbol, 24, tint, box), 0, Qt::AlignHCenter);
        auto* text = makeText(l10n(key), DSFont::body(), token(&DSColors::textSecondary), box);
        text->setTextAlignment(Qt::AlignHCenter);
        inner->addWidget(text);
        return box;
    };
    sourcesEmpty_ = makeNotice(QStringLiteral("checkmark.circle"), token(&DSColors::success),
                               "storageGrowth.noSignificantGrowth");
    sourcesCollecting_ = makeNotice(QStringLiteral("clock"), token(&DSColors::textSecondary),
                                    "storageGrowth.collectingData");
    column->addWidget(sourcesEmpty_);
    column->addWidget(sourcesCollecting_);
    return w;
}

QWidget* StorageGrowthView::makeCategorySection()
{
    QVBoxLayout* column = nullptr;
    QWidget* w = sectionColumn(content(), &column);
    auto* header = makeRow(8);
    header->addWidget(makeText(l10n("storageGrowth.categoryBreakdown"), DSFont::subheadline(), token(&DSColors::textPrimary), w), 1);
    QStringList labels;
    for (int limit : topFilesLimits())
        labels << QString::number(limit);
    limit_ = new DSSegmentedControl(labels, 0, [this](int index) { selectTopFilesLimit(topFilesLimits()[std::size_t(index)]); }, w);
    limit_->setObjectName(QStringLiteral("limitPicker"));
    limit_->setFixedWidth(170);
    header->addWidget(limit_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* banner = new ScreenBox([](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.08), std::nullopt, 6); }, w);
    banner->setHoverAnimation(-1);
    banner->setObjectName(QStringLiteral("scanBanner"));
    auto* bannerRow = makeRow(8, QMargins(12, 8, 12, 8));
    banner->setLayout(bannerRow);
    bannerRow->addWidget(new DSSymbol(QStringLiteral("arrow.triangle.2.circlepath"), 10, token(&DSColors::primary), banner), 0,
                         Qt::AlignVCenter);
    bannerText_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), banner, 1);
    bannerRow->addWidget(bannerText_, 1, Qt::AlignVCenter);
    banner_ = banner;
    column->addWidget(banner_);

    ScreenBox* list = card(w);
    list->setObjectName(QStringLiteral("categoryList"));
    auto* rows = makeColumn(0);
    list->setLayout(rows);
    categories_ = std::make_unique<KeyedRows<QString, ExpandableCategoryRow>>(rows);
    column->addWidget(list);
    return w;
}

QWidget* StorageGrowthView::makeInsightsSection()
{
    QVBoxLayout* column = nullptr;
    insightsSection_ = sectionColumn(content(), &column);
    column->addWidget(makeText(l10n("storageGrowth.insights"), DSFont::subheadline(), token(&DSColors::textPrimary), insightsSection_));
    auto* list = makeColumn(12);
    column->addLayout(list);
    insights_ = std::make_unique<KeyedRows<QString, InsightCard>>(list);
    return insightsSection_;
}

QWidget* StorageGrowthView::makeSuggestionsSection()
{
    QVBoxLayout* column = nullptr;
    suggestionsSection_ = sectionColumn(content(), &column);
    auto* header = makeRow(8);
    header->addWidget(makeText(l10n("storageGrowth.cleanupSuggestions"), DSFont::subheadline(), token(&DSColors::textPrimary),
                               suggestionsSection_), 1);
    savings_ = makeText({}, DSFont::caption(), token(&DSColors::success), suggestionsSection_);
    savings_->setSingleLine();
    header->addWidget(savings_, 0, Qt::AlignVCenter);
    column->addLayout(header);
    auto* list = makeColumn(12);
    column->addLayout(list);
    suggestions_ = std::make_unique<KeyedRows<QString, CleanupSuggestionCard>>(list);
    return suggestionsSection_;
}

void StorageGrowthView::showEvent(QShowEvent* event)
{
    ScreenPage::showEvent(event);
    // Every time the screen is shown.
    vm_->refresh();
}

void StorageGrowthView::resizeEvent(QResizeEvent* event)
{
    ScreenPage::resizeEvent(event);
    toastSlot_->place();
}

void StorageGrowthView::refresh()
{
    const StorageGrowthViewModel& vm = *vm_;
    range_->setCurrentIndex(static_cast<int>(vm.timeRange()));

    // Summary.
    const double fraction = vm.usedFraction();
    gauge_->setUsedPercent(fraction);
    used_->setText(fmt::byteCount(toInt64Clamped(vm.usedBytes())));
    available_->setText(fmt::byteCount(toInt64Clamped(vm.availableBytes())));
    available_->setColorRole(tokenNamed(gaugeColor(fraction)));
    total_->setText(fmt::byteCount(toInt64Clamped(vm.totalBytes())));
    // Only recorded points count: with fewer than two there is no trend and no amount.
    const std::vector<StorageDataPoint> noSeries;
    const std::vector<StorageDataPoint>& series = vm.isCollectingHistory() ? noSeries : vm.growthData();
    const GrowthTrend trend = tc::growthTrend(series);
    const ColorRole trendColor = tokenNamed(growthTrendColor(trend));
    trendArrow_->setSymbolName(trendSymbol(trend));
    trendArrow_->setColorRole(trendColor);
    growthText_->setText(growthText(series));
    growthText_->setColorRole(trendColor);
    const std::optional<QString> full = fullInText(series, vm.availableBytes(), vm.timeRange());
    fullIn_->setVisible(full.has_value());
    if (full)
        fullIn_->setText(L10n::format(QStringLiteral("storageGrowth.fullIn"), {L10n::arg(*full)}));

    // Chart.
    chart_->setVisible(!vm.isCollectingHistory());
    placeholder_->setVisible(vm.isCollectingHistory());
    if (!vm.isCollectingHistory())
        chart_->setData(vm.growthData(), vm.trendLineStart(), vm.trendLineEnd(), growthText(vm.growthData()));

    // Growth sources.
    const SourcesState sources = sourcesState(vm.growthSourcesKnown(), vm.topGrowthSources().empty());
    sourcesCollecting_->setVisible(sources == SourcesState::collecting);
    sourcesEmpty_->setVisible(sources == SourcesState::empty);
    sourcesBox_->setVisible(sources == SourcesState::list);
    const auto& list = vm.topGrowthSources();
    const QString lastId = list.empty() ? QString() : list.back().id;
    sources_->sync(
        list, [](const LocalGrowthSource& s) { return s.id; },
        [this](const LocalGrowthSource&) { return new GrowthSourceRow(sourcesBox_); },
        [lastId](GrowthSourceRow* row, const LocalGrowthSource& s, std::size_t) { row->fill(s, s.id != lastId); });

    // Categories.
    limit_->setCurrentIndex(topFilesLimitIndex(vm.topFilesLimit()));
    banner_->setVisible(vm.isLoading());
    if (vm.isLoading()) {
        const std::optional<QString> detail =
            growth_.jobs ? StorageGrowthViewModel::runningScanDetail(*growth_.jobs) : std::nullopt;
        bannerText_->setText(detail && !detail->isEmpty() ? *detail
                                                          : QStringLiteral("Scanning storage… this can take a moment"));
    }
    const std::vector<CategoryRow> rows = categoryRows(vm.categories(), vm.categoryTopFiles(), vm.topFilesLimit(),
                                                       vm.expandedCategoryId(), vm.isLoading(), vm.usedBytes());
    const QString lastCategory = rows.empty() ? QString() : rows.back().category.id;
    QWidget* listBox = banner_->parentWidget();
    categories_->sync(
        rows, [](const CategoryRow& r) { return r.category.id; },
        [this, listBox](const CategoryRow&) {
            return new ExpandableCategoryRow([this](const QString& id) { toggleCategory(id); },
                                             [this](const StorageCategoryFile& f, const QString& id) { requestTrash(f, id); },
                                             [this](const QString& path) { revealFile(path); }, growth_.home, listBox);
        },
        [lastCategory](ExpandableCategoryRow* row, const CategoryRow& r, std::size_t) {
            row->fill(r, r.category.id != lastCategory);
        });

    // Insights and suggestions.
    insightsSection_->setVisible(!vm.insights().empty());
    insights_->sync(
        vm.insights(), [](const StorageInsight& i) { return i.id; },
        [this](const StorageInsight&) { return new InsightCard(insightsSection_); },
        [](InsightCard* card, const StorageInsight& i, std::size_t) { card->fill(i); });
    suggestionsSection_->setVisible(!vm.cleanupSuggestions().empty());
    savings_->setText(L10n::format(QStringLiteral("storageGrowth.potentialSavings"),
                                   {L10n::arg(totalSavingsText(vm.cleanupSuggestions()))}));
    suggestions_->sync(
        vm.cleanupSuggestions(), [](const CleanupSuggestion& s) { return s.id; },
        [this](const CleanupSuggestion&) {
            return new CleanupSuggestionCard([this](const CleanupSuggestion& s) { clean(s); }, suggestionsSection_);
        },
        [](CleanupSuggestionCard* card, const CleanupSuggestion& s, std::size_t) { card->fill(s); });
}

void StorageGrowthView::syncReceipt()
{
    const auto& receipt = vm_->recentReceipt();
    if (receipt && shownReceipt_ != receipt->id) {
        shownReceipt_ = receipt->id;
        presenter_->show(*receipt);
    } else if (!receipt && presenter_->current()) {
        presenter_->tap();
    }
}

QWidget* StorageGrowthView::receiptToast() const { return toastSlot_->toast(); }

QWidget* StorageGrowthView::categoryRow(const QString& id) const { return categories_->widget(id); }

QWidget* StorageGrowthView::suggestionCard(const QString& id) const { return suggestions_->widget(id); }

void StorageGrowthView::selectRange(StorageTimeRange range)
{
    if (range == vm_->timeRange())
        return;
    // The chart follows the chosen range at once.
    vm_->setTimeRange(range);
    vm_->generateHistory();
}

void StorageGrowthView::selectTopFilesLimit(int limit) { vm_->setTopFilesLimit(limit); }

void StorageGrowthView::toggleCategory(const QString& id)
{
    vm_->setExpandedCategoryId(toggledCategory(vm_->expandedCategoryId(), id));
}

void StorageGrowthView::clean(const CleanupSuggestion& suggestion)
{
    // The button is enabled only for a safe suggestion: it runs at once.
    if (!suggestion.isSafe)
        return;
    vm_->confirmCleanup(suggestion);
}

void StorageGrowthView::revealFile(const QString& path)
{
    FileRevealing* revealer = env_.revealer;
    if (!revealer)
        return;
    dispatchGlobal(QoS::userInitiated, [revealer, path] { revealer->reveal(path); });
}

void StorageGrowthView::showHistory()
{
    if (history_) {
        history_->raise();
        return;
    }
    if (!growth_.volumeHistory)
        return;
    StorageHistoryViewModel::Dependencies deps;
    deps.tracker = growth_.volumeHistory;
    deps.home = growth_.home;
    deps.capacity = [fileSystem = growth_.fileSystem](const QString& home) -> std::optional<qint64> {
        const auto capacity = fileSystem ? fileSystem(home) : std::nullopt;
        if (!capacity)
            return std::nullopt;
        return capacity->totalBytes;
    };
    auto* sheet = new StorageHistorySheet(std::move(deps), window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    history_ = sheet;
    sheet->open();
}

void StorageGrowthView::requestTrash(const StorageCategoryFile& file, const QString& categoryId)
{
    pendingDelete_ = std::make_pair(file, categoryId);
    openTrashConfirmation(window(), this, dialog_, QStringLiteral("growthTrashDialog"),
                          {trashTitle(file), trashMessage(file, growth_.home), l10n("common.moveToTrash")},
                          [this](bool confirmed) {
                              if (confirmed)
                                  confirmTrash();
                              else
                                  pendingDelete_.reset();
                          });
}

void StorageGrowthView::cancelTrash()
{
    pendingDelete_.reset();
    if (QMessageBox* box = dialog_) {
        dialog_ = nullptr;
        box->close();
    }
}

void StorageGrowthView::confirmTrash()
{
    auto pending = std::exchange(pendingDelete_, std::nullopt);
    if (QMessageBox* box = dialog_) {
        dialog_ = nullptr;
        box->close();
    }
    if (!pending)
        return;
    ++pendingMoves_;
    failure_->clear();
    QPointer<StorageGrowthView> guard(this);
    std::shared_ptr<TrashMover> trash = growth_.trash;
    // One serial queue: moves run, and come back, in the order they were confirmed.
    moves_->async([guard, trash, pending = *pending, home = growth_.home] {
        const std::optional<ErrorInfo> failure = breakdown::moveListedItemToTrash(pending.first.path, home, trash.get());
        if (failure)
            TesmirLogger::shared().error(LogCategory::disk, QStringLiteral("Failed to trash item"), failure);
        MainExecutor::post([guard, pending, failure] {
            if (!guard)
                return;
            if (!failure)
                guard->vm_->removeTopFile(pending.first, pending.second);
            else
                guard->failure_->showFailure(breakdown::trashFailureTitle(QFileInfo(pending.first.path).fileName()),
                                             breakdown::trashFailureReason(*failure));
            --guard->pendingMoves_;
            emit guard->trashFinished(!failure);
        });
    });
}

}  // namespace tc
