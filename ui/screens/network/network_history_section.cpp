#include "ui/screens/network/network_history_section.h"

#include "ui/design/painting.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "core/logger.h"
#include "network/history/network_history_store.h"
#include "platform/clock.h"
#include "platform/main_executor.h"
#include "platform/reveal.h"
#include "platform/thread_pool.h"
#include "ui/design/button.h"
#include "ui/design/controls.h"
#include "ui/design/primitives.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/network/network_history_services.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace tc {

using namespace nethistory;

namespace {

// A card: title in body semibold over its content, 16 of padding, surface with a 1 px border, radius 8.
std::pair<ScreenBox*, QVBoxLayout*> makeCard(const QString& title, QWidget* parent)
{
    auto* box = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, parent);
    auto* column = makeColumn(8, QMargins(16, 16, 16, 16));
    box->setLayout(column);
    column->addWidget(makeText(title, DSFont::bodySemibold(), token(&DSColors::textPrimary), box, 1));
    return {box, column};
}

void styleSearchField(QLineEdit* field)
{
    const DSColors c = DSAppearance::shared().colors();
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                        "border-radius: 6px; padding: 3px 6px; }")
                             .arg(c.surface().name(), c.textPrimary().name(), c.border().name()));
    field->setFont(DSFont::body());
}

}  // namespace

// ---- Bar list --------------------------------------------------------------------------------------------

namespace nethistory {

struct HistoryBarList::Row {
    QWidget* widget = nullptr;
    DSText* label = nullptr;
    DSText* value = nullptr;
    HistoryProportionBar* bar = nullptr;
};

HistoryBarList::HistoryBarList(QWidget* parent) : QWidget(parent)
{
    auto* column = makeColumn(8);
    setLayout(column);
    empty_ = makeText(l10n("history.empty"), DSFont::small(), token(&DSColors::textSecondary), this);
    column->addWidget(empty_);
    for (int i = 0; i < kMaxBarRows; ++i) {
        auto* row = new Row;
        row->widget = new QWidget(this);
        auto* stack = makeColumn(2);
        row->widget->setLayout(stack);
        auto* line = makeRow(6);
        row->label = makeText(QString(), DSFont::small(), token(&DSColors::textPrimary), row->widget, 1);
        row->value = makeText(QString(), DSFont::monoSmall(), token(&DSColors::textSecondary), row->widget);
        row->value->setSingleLine();
        line->addWidget(row->label, 1);
        line->addWidget(row->value);
        stack->addLayout(line);
        row->bar = new HistoryProportionBar(row->widget);
        stack->addWidget(row->bar);
        column->addWidget(row->widget);
        row->widget->hide();
        slots_.push_back(row);
    }
}

HistoryBarList::~HistoryBarList()
{
    for (Row* row : slots_) delete row;  // the widgets belong to this list
}

void HistoryBarList::setRows(const std::vector<BarRow>& rows)
{
    rows_ = rows;
    empty_->setVisible(rows.empty());
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Row* slot = slots_[i];
        if (i < rows.size()) {
            slot->label->setText(rows[i].label);
            slot->value->setText(rows[i].valueText);
            slot->bar->setFraction(rows[i].fraction);
        }
        slot->widget->setVisible(i < rows.size());
    }
}

HistoryProportionBar::HistoryProportionBar(QWidget* parent) : DSWidget(parent)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistoryProportionBar::setFraction(double fraction)
{
    fraction_ = fraction;
    update();
}

void HistoryProportionBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const DSColors c = colors();
    p.setBrush(withOpacity(c.border(), 0.4));
    p.drawRoundedRect(QRectF(0, 0, width(), 6), 3, 3);
    const int fill = fillWidth();
    if (fill > 0) {
        p.setBrush(c.primary());
        // Fills from the leading edge: from the right in a right-to-left layout.
        p.drawRoundedRect(visualRectF(layoutDirection(), QRectF(0, 0, width(), 6), QRectF(0, 0, fill, 6)), 3, 3);
    }
}

// ---- Report table ----------------------------------------------------------------------------------------

namespace {
constexpr int kSpacing = 8;  // the card's spacing between header, divider, rows and the empty line
}

HistoryReportTable::HistoryReportTable(QWidget* parent) : DSWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistoryReportTable::setContent(const std::array<QString, 4>& headers, std::vector<ReportRow> rows)
{
    headers_ = headers;
    rows_ = std::move(rows);
    updateGeometry();
    setFixedHeight(sizeHint().height());
    update();
}

int HistoryReportTable::headerHeight() const { return QFontMetrics(DSFont::small()).height() + 4; }

