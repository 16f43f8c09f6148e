#include "ui/screens/settings/permissions_pane.h"

#include "core/l10n.h"
#include "core/permissions/permissions_manager.h"
#include "platform/async_task.h"
#include "ui/design/button.h"
#include "ui/design/folder_picker.h"

#include <QFileDialog>
#include "ui/design/primitives.h"
#include "ui/design/security_section.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/settings/permissions_pane_model.h"
#include "ui/screens/settings/settings_section.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace tc {

using namespace permissions_pane;

// One folder permission: state symbol, name over description, and "status.ok" or the select button.
class PermissionRowView final : public QWidget {
public:
    PermissionRowView(std::function<void(const QString&)> select, QWidget* parent)
        : QWidget(parent), select_(std::move(select))
    {
        auto* row = makeRow(12, QMargins(0, 4, 0, 4));
        setLayout(row);
        symbol_ = new DSSymbol({}, 16, token(&DSColors::textSecondary), this);
        row->addWidget(symbol_, 0, Qt::AlignVCenter);
        auto* texts = makeColumn(2);
        name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
        texts->addWidget(name_);
        description_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 2);
        texts->addWidget(description_);
        row->addLayout(texts, 1);
        ok_ = makeText(paneText("status.ok"), DSFont::small(), token(&DSColors::success), this);
        ok_->setSingleLine();
        row->addWidget(ok_, 0, Qt::AlignVCenter);
        selectButton_ = new ScreenBox(
            [](const DSColors& c, bool) { return std::optional(frame(c.surfaceSecondary(), std::nullopt, 4)); }, this);
        selectButton_->setObjectName(QStringLiteral("selectFolder"));
        selectButton_->setCursor(Qt::PointingHandCursor);
        auto* label = makeRow(0, QMargins(8, 2, 8, 2));
        selectButton_->setLayout(label);
        auto* title =
            makeText(paneText("actions.select"), DSFont::small(), token(&DSColors::textPrimary), selectButton_);
        title->setSingleLine();
        label->addWidget(title);
        selectButton_->setOnClick([this] {
            if (select_) select_(id_);
        });
        row->addWidget(selectButton_, 0, Qt::AlignVCenter);
    }

    void fill(const AppPermission& permission)
    {
        id_ = permission.id;
        setObjectName(QStringLiteral("permissionRow-") + permission.id);
        const FolderRowState state = folderRowState(permission.isGranted);
        symbol_->setSymbolName(state.symbol);
        symbol_->setColorRole(tintRole(state.tint));
        name_->setText(L10n::format(permission.nameKey, {}));
        description_->setText(L10n::format(permission.descriptionKey, {}));
        ok_->setVisible(!state.offersSelect);
        selectButton_->setVisible(state.offersSelect);
    }

private:
    std::function<void(const QString&)> select_;
    QString id_;
    DSSymbol* symbol_;
    DSText* name_;
    DSText* description_;
    DSText* ok_;
    ScreenBox* selectButton_;
};

// One line of the status summary.
class PermissionSummaryLineView final : public QWidget {
public:
    explicit PermissionSummaryLineView(QWidget* parent) : QWidget(parent)
    {
        auto* row = makeRow(8);
        setLayout(row);
        symbol_ = new DSSymbol({}, 12, token(&DSColors::textSecondary), this);
        row->addWidget(symbol_, 0, Qt::AlignVCenter);
        name_ = makeText({}, DSFont::small(), token(&DSColors::textPrimary), this, 1);
        row->addWidget(name_, 0, Qt::AlignVCenter);
        row->addStretch(1);
        state_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this);
        state_->setSingleLine();
        row->addWidget(state_, 0, Qt::AlignVCenter);
    }

    void fill(const SummaryLine& line)
    {
        setObjectName(QStringLiteral("summaryLine-") + line.id);
        symbol_->setSymbolName(line.symbol);
        symbol_->setColorRole(tintRole(line.tint));
        name_->setText(L10n::format(line.nameKey, {}));
        state_->setText(L10n::format(line.stateKey, {}));
        state_->setColorRole(tintRole(line.tint));
    }

    QString stateText() const { return state_->text(); }

private:
    DSSymbol* symbol_;
    DSText* name_;
    DSText* state_;
};

namespace {

// A "settings" button: the primary md button with the gear; drawn disabled with the reason as tooltip where
// the page cannot be opened.
DSButton* makeSettingsButton(DSUrlOpening& opener, std::function<void()> action, QWidget* parent)
{
    auto* button = new DSButton(paneText("actions.openSystemSettings"), QStringLiteral("gear"),
                                DSButtonVariant::primary, DSButtonSize::md, std::move(action), parent);
    button->setObjectName(QStringLiteral("openSystemSettings"));
    if (const auto reason = opener.unavailableReason(QString::fromLatin1(kFullDiskAccessSettingsAddress))) {
        button->setDisabledState(true);
        button->setToolTip(*reason);
    }
    return button;
}

QWidget* instructionStep(int number, const QString& text, QWidget* parent)
{
    auto* step = new QWidget(parent);
    auto* row = makeRow(12);
    step->setLayout(row);
    auto* badge = makeDot(24, tokenAt(&DSColors::primary, 0.2), step);
    auto* badgeLayout = makeRow(0);
    badge->setLayout(badgeLayout);
    QFont font = DSFont::small();
    font.setBold(true);
    auto* digits = makeText(QString::number(number), font, token(&DSColors::primary), badge);
    digits->setSingleLine();
    badgeLayout->addWidget(digits, 0, Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignTop);
    row->addWidget(makeText(text, DSFont::body(), token(&DSColors::textPrimary), step), 1, Qt::AlignTop);
    return step;
}

}  // namespace

