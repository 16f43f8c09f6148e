#include "ui/screens/settings/settings_view.h"

#include "core/l10n.h"
#include "core/language_manager.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/menubar/monitoring_settings_view.h"
#include "ui/screens/settings/settings_general_panes.h"
#include "ui/screens/settings/settings_panes.h"
#include "ui/screens/settings/settings_section.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tc {

namespace {

// A plain widget painting one colour token behind its children.
ScreenBox* makeSurface(const QColor& (DSColors::*getter)() const, QWidget* parent)
{
    return new ScreenBox(
        [getter](const DSColors& c, bool) { return std::optional<FrameSpec>(frame((c.*getter)(), std::nullopt, 0)); },
        parent);
}

QWidget* makeVerticalLine(QWidget* parent)
{
    auto* line = makeSurface(&DSColors::border, parent);
    line->setFixedWidth(1);
    return line;
}

const std::vector<MonitorTab>& monitorGroups()
{
    static const std::vector<MonitorTab> groups{MonitorTab::performance, MonitorTab::storage, MonitorTab::network};
    return groups;
}

QWidget* makeAbout(const SettingsInputs& in, QWidget* parent)
{
    auto* section = new SettingsSection(QStringLiteral("settings.about"), SettingsCardForm::inset, 8, true, {}, parent);
    section->setObjectName(QStringLiteral("settingsAbout"));
    const auto addRow = [section](const char* key, const QString& value, const char* name) {
        auto* row = makeRow(6);
        row->addWidget(makeText(L10n::string(QString::fromLatin1(key)), DSFont::body(), token(&DSColors::textSecondary),
                                section, 1));
        row->addStretch(1);
        auto* shown = makeText(value, DSFont::bodyMedium(), token(&DSColors::textPrimary), section, 1);
        shown->setObjectName(QString::fromLatin1(name));
        row->addWidget(shown);
        section->content()->addLayout(row);
    };
    addRow("settings.version", aboutVersionText(in.version), "aboutVersion");
    addRow("settings.build", aboutBuildText(in.build), "aboutBuild");
    return section;
}

}  // namespace

void SettingsState::setNotifAuthorized(bool on)
{
    if (on == notifAuthorized_) return;
    notifAuthorized_ = on;
    emit notifAuthorizedChanged(on);
}

SettingsView::SettingsView(ScreenEnvironment env, SettingsInputs inputs, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), in_(std::move(inputs))
{
    language_ = in_.language ? in_.language->selectedLanguage() : QString::fromLatin1(LanguageManager::kSystem);
    setObjectName(settingsViewIdentity(language_));

    auto* outer = makeColumn(0);
    setLayout(outer);
    auto* content = makeSurface(&DSColors::background, this);
    content->setObjectName(settingsContentIdentity(language_));
    outer->addWidget(content);
    auto* stack = makeRow(0);
    content->setLayout(stack);
    stack->addWidget(makeSidebar());
    stack->addWidget(makeVerticalLine(content));

    detail_ = new QScrollArea(content);
    detail_->setObjectName(QStringLiteral("settingsDetail"));
    detail_->setWidgetResizable(true);
    detail_->setFrameShape(QFrame::NoFrame);
    detail_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* detailContent = makeSurface(&DSColors::background, detail_);
    detailColumn_ = makeColumn(24, QMargins(24, 24, 24, 24));
    detailContent->setLayout(detailColumn_);
    about_ = makeAbout(in_, detailContent);
    detailColumn_->addWidget(about_);
    detailColumn_->addStretch(1);
    detail_->setWidget(detailContent);
    stack->addWidget(detail_, 1);

    if (ScreenNavigation* nav = env_.shell.navigation)
        connect(
            nav, &ScreenNavigation::settingsCategoryChanged, this,
            [this](std::optional<SettingsCategory> c) {
                if (c && isVisible()) adoptPendingCategory();
            },
            Qt::QueuedConnection);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && isVisible()) refreshAuthorization();
    });

    for (SettingsCategory category : allSettingsCategories()) fillRow(category);
    showPane();
}

SettingsView::~SettingsView() = default;