int HistoryReportTable::rowHeight() const
{
    return std::max(QFontMetrics(DSFont::body()).height(), QFontMetrics(DSFont::monoSmall()).height()) + 8;
}

QSize HistoryReportTable::sizeHint() const
{
    int h = headerHeight() + kSpacing + 1;
    if (rows_.empty())
        h += kSpacing + QFontMetrics(DSFont::small()).height();
    else
        h += static_cast<int>(rows_.size()) * (kSpacing + rowHeight());
    return {400, h};
}

void HistoryReportTable::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const DSColors c = colors();
    const int w = width();
    const double cell = w / 4.0;
    auto cellRect = [&](int column, int top, int height) {
        return QRect(int(column * cell), top, int((column + 1) * cell) - int(column * cell), height);
    };
    auto drawCell = [&](int column, int top, int height, const QString& text, const QFont& font, const QColor& color) {
        // The first column at the leading edge: the right one in a right-to-left layout (the painter reads
        // each cell's Left/Right alignment mirrored as well).
        const QRect r = QStyle::visualRect(
            layoutDirection(), rect(),
            cellRect(column, top, height).adjusted(column == 0 ? 0 : 4, 0, column == 0 ? -4 : 0, 0));
        p.setFont(font);
        p.setPen(color);
        const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideMiddle, r.width());
        p.drawText(r, Qt::AlignVCenter | (column == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::TextSingleLine, shown);
    };
    int y = 0;
    const int hh = headerHeight();
    for (int i = 0; i < 4; ++i) drawCell(i, y, hh, headers_[std::size_t(i)], DSFont::small(), c.textSecondary());
    y += hh + kSpacing;
    p.fillRect(QRect(0, y, w, 1), c.border());
    y += 1;
    if (rows_.empty()) {
        y += kSpacing;
        p.setFont(DSFont::small());
        p.setPen(c.textSecondary());
        p.drawText(QRect(0, y, w, QFontMetrics(DSFont::small()).height()), Qt::AlignLeft | Qt::AlignVCenter,
                   l10n("history.empty"));
        return;
    }
    const int rh = rowHeight();
    for (const ReportRow& row : rows_) {
        y += kSpacing;
        if (y > event->rect().bottom()) break;
        if (y + rh >= event->rect().top()) {
            drawCell(0, y, rh, row.cells[0], DSFont::body(), c.textPrimary());
            for (int i = 1; i < 4; ++i)
                drawCell(i, y, rh, row.cells[std::size_t(i)], DSFont::monoSmall(), c.textSecondary());
        }
        y += rh;
    }
}

}  // namespace nethistory

// ---- Section ---------------------------------------------------------------------------------------------

EntityHistorySection::EntityHistorySection(Entity entity, const NetworkDetailServices& services, QWidget* parent)
    : QWidget(parent), entity_(entity), services_(&services)
{
    build();
}

EntityHistorySection::EntityHistorySection(Entity entity, const ScreenEnvironment& env, QWidget* parent)
    : QWidget(parent), entity_(entity), services_(env.networkDetails)
{
    build();
}

EntityHistorySection::~EntityHistorySection() = default;