PermissionsPane::PermissionsPane(PermissionsManager* manager, std::shared_ptr<FolderPicker> picker,
                                 DSUrlOpening& opener, QWidget* parent)
    : SystemPane(24, parent), manager_(manager)
{
    setObjectName(QStringLiteral("permissionsPane"));
    settingsAvailable_ = !opener.unavailableReason(QString::fromLatin1(kFullDiskAccessSettingsAddress));
    if (!manager_) {
        auto* section =
            new SettingsSection(QStringLiteral("settings.recommended"), SettingsCardForm::inset, 8, false, {}, this);
        section->content()->addWidget(makeUnavailableText(section->card()));
        parts()->addWidget(section);
        return;
    }
    if (!picker) {
        QPointer<QWidget> self(this);
        picker = std::make_shared<DialogFolderPicker>([self]() -> QWidget* { return self ? self->window() : nullptr; });
    }
    manager_->setFolderPicker(std::move(picker));

    parts()->addWidget(makeRecommended(opener));
    howTo_ = makeHowTo(opener);
    parts()->addWidget(howTo_);

    auto* alternative = new SettingsSection(QStringLiteral("settings.alternative"), SettingsCardForm::inset, 8, false,
                                            QStringLiteral("settings.alternativeDesc"), this);
    alternative->setObjectName(QStringLiteral("alternativeSection"));
    alternative->content()->addWidget(makeText(paneText("settings.individualAccess"), DSFont::bodyMedium(),
                                               token(&DSColors::textPrimary), alternative->card()));
    folderRows_ = std::make_unique<KeyedRows<QString, PermissionRowView>>(alternative->content(), 1);
    parts()->addWidget(alternative);

    auto* status =
        new SettingsSection(QStringLiteral("settings.currentStatus"), SettingsCardForm::inset, 12, false, {}, this);
    status->setObjectName(QStringLiteral("currentStatusSection"));
    auto* summary = new QWidget(status->card());
    auto* summaryColumn = makeColumn(8);
    summary->setLayout(summaryColumn);
    summaryLines_ = std::make_unique<KeyedRows<QString, PermissionSummaryLineView>>(summaryColumn);
    status->content()->addWidget(summary);
    auto* refreshButton = new DSButton(
        paneText("actions.refreshStatus"), QStringLiteral("arrow.clockwise"), DSButtonVariant::secondary,
        DSButtonSize::sm, [this] { refreshStatus(); }, status->card());
    refreshButton->setObjectName(QStringLiteral("refreshStatus"));
    status->content()->addWidget(refreshButton, 0, Qt::AlignLeft);
    parts()->addWidget(status);

    wasGranted_ = fullDiskAccessGranted(manager_->permissions());
    connect(manager_, &PermissionsManager::permissionsChanged, this, &PermissionsPane::requestRefresh);
    refreshNow();
}

