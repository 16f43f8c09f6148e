#include "ui/screens/network/network_sheet_views.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "ui/design/button.h"
#include "ui/design/primitives.h"
#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/network/network_history_services.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QValueAxis>

namespace tc {

namespace {

// The sheet's background follows the scheme.
void paintBackground(QWidget* sheet)
{
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, DSAppearance::shared().colors().background());
    sheet->setPalette(palette);
    sheet->setAutoFillBackground(true);
}

// A plain-text label the user can select and copy, in a font and token colour.
class SelectableText : public QLabel {
public:
    SelectableText(const QFont& font, const QColor& (DSColors::*color)() const, QWidget* parent)
        : QLabel(parent), color_(color)
    {
        setTextFormat(Qt::PlainText);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setFont(font);
        restyle();
        connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, [this] { restyle(); });
    }

private:
    void restyle()
    {
        QPalette p = palette();
        p.setColor(QPalette::WindowText, (DSAppearance::shared().colors().*color_)());
        setPalette(p);
    }
    const QColor& (DSColors::*color_)() const;
};

// Header: the name in body semibold, a spacer, the close button.
DSText* addHeader(QDialog* sheet, QVBoxLayout* column, const QString& title)
{
    auto* header = makeRow(8);
    auto* name = makeText(title, DSFont::bodySemibold(), token(&DSColors::textPrimary), sheet, 1);
    header->addWidget(name, 1);
    header->addWidget(new DSButton(
        l10n("actions.close"), std::nullopt, DSButtonVariant::outline, DSButtonSize::sm, [sheet] { sheet->reject(); },
        sheet));
    column->addLayout(header);
    return name;
}

void setUpSheet(QDialog* sheet, int width, int height)
{
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setFixedSize(width, height);
    paintBackground(sheet);
    QObject::connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, sheet, [sheet] { paintBackground(sheet); });
}

}  // namespace

// ---- Device ----------------------------------------------------------------------------------------------

struct DeviceDetailSheet::InfoRowView {
    QWidget* widget = nullptr;
    DSText* label = nullptr;
    SelectableText* value = nullptr;
};

DeviceDetailSheet::DeviceDetailSheet(LANDevice device, const NetworkDetailServices& services, QWidget* parent)
    : QDialog(parent), device_(std::move(device)), services_(services)
{
    setUpSheet(this, kWidth, kHeight);
    auto* column = makeColumn(12, QMargins(24, 24, 24, 24));
    setLayout(column);
    title_ = addHeader(this, column, QString());

    auto makeInfoRow = [&] {
        auto* view = new InfoRowView;
        view->widget = new QWidget(this);
        auto* row = makeRow(8);
        view->widget->setLayout(row);
        view->label = makeText(QString(), DSFont::body(), token(&DSColors::textSecondary), view->widget);
        view->label->setSingleLine();
        view->value = new SelectableText(DSFont::bodyMedium(), &DSColors::textPrimary, view->widget);
        view->value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(view->label);
        row->addStretch(1);
        row->addWidget(view->value);
        column->addWidget(view->widget);
        return view;
    };
    for (int i = 0; i < 4; ++i) rows_.push_back(makeInfoRow());  // type, IP, MAC, vendor

    // The addresses are fixed for the sheet's life: made once.
    ipv6Block_ = new QWidget(this);
    auto* ipv6 = makeColumn(4);
    ipv6Block_->setLayout(ipv6);
    ipv6->addWidget(makeText(QStringLiteral("IPv6"), DSFont::bodyMedium(), token(&DSColors::textPrimary), ipv6Block_));
    for (const QString& address : device_.ipv6Addresses) {
        auto* line = new SelectableText(DSFont::monoSmall(), &DSColors::textSecondary, ipv6Block_);
        line->setText(address);
        ipv6->addWidget(line);
    }
    column->addWidget(ipv6Block_);
    ipv6Block_->setVisible(!device_.ipv6Addresses.isEmpty());

    for (int i = 0; i < 3; ++i) lateRows_.push_back(makeInfoRow());  // ports, first and last seen
    column->addStretch(1);
    refresh();
}

DeviceDetailSheet::~DeviceDetailSheet()
{
    for (auto* r : rows_) delete r;
    for (auto* r : lateRows_) delete r;
}

void DeviceDetailSheet::refresh()
{
    model_ = netsheet::deviceSheetModel(device_, services_.deviceLookups, presence_, QLocale());
    title_->setText(model_.title);
    auto fill = [](const std::vector<InfoRowView*>& views, const std::vector<netsheet::InfoRow>& rows) {
        for (std::size_t i = 0; i < views.size(); ++i) {
            if (i < rows.size()) {
                views[i]->label->setText(rows[i].label);
                views[i]->value->setText(rows[i].value);
            }
            views[i]->widget->setVisible(i < rows.size());
        }
    };
    fill(rows_, model_.rows);
    fill(lateRows_, model_.lateRows);
}

void DeviceDetailSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    refresh();  // the port cache is read again at each showing
    if (loadStarted_ || !services_.history) return;
    loadStarted_ = true;
    QPointer<DeviceDetailSheet> self(this);
    services_.history->presence(device_.macAddress, [self](std::optional<PresenceRecord> record) {
        if (!self) return;  // closed meanwhile
        self->presence_ = std::move(record);
        self->refresh();
        emit self->presenceLoaded();
    });
}

// ---- Application -----------------------------------------------------------------------------------------