void EntityHistorySection::build()
{
    auto* column = makeColumn(16);
    setLayout(column);

    auto* header = makeRow(12);
    header->addWidget(
        makeText(l10n("history.statistics"), DSFont::subheadline(), token(&DSColors::textPrimary), this, 1));
    if (hasRangePicker(entity_)) {
        QStringList labels;
        for (Range r : allRanges()) labels << rangeLabel(r);
        picker_ = new DSSegmentedControl(
            labels, 0, [this](int index) { selectRange(allRanges()[std::size_t(std::clamp(index, 0, 2))]); }, this);
        picker_->setFixedWidth(std::max(150, picker_->sizeHint().width()));  // wider where the words are longer
        header->addWidget(picker_);
    }
    header->addStretch(1);
    csvButton_ = new DSButton(
        l10n("history.exportCSV"), QStringLiteral("tablecells"), DSButtonVariant::outline, DSButtonSize::sm,
        [this] { exportCSV(); }, this);
    jsonButton_ = new DSButton(
        l10n("history.exportJSON"), QStringLiteral("curlybraces"), DSButtonVariant::outline, DSButtonSize::sm,
        [this] { exportJSON(); }, this);
    header->addWidget(csvButton_);
    header->addWidget(jsonButton_);
    column->addLayout(header);

    failedLine_ = makeText(l10n("history.exportFailed"), DSFont::caption(), token(&DSColors::error), this);
    failedLine_->hide();
    column->addWidget(failedLine_);

    switch (entity_) {
    case Entity::apps: {
        auto [card, content] = makeCard(l10n("history.topApps"), this);
        bars_.push_back(new HistoryBarList(card));
        content->addWidget(bars_.back());
        column->addWidget(card);
        break;
    }
    case Entity::destinations: {
        auto* pair = makeRow(12);
        for (const char* key : {"history.byCountry", "history.byCategory"}) {
            auto [card, content] = makeCard(l10n(key), this);
            bars_.push_back(new HistoryBarList(card));
            content->addWidget(bars_.back());
            content->addStretch(1);
            pair->addWidget(card, 1);
        }
        column->addLayout(pair);
        break;
    }
    case Entity::devices: {
        auto [card, content] = makeCard(l10n("history.devicesSeen"), this);
        auto* counts = makeRow(24);
        auto stat = [&, card = card](const char* label) {
            auto* block = makeColumn(2);
            auto* value = makeText(QStringLiteral("0"), DSFont::title(), token(&DSColors::textPrimary), card);
            value->setSingleLine();
            block->addWidget(value);
            block->addWidget(makeText(l10n(label), DSFont::small(), token(&DSColors::textSecondary), card, 1));
            counts->addLayout(block);
            return value;
        };
        totalValue_ = stat("history.devices.total");
        onlineValue_ = stat("history.devices.online");
        counts->addStretch(1);
        content->addLayout(counts);
        column->addWidget(card);
        break;
    }
    }

    auto [report, content] = makeCard(l10n("history.report"), this);
    searchField_ = new QLineEdit(report);
    searchField_->setPlaceholderText(l10n("history.search"));
    searchField_->setMaximumWidth(280);
    styleSearchField(searchField_);
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, searchField_,
            [field = searchField_] { styleSearchField(field); });
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearch(text); });
    content->addWidget(searchField_);
    content->addSpacing(4);  // below the field, before the card's spacing
    table_ = new HistoryReportTable(report);
    content->addWidget(table_);
    column->addWidget(report);

    // A section that came on screen before its history had rows fills when the rows are written.
    if (services_ && services_->recordings) {
        connect(services_->recordings, &NetworkHistoryFeed::recorded, this, [this](NetworkHistoryKind kind) {
            const bool mine = (kind == NetworkHistoryKind::apps && entity_ == Entity::apps) ||
                              (kind == NetworkHistoryKind::destinations && entity_ == Entity::destinations) ||
                              (kind == NetworkHistoryKind::devices && entity_ == Entity::devices);
            if (mine && isVisible() && showsNoHistory()) load();
        });
    }

    refresh();
}

bool EntityHistorySection::showsNoHistory() const
{
    switch (entity_) {
    case Entity::apps: return arrays_.apps.empty();
    case Entity::destinations: return arrays_.dests.empty() && arrays_.byCountry.empty() && arrays_.byCategory.empty();
    case Entity::devices: return arrays_.devices.empty();
    }
    return true;
}

HistoryBarList* EntityHistorySection::barList(int index) const
{
    return index >= 0 && std::size_t(index) < bars_.size() ? bars_[std::size_t(index)] : nullptr;
}

void EntityHistorySection::selectRange(Range range)
{
    if (range == range_) return;
    range_ = range;
    if (picker_) {
        const auto& all = allRanges();
        const int index = int(std::find(all.begin(), all.end(), range) - all.begin());
        if (picker_->currentIndex() != index) picker_->setCurrentIndex(index);
    }
    load();
}

void EntityHistorySection::setSearch(const QString& text)
{
    if (searchField_->text() != text) searchField_->setText(text);  // comes back here through textChanged
    if (search_ == text) return;
    search_ = text;
    refreshTable();
}

void EntityHistorySection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous()) load();
}

void EntityHistorySection::load()
{
    if (!services_ || !services_->history) return;
    NetworkHistoryQueries& history = *services_->history;
    QPointer<EntityHistorySection> self(this);
    // Answers arrive in call order; each replaces its array, so the last request's arrays stay.
    auto apply = [self](auto assign) {
        return [self, assign](auto value) {
            if (!self) return;
            assign(*self, std::move(value));
            self->refresh();
            emit self->loaded();
        };
    };
    for (const LoadCall& call : loadPlan(entity_, range_)) {
        switch (call.query) {
        case LoadCall::Query::topApps:
            history.topApps(
                call.hours, call.limit.value_or(kAppsLimit),
                apply([](EntityHistorySection& s, std::vector<AppTrafficTotal> v) { s.arrays_.apps = std::move(v); }));
            break;
        case LoadCall::Query::topDestinations:
            history.topDestinations(
                call.hours, call.limit.value_or(kDestinationsLimit),
                apply([](EntityHistorySection& s, std::vector<DestinationStat> v) { s.arrays_.dests = std::move(v); }));
            break;
        case LoadCall::Query::byCountry:
            history.byCountry(call.hours, apply([](EntityHistorySection& s, std::vector<CountryStat> v) {
                                  s.arrays_.byCountry = std::move(v);
                              }));
            break;
        case LoadCall::Query::byCategory:
            history.byCategory(call.hours, apply([](EntityHistorySection& s, std::vector<CategoryStat> v) {
                                   s.arrays_.byCategory = std::move(v);
                               }));
            break;
        case LoadCall::Query::devices:
            history.devices(apply(
                [](EntityHistorySection& s, std::vector<DevicePresence> v) { s.arrays_.devices = std::move(v); }));
            break;
        }
    }
}