QWidget* PermissionsPane::makeRecommended(DSUrlOpening& opener)
{
    auto* section = new QWidget(this);
    section->setObjectName(QStringLiteral("recommendedSection"));
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(
        makeText(paneText("settings.recommended"), DSFont::bodySemibold(), token(&DSColors::textPrimary), section));

    auto* card = new DSBox(token(&DSColors::surface), token(&DSColors::border), 8, section);
    card->setObjectName(QStringLiteral("fullDiskAccessCard"));
    auto* cardColumn = makeColumn(12, QMargins(16, 16, 16, 16));
    card->setLayout(cardColumn);

    auto* header = makeRow(12);
    badge_ = new ScreenBox({}, card);
    badge_->setFixedSize(50, 50);
    auto* badgeLayout = makeRow(0);
    badge_->setLayout(badgeLayout);
    badgeSymbol_ = new DSSymbol({}, 22, token(&DSColors::textSecondary), badge_);
    badgeSymbol_->setObjectName(QStringLiteral("fullDiskAccessBadge"));
    badgeLayout->addWidget(badgeSymbol_, 0, Qt::AlignCenter);
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    auto* titles = makeColumn(2);
    titles->addWidget(
        makeText(paneText("settings.fullDiskAccess"), DSFont::bodyMedium(), token(&DSColors::textPrimary), card));
    stateLine_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), card);
    stateLine_->setObjectName(QStringLiteral("fullDiskAccessState"));
    titles->addWidget(stateLine_);
    header->addLayout(titles, 1);
    checkmark_ = new DSSymbol(QStringLiteral("checkmark.circle.fill"), 22, token(&DSColors::success), card);
    checkmark_->setObjectName(QStringLiteral("fullDiskAccessCheckmark"));
    header->addWidget(checkmark_, 0, Qt::AlignVCenter);
    cardColumn->addLayout(header);

    cardActions_ = new QWidget(card);
    cardActions_->setObjectName(QStringLiteral("fullDiskAccessActions"));
    auto* actions = makeColumn(12);
    cardActions_->setLayout(actions);
    actions->addWidget(makeDivider(cardActions_));
    actions->addWidget(makeText(paneText("settings.fullDiskAccessExplanation"), DSFont::small(),
                                token(&DSColors::textSecondary), cardActions_));
    auto* buttons = makeRow(12);
    buttons->addWidget(makeSettingsButton(
                           opener, [this] { openSettings(); }, cardActions_),
                       0, Qt::AlignVCenter);
    auto* help = new ScreenBox(
        [](const DSColors& c, bool) { return std::optional(frame(c.surfaceSecondary(), std::nullopt, 6)); },
        cardActions_);
    help->setObjectName(QStringLiteral("instructionsHelp"));
    help->setCursor(Qt::PointingHandCursor);
    help->setToolTip(paneText("settings.howToEnable"));
    auto* helpLayout = makeRow(0, QMargins(8, 8, 8, 8));
    help->setLayout(helpLayout);
    helpLayout->addWidget(
        new DSSymbol(QStringLiteral("questionmark.circle"), 16, token(&DSColors::textSecondary), help));
    help->setOnClick([this] { toggleInstructions(); });
    buttons->addWidget(help, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    actions->addLayout(buttons);
    cardColumn->addWidget(cardActions_);
    column->addWidget(card);

    column->addWidget(
        makeText(paneText("settings.fullDiskAccessDesc"), DSFont::small(), token(&DSColors::textSecondary), section));
    return section;
}

QWidget* PermissionsPane::makeHowTo(DSUrlOpening& opener)
{
    auto* section =
        new SettingsSection(QStringLiteral("settings.howToEnable"), SettingsCardForm::inset, 8, false, {}, this);
    section->setObjectName(QStringLiteral("howToSection"));
    const char* steps[] = {"settings.step1", "settings.step2", "settings.step3", "settings.step4"};
    for (int i = 0; i < 4; ++i)
        section->content()->addWidget(instructionStep(i + 1, paneText(steps[i]), section->card()));
    section->content()->addSpacing(8);
    section->content()->addWidget(makeSettingsButton(
                                      opener, [this] { openSettings(); }, section->card()),
                                  0, Qt::AlignLeft);
    section->hide();
    return section;
}

void PermissionsPane::openSettings()
{
    if (manager_ && settingsAvailable_) manager_->refreshFullDiskAccess();
}

void PermissionsPane::toggleInstructions()
{
    showingInstructions_ = !showingInstructions_;
    if (howTo_) howTo_->setVisible(showingInstructions_);
}

void PermissionsPane::refreshStatus()
{
    if (manager_) spawn(manager_->checkPermissions());
}

void PermissionsPane::refresh()
{
    if (!manager_) return;
    const std::vector<AppPermission>& permissions = manager_->permissions();
    const bool granted = fullDiskAccessGranted(permissions);
    showingInstructions_ = instructionsShown(showingInstructions_, wasGranted_, granted);
    wasGranted_ = granted;
    howTo_->setVisible(showingInstructions_);

    const FullDiskAccessCard card = fullDiskAccessCard(granted);
    const StatusTint tint = card.tint;
    const double opacity = card.badgeOpacity;
    badge_->setFrame([tint, opacity](const DSColors& c, bool) {
        QColor fill = tintColor(tint, c);
        fill.setAlphaF(opacity);
        return std::optional(frame(fill, std::nullopt, -1));
    });
    badgeSymbol_->setSymbolName(card.badgeSymbol);
    badgeSymbol_->setColorRole(tintRole(tint));
    stateLine_->setText(L10n::format(card.stateKey, {}));
    stateLine_->setColorRole(tintRole(tint));
    checkmark_->setVisible(card.showsCheckmark);
    cardActions_->setVisible(card.showsActions);

    PermissionsManager* manager = manager_;
    QPointer<PermissionsPane> self(this);
    folderRows_->sync(
        folderPermissions(permissions), [](const AppPermission& p) { return p.id; },
        [this, self, manager](const AppPermission&) {
            return new PermissionRowView(
                [self, manager](const QString& id) {
                    if (self) manager->requestFolderAccess(id);
                },
                this);
        },
        [](PermissionRowView* row, const AppPermission& p, std::size_t) { row->fill(p); });
    summaryLines_->sync(
        summaryLines(permissions), [](const SummaryLine& line) { return line.id; },
        [this](const SummaryLine&) { return new PermissionSummaryLineView(this); },
        [](PermissionSummaryLineView* view, const SummaryLine& line, std::size_t) { view->fill(line); });
}

}  // namespace tc