AppDetailSheet::AppDetailSheet(ProcessNetworkUsage process, const NetworkDetailServices& services, QWidget* parent)
    : QDialog(parent), process_(std::move(process)), services_(services)
{
    setUpSheet(this, kWidth, kHeight);
    auto* column = makeColumn(16, QMargins(24, 24, 24, 24));
    setLayout(column);
    addHeader(this, column, process_.processName);
    column->addWidget(
        makeText(l10n("net.drill.traffic24h"), DSFont::bodyMedium(), token(&DSColors::textPrimary), this));

    chartSlot_ = makeColumn(0);
    noHistory_ = makeText(l10n("net.drill.noTrafficHistory"), DSFont::small(), token(&DSColors::textSecondary), this);
    chartSlot_->addWidget(noHistory_);
    column->addLayout(chartSlot_);

    column->addWidget(
        makeText(l10n("net.drill.destinations"), DSFont::bodyMedium(), token(&DSColors::textPrimary), this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* rows = makeColumn(0);
    list->setLayout(rows);

    // The snapshot given, in its order; the lookups only read the GeoIP cache and files.
    destinations_ = netsheet::destinationRows(process_.destinations, services_.geoLookup);
    for (const netsheet::DestinationRow& d : destinations_) {
        auto* row = makeRow(8, QMargins(0, 4, 0, 4));
        auto* texts = makeColumn(1);
        texts->addWidget(makeText(d.host, DSFont::body(), token(&DSColors::textPrimary), list, 1));
        if (!d.subtitle.isEmpty()) {
            auto* sub = makeRow(3);
            if (d.flag) {
                auto* flag = makeText(*d.flag, DSFont::system(9), token(&DSColors::textPrimary), list);
                flag->setSingleLine();
                sub->addWidget(flag);
            }
            sub->addWidget(makeText(d.subtitle, DSFont::small(), token(&DSColors::textSecondary), list, 1), 1);
            texts->addLayout(sub);
        }
        row->addLayout(texts, 1);
        if (d.port) {
            auto* port = makeText(*d.port, DSFont::monoSmall(), token(&DSColors::textSecondary), list);
            port->setSingleLine();
            row->addWidget(port);
        }
        rows->addLayout(row);
        auto* divider = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, list);
        divider->setFixedHeight(1);
        rows->addWidget(divider);
    }
    rows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
}

AppDetailSheet::~AppDetailSheet() = default;

bool AppDetailSheet::chartShown() const { return chart_ && !chart_->isHidden(); }
std::vector<double> AppDetailSheet::chartValues() const { return chartValues_; }

void AppDetailSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (loadStarted_ || !services_.history) return;
    loadStarted_ = true;
    QPointer<AppDetailSheet> self(this);
    services_.history->appTimeline(process_.processName, 24, [self](std::vector<AppTrafficPoint> points) {
        if (!self) return;  // closed meanwhile
        self->timeline_ = std::move(points);
        self->showTimeline();
        emit self->timelineLoaded();
    });
}

void AppDetailSheet::showTimeline()
{
    if (timeline_.empty()) {
        noHistory_->show();
        if (chart_) chart_->hide();
        return;
    }
    noHistory_->hide();
    chartValues_.clear();
    auto* set = new QBarSet(l10n("net.drill.chart.bytes"));
    QStringList hours;
    for (const AppTrafficPoint& point : timeline_) {
        const double value = netsheet::chartValue(point).value_or(0);  // an overflowing sum draws no bar
        chartValues_.push_back(value);
        *set << value;
        // 24 categories do not fit side by side: every third hour is named, the others get distinct
        // invisible labels (the axis needs unique ones).
        const QDateTime local = point.hour.toLocalTime();
        hours << (local.time().hour() % 3 == 0 ? local.toString(QStringLiteral("HH"))
                                               : QString(hours.size() + 1, QChar(0x200B)));
    }
    const DSColors colors = DSAppearance::shared().colors();
    set->setColor(colors.primary());
    set->setBorderColor(colors.primary());
    auto* series = new QBarSeries;
    series->append(set);
    auto* chart = new QChart;
    chart->setTheme(colors.isDark() ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    set->setColor(colors.primary());  // after the theme, which recolours the sets
    set->setBorderColor(colors.primary());
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    auto* x = new QBarCategoryAxis;
    x->append(hours);
    x->setTitleText(l10n("net.drill.chart.hour"));
    x->setLabelsFont(DSFont::small());
    x->setTruncateLabels(false);  // a named hour may use the room of its unnamed neighbours
    auto* y = new QValueAxis;
    y->setTitleText(l10n("net.drill.chart.bytes"));
    y->setMin(0);
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setLabelsFont(DSFont::small());
    // The hours run from the leading edge and the scale stands at it: mirrored in a right-to-left layout.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    x->setReverse(mirrored);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, mirrored ? Qt::AlignRight : Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    auto* view = new QChartView(chart, this);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(kChartHeight);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    delete chart_;
    chart_ = view;
    chartSlot_->addWidget(view);
    view->show();
}

// ---- Opening ---------------------------------------------------------------------------------------------

QDialog* openNetworkSheet(const NetworkDetailServices& services, NetworkSheetKind kind, const QString& key,
                          QWidget* parent)
{
    QDialog* sheet = nullptr;
    switch (kind) {
    case NetworkSheetKind::application:
        if (services.processForKey)
            if (auto process = services.processForKey(key)) sheet = new AppDetailSheet(*process, services, parent);
        break;
    case NetworkSheetKind::device:
        if (services.deviceForKey)
            if (auto device = services.deviceForKey(key)) sheet = new DeviceDetailSheet(*device, services, parent);
        break;
    }
    if (!sheet) return nullptr;
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

QDialog* openNetworkSheet(const ScreenEnvironment& env, NetworkSheetKind kind, const QString& key, QWidget* parent)
{
    if (!env.networkDetails) return nullptr;
    return openNetworkSheet(*env.networkDetails, kind, key, parent);
}

}  // namespace tc