void EntityHistorySection::refresh()
{
    switch (entity_) {
    case Entity::apps: bars_[0]->setRows(appBars(arrays_.apps)); break;
    case Entity::destinations:
        bars_[0]->setRows(countryBars(arrays_.byCountry, regionCode));
        bars_[1]->setRows(categoryBars(arrays_.byCategory));
        break;
    case Entity::devices: {
        const QDateTime now = services_ && services_->clock ? services_->clock->now() : QDateTime::currentDateTimeUtc();
        totalValue_->setText(QString::number(arrays_.devices.size()));
        onlineValue_->setText(QString::number(onlineCount(arrays_.devices, now)));
        break;
    }
    }
    refreshTable();
}

void EntityHistorySection::refreshTable()
{
    table_->setContent(reportHeaders(entity_), reportRows(entity_, arrays_, search_, QLocale()));
}

QString EntityHistorySection::totalCountText() const { return totalValue_ ? totalValue_->text() : QString(); }
QString EntityHistorySection::onlineCountText() const { return onlineValue_ ? onlineValue_->text() : QString(); }
bool EntityHistorySection::exportFailedShown() const { return !failedLine_->isHidden(); }

void EntityHistorySection::showExportFailed(const QString& why)
{
    TesmirLogger::shared().warning(LogCategory::network, why);
    failedLine_->show();
}

namespace {

// The two halves of a CSV export: the text asked at the press and the path from the dialog.
struct CsvExport {
    std::optional<QString> text;
    bool answered = false;
    std::optional<QString> path;
};

}  // namespace

void EntityHistorySection::exportCSV()
{
    if (!services_ || !services_->history || !services_->csvDestination) return;
    failedLine_->hide();
    const NetworkDetailServices* services = services_;
    auto state = std::make_shared<CsvExport>();
    QPointer<EntityHistorySection> self(this);
    auto finish = [self, state, services] {
        if (!state->text || !state->answered || !state->path) return;
        const QString path = *state->path;
        const QString text = *state->text;
        state->path.reset();  // once
        auto write = services->writeText;
        dispatchGlobal(QoS::userInitiated, [self, path, text, write] {
            const bool ok = write && write(path, text);
            MainExecutor::post([self, ok, path] {
                if (ok) return;
                if (self)
                    self->showExportFailed(L10n::format(QStringLiteral("network.history.exportCsvFailed"), {L10n::arg(path)}));
                else
                    TesmirLogger::shared().warning(
                        LogCategory::network, QStringLiteral("History CSV export could not be written: %1").arg(path));
            });
        });
    };
    // The data of this moment: the text is asked for now, while the dialog is open.
    services->history->csv(entity_, rawValue(range_), [state, finish](QString text) {
        state->text = std::move(text);
        finish();
    });
    services->csvDestination->choose(window(), suggestedCsvName(entity_), [state, finish](std::optional<QString> path) {
        state->answered = true;
        state->path = std::move(path);
        finish();
    });
}

void EntityHistorySection::exportJSON()
{
    if (!services_ || !services_->history) return;
    failedLine_->hide();
    QPointer<EntityHistorySection> self(this);
    FileRevealing* revealer = services_->revealer;
    services_->history->exportJSON(rawValue(range_), [self, revealer](std::optional<QString> path) {
        if (!path) {
            if (self) self->showExportFailed(L10n::string(QStringLiteral("network.history.exportJsonFailed")));
            return;
        }
        if (!revealer) return;
        const QString file = *path;
        dispatchGlobal(QoS::userInitiated, [revealer, file] {
            if (!revealer->reveal(file))
                TesmirLogger::shared().info(LogCategory::network, QStringLiteral("Could not reveal %1").arg(file));
        });
    });
}

}  // namespace tc