QWidget* SettingsView::makeSidebar()
{
    auto* sidebar = makeSurface(&DSColors::surface, this);
    sidebar->setObjectName(QStringLiteral("settingsSidebar"));
    sidebar->setFixedWidth(232);
    auto* column = makeColumn(0);
    sidebar->setLayout(column);

    if (in_.onBack) {
        back_ = new ScreenBox({}, sidebar);
        back_->setObjectName(QStringLiteral("settingsBack"));
        back_->setCursor(Qt::PointingHandCursor);
        auto* row = makeRow(4);
        back_->setLayout(row);
        row->addWidget(new DSSymbol(QStringLiteral("chevron.left"), 12, token(&DSColors::primary), back_));
        row->addWidget(makeText(L10n::string(QStringLiteral("common.back")), DSFont::bodyMedium(),
                                token(&DSColors::primary), back_, 1));
        row->addStretch(1);
        back_->setOnClick(in_.onBack);
        auto* holder = makeRow(0, QMargins(16, 16, 16, 8));
        holder->addWidget(back_);
        column->addLayout(holder);
    }

    auto* scroll = new QScrollArea(sidebar);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    auto* groups = makeColumn(16, QMargins(8, 12, 8, 12));
    list->setLayout(groups);
    for (SettingsGroup g : allSettingsGroups()) {
        auto* groupColumn = makeColumn(2);
        QFont font = DSFont::system(11, QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        auto* heading = makeText(title(g), font, token(&DSColors::textSecondary), list, 1);
        heading->setObjectName(QStringLiteral("settingsGroup-") + rawValue(g));
        auto* headingRow = makeRow(0, QMargins(12, 0, 12, 4));
        headingRow->addWidget(heading);
        groupColumn->addLayout(headingRow);
        for (SettingsCategory category : categories(g)) {
            auto* rowBox = new ScreenBox({}, list);
            rowBox->setObjectName(QStringLiteral("settingsCategory-") + rawValue(category));
            rowBox->setCursor(Qt::PointingHandCursor);
            auto* row = makeRow(8, QMargins(12, 8, 12, 8));
            rowBox->setLayout(row);
            auto* symbol = new DSSymbol(icon(category), 13, token(&DSColors::primary), rowBox);
            symbol->setFrameWidth(18);
            // One line in the narrow list: a title too long for it elides, the tooltip keeps it whole.
            auto* text = makeText(title(category), DSFont::bodyMedium(), token(&DSColors::primary), rowBox, 1);
            text->setToolTip(title(category));
            row->addWidget(symbol);
            row->addWidget(text, 1);
            rowBox->setOnClick([this, category] { select(category); });
            rows_[category] = rowBox;
            rowParts_[category] = {symbol, text};
            groupColumn->addWidget(rowBox);
        }
        groups->addLayout(groupColumn);
    }
    groups->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);  // setWidget turns it on: the sidebar's surface shows through
    column->addWidget(scroll, 1);

    // Footer: a hairline at half opacity, then the application's name with its dot and the maker's line.
    auto* hairline = new ScreenBox(
        [](const DSColors& c, bool) {
            QColor line = c.border();
            line.setAlphaF(line.alphaF() * 0.5);
            return std::optional<FrameSpec>(frame(line, std::nullopt, 0));
        },
        sidebar);
    hairline->setFixedHeight(1);
    column->addWidget(hairline);
    auto* footer = makeColumn(4, QMargins(0, 12, 0, 12));
    footer->setAlignment(Qt::AlignHCenter);
    auto* nameRow = makeRow(5);
    nameRow->addStretch(1);
    nameRow->addWidget(makeDot(5, token(&DSColors::accent), sidebar), 0, Qt::AlignVCenter);
    nameRow->addWidget(makeText(L10n::string(QStringLiteral("app.name")), DSFont::system(12, QFont::DemiBold),
                                token(&DSColors::textPrimary), sidebar, 1));
    nameRow->addStretch(1);
    footer->addLayout(nameRow);
    auto* maker = makeText(L10n::string(QStringLiteral("settings.footer.maker")), DSFont::system(10),
                           token(&DSColors::textSecondary), sidebar, 1);
    maker->setObjectName(QStringLiteral("settingsFooterMaker"));
    auto* makerRow = makeRow(0);
    makerRow->addStretch(1);
    makerRow->addWidget(maker);
    makerRow->addStretch(1);
    footer->addLayout(makerRow);
    column->addLayout(footer);
    return sidebar;
}

ScreenBox* SettingsView::categoryRow(SettingsCategory category) const
{
    const auto it = rows_.find(category);
    return it == rows_.end() ? nullptr : it->second;
}

void SettingsView::fillRow(SettingsCategory category)
{
    const bool selected = category == selected_;
    rows_[category]->setFrame([selected](const DSColors& c, bool) -> std::optional<FrameSpec> {
        if (!selected) return std::nullopt;
        return frame(selectedRowStyle(c.colorScheme()).fill, std::nullopt, 6);
    });
    // The selected row's ink reads on its fill in both appearances (white on the dark appearance's light blue
    // did not).
    const ColorRole color = selected
                                ? ColorRole([](const DSColors& c) { return selectedRowStyle(c.colorScheme()).ink; })
                                : token(&DSColors::primary);
    rowParts_[category].first->setColorRole(color);
    rowParts_[category].second->setColorRole(color);
}

void SettingsView::select(SettingsCategory category)
{
    if (category == selected_) return;
    const SettingsCategory before = selected_;
    selected_ = category;
    fillRow(before);
    fillRow(category);
    showPane();
    if (category == SettingsCategory::notifications) refreshAuthorization();
}

void SettingsView::showPane()
{
    if (pane_) {
        detailColumn_->removeWidget(pane_);
        pane_->hide();
        pane_->deleteLater();
        pane_ = nullptr;
    }
    QWidget* holder = detail_->widget();
    QWidget* pane = nullptr;
    switch (selected_) {
    case SettingsCategory::general: pane = new GeneralPane(env_, in_.language, holder); break;
    case SettingsCategory::monitoring:
        if (in_.monitoring) pane = new MonitoringSettingsView(*in_.monitoring, monitorGroups(), holder);
        break;
    case SettingsCategory::notifications:
        pane = new NotificationsPane(
            env_, in_, state_, [this] { refreshAuthorization(); }, holder);
        break;
    case SettingsCategory::updates: pane = new UpdatesPane(env_, holder); break;
    case SettingsCategory::firewall: pane = new FirewallPane(env_, in_.firewall, holder); break;
    case SettingsCategory::deviceDatabase: pane = makeDeviceDatabasePane(env_, holder); break;
    case SettingsCategory::locationDatabase: pane = makeLocationDatabasePane(env_, holder); break;
    case SettingsCategory::compatibility: pane = makeCompatibilitySettingsPane(env_, holder); break;
    case SettingsCategory::permissions: pane = makePermissionsPane(env_, holder); break;
    case SettingsCategory::developerAPIs: pane = makeDeveloperAPIPane(env_, holder); break;
    }
    if (!pane) pane = new QWidget(holder);
    if (pane->objectName().isEmpty()) pane->setObjectName(QStringLiteral("settingsPane-") + rawValue(selected_));
    pane_ = pane;
    detailColumn_->insertWidget(0, pane_);
    pane_->show();
    detail_->verticalScrollBar()->setValue(0);
}

void SettingsView::refreshAuthorization()
{
    ++refreshes_;
    if (!in_.notifications) return;
    QPointer<SettingsView> guard(this);
    in_.notifications->isAuthorized([guard](bool authorized) {
        if (guard) guard->state_.setNotifAuthorized(authorized);
    });
}

void SettingsView::adoptPendingCategory()
{
    ScreenNavigation* nav = env_.shell.navigation;
    if (!nav) return;
    const std::optional<SettingsCategory> pending = nav->settingsCategory();
    if (!pending) return;
    nav->setSettingsCategory(std::nullopt);
    select(*pending);
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    adoptPendingCategory();
    refreshAuthorization();
}

}  // namespace tc
