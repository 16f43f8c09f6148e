#include "ui/screens/profiles/profile_pickers.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "core/logger.h"
#include "diagnosis/profiles/installed_app_names.h"
#include "platform/main_executor.h"
#include "platform/thread_pool.h"
#include "platform/workspace.h"
#include "ui/design/primitives.h"
#include "ui/screens/common/app_icons.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/profiles/profile_widgets.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QTreeView>
#include <QVBoxLayout>

namespace tc {

namespace {

// Header bar of a sheet: title, spacer, Done.
QWidget* sheetHeader(const char* titleKey, QDialog* dialog, QWidget* parent)
{
    auto* header = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), std::nullopt, 0); }, parent);
    auto* row = makeRow(8, QMargins(16, 16, 16, 16));
    header->setLayout(row);
    row->addWidget(new DSText(l10n(titleKey), DSFont::subheadline(), token(&DSColors::textPrimary), header), 1);
    auto* done = new ScreenBox({}, header);
    done->setObjectName(QStringLiteral("pickerDone"));
    auto* doneRow = makeRow(0);
    done->setLayout(doneRow);
    auto* doneText = new DSText(l10n("actions.done"), DSFont::body(), token(&DSColors::primary), done);
    doneText->setSingleLine();
    doneRow->addWidget(doneText);
    done->setOnClick([dialog] { dialog->accept(); });
    row->addWidget(done);
    return header;
}

// The sheet's frame: background, header, divider and a scrolling column; returns the column.
QVBoxLayout* sheetFrame(QDialog* dialog, const char* titleKey, QWidget** topExtra, QVBoxLayout** outerOut)
{
    auto* outer = makeColumn(0);
    dialog->setLayout(outer);
    auto* root = new DSBox(token(&DSColors::background), std::nullopt, 0, dialog);
    outer->addWidget(root);
    auto* rootColumn = makeColumn(0);
    root->setLayout(rootColumn);
    rootColumn->addWidget(sheetHeader(titleKey, dialog, root));
    rootColumn->addWidget(makeDivider(root));
    if (topExtra && *topExtra) {
        (*topExtra)->setParent(root);
        rootColumn->addWidget(*topExtra);
        rootColumn->addWidget(makeDivider(root));
    }
    auto* scroll = new QScrollArea(root);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rootColumn->addWidget(scroll, 1);
    auto* page = new DSBox(token(&DSColors::background), std::nullopt, 0, nullptr);
    scroll->setWidget(page);
    auto* column = makeColumn(24, QMargins(16, 16, 16, 16));
    page->setLayout(column);
    if (outerOut) *outerOut = outer;
    return column;
}

// The box of chosen names: header (symbol, title, count) and chips.
QWidget* selectedBoxOf(const char* titleKey, ColorRole tint, ChipStyle style,
                       std::function<void(const QString&)> remove, DSText** count, ChipFlow** chips, QWidget* parent)
{
    auto* box = new ScreenBox(
        [tint](const DSColors& c, bool) { return frame(c.surface(), withOpacity(tint(c), 0.3), 6); }, parent);
    box->setObjectName(QStringLiteral("selectedBox"));
    auto* column = makeColumn(8, QMargins(12, 12, 12, 12));
    box->setLayout(column);
    auto* head = makeRow(4);
    head->addWidget(new DSSymbol(QStringLiteral("checkmark.circle.fill"), 14, tint, box));
    auto* title = new DSText(l10n(titleKey), DSFont::bodyMedium(), token(&DSColors::textPrimary), box);
    title->setSingleLine();
    head->addWidget(title);
    *count = new DSText(QString(), DSFont::small(), token(&DSColors::textSecondary), box);
    (*count)->setSingleLine();
    head->addWidget(*count);
    head->addStretch(1);
    column->addLayout(head);
    *chips = new ChipFlow(style, std::move(remove), box);
    column->addWidget(*chips);
    return box;
}

QWidget* browseButton(const QString& symbol, const char* key, std::function<void()> action, QWidget* parent)
{
    auto* button = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), withOpacity(c.primary(), 0.3), 6); },
        parent);
    button->setObjectName(QStringLiteral("browseButton"));
    auto* row = makeRow(6, QMargins(8, 8, 8, 8));
    button->setLayout(row);
    row->addWidget(new DSSymbol(symbol, 14, token(&DSColors::primary), button));
    row->addWidget(new DSText(l10n(key), DSFont::body(), token(&DSColors::primary), button), 1);
    row->addWidget(new DSSymbol(QStringLiteral("arrow.up.right.square"), 12, token(&DSColors::textSecondary), button));
    button->setOnClick(std::move(action));
    return button;
}

QString countInParentheses(qsizetype n) { return QStringLiteral("(%1)").arg(qint64(n)); }

void clearGrid(QGridLayout* grid, std::vector<ToggleRow*>& rows)
{
    for (ToggleRow* row : rows) {
        grid->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows.clear();
}

}  // namespace

// --- ToggleRow ---

ToggleRow::ToggleRow(const QString& name, bool isSelected, std::function<void()> onToggle, QWidget* icon,
                     bool successTint, QWidget* parent)
    : QWidget(parent), name_(name)
{
    setObjectName(QStringLiteral("toggleRow"));
    auto* outer = makeRow(0);
    setLayout(outer);
    box_ = new ScreenBox(
        [isSelected, successTint](const DSColors& c, bool hovered) {
            const QColor& tint = successTint ? c.success() : c.primary();
            return frame(hovered ? c.surfaceSecondary() : c.surface(), isSelected ? withOpacity(tint, 0.5) : c.border(),
                         6);
        },
        this);
    box_->setHoverAnimation(0);
    outer->addWidget(box_);
    auto* row = makeRow(8, QMargins(8, 8, 8, 8));
    box_->setLayout(row);
    const ColorRole on = successTint ? token(&DSColors::success) : token(&DSColors::primary);
    row->addWidget(new DSSymbol(isSelected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 16,
                                isSelected ? on : token(&DSColors::textSecondary), box_));
    if (icon) {
        icon->setParent(box_);
        row->addWidget(icon);
    }
    auto* label = new DSText(name, DSFont::body(), token(&DSColors::textPrimary), box_);  // plain text
    label->setMaxLines(1);
    row->addWidget(label, 1);
    box_->setOnClick(std::move(onToggle));
}

void ToggleRow::click() { box_->click(); }

// --- FolderPickerView ---

FolderPickerView::FolderPickerView(ListGetter get, ListSetter set, QWidget* parent)
    : QDialog(parent), get_(std::move(get)), set_(std::move(set))
{
    setObjectName(QStringLiteral("folderPicker"));
    setWindowTitle(l10n("profiles.selectFoldersToIgnore"));
    setMinimumSize(450, 500);
    QVBoxLayout* column = sheetFrame(this, "profiles.selectFoldersToIgnore", nullptr, nullptr);
    QWidget* page = column->parentWidget();
    selectedBox_ = selectedBoxOf(
        "profiles.selectedFolders", token(&DSColors::success), ChipStyle::success,
        [this](const QString& name) { toggleFolder(name); }, &selectedCount_, &chips_, page);
    column->addWidget(selectedBox_);
    column->addWidget(browseButton(
        QStringLiteral("folder.badge.plus"), "profiles.browseSystemFolders", [this] { openFolderPanel(); }, page));
    for (const profiles::FolderCategory& category : profiles::folderCategories()) {
        auto* section = new QWidget(page);
        auto* box = makeColumn(8);
        section->setLayout(box);
        auto* head = makeRow(4);
        head->addWidget(new DSSymbol(category.icon, 14, token(&DSColors::textSecondary), section));
        head->addWidget(
            new DSText(L10n::string(category.key), DSFont::bodyMedium(), token(&DSColors::textPrimary), section), 1);
        box->addLayout(head);
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setVerticalSpacing(8);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        box->addLayout(grid);
        column->addWidget(section);
        sections_.push_back(section);
        grids_.push_back(grid);
        rows_.emplace_back();
    }
    column->addStretch(1);
    rebuild();
}

void FolderPickerView::rebuild()
{
    const QStringList list = get_();
    selectedBox_->setVisible(!list.isEmpty());
    selectedCount_->setText(countInParentheses(list.size()));
    chips_->setItems(list);
    const auto& categories = profiles::folderCategories();
    for (std::size_t c = 0; c < categories.size(); ++c) {
        const QStringList available = profiles::availableFolders(categories[c], list);
        sections_[c]->setVisible(!available.isEmpty());
        clearGrid(grids_[c], rows_[c]);
        for (qsizetype i = 0; i < available.size(); ++i) {
            const QString name = available[i];
            auto* row = new ToggleRow(
                name, false, [this, name] { toggleFolder(name); }, nullptr, true, sections_[c]);
            grids_[c]->addWidget(row, int(i / 2), int(i % 2));
            rows_[c].push_back(row);
        }
    }
}

void FolderPickerView::toggleFolder(const QString& name)
{
    set_(profiles::toggleFolder(get_(), name));
    rebuild();
}

void FolderPickerView::addChosenFolders(const QStringList& paths)
{
    set_(profiles::addChosenFolders(get_(), paths));
    rebuild();
}

void FolderPickerView::openFolderPanel()
{
    if (dialog_) return;
    dialog_ = new QFileDialog(this, l10n("profiles.selectFoldersMessage"), QDir::homePath());
    dialog_->setObjectName(QStringLiteral("folderDialog"));
    dialog_->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog_->setFileMode(QFileDialog::Directory);
    dialog_->setOption(QFileDialog::ShowDirsOnly, true);
    dialog_->setLabelText(QFileDialog::Accept, l10n("profiles.addFolders"));
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    for (auto* view : dialog_->findChildren<QAbstractItemView*>()) {
        if (qobject_cast<QListView*>(view) || qobject_cast<QTreeView*>(view))
            view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    connect(dialog_, &QFileDialog::filesSelected, this, [this](const QStringList& paths) {
        // Added after the dialog has closed, as one step.
        QMetaObject::invokeMethod(
            this, [this, paths] { addChosenFolders(paths); }, Qt::QueuedConnection);
    });
    dialog_->open();
}

std::map<QString, QStringList> FolderPickerView::visibleRows() const
{
    std::map<QString, QStringList> out;
    const auto& categories = profiles::folderCategories();
    for (std::size_t c = 0; c < categories.size(); ++c) {
        if (sections_[c]->isHidden()) continue;
        QStringList names;
        for (ToggleRow* row : rows_[c]) names << row->name();
        out[categories[c].key] = names;
    }
    return out;
}

ToggleRow* FolderPickerView::rowFor(const QString& name) const
{
    for (const auto& rows : rows_) {
        for (ToggleRow* row : rows) {
            if (row->name() == name) return row;
        }
    }
    return nullptr;
}

// --- ProcessPickerView ---

ProcessPickerView::ProcessPickerView(ListGetter get, ListSetter set, const Workspace* workspace, QWidget* parent)
    : QDialog(parent), get_(std::move(get)), set_(std::move(set)), workspace_(workspace),
      icons_(new AppIconCache(workspace, this))
{
    setObjectName(QStringLiteral("processPicker"));
    setWindowTitle(l10n("profiles.selectExpectedApps"));
    setMinimumSize(450, 550);

    QWidget* searchHolder = new QWidget;
    auto* holderRow = makeRow(0, QMargins(16, 16, 16, 16));
    searchHolder->setLayout(holderRow);
    auto* searchBox = new ScreenBox(
        [](const DSColors& c, bool) { return frame(c.surfaceSecondary(), std::nullopt, 6); }, searchHolder);
    holderRow->addWidget(searchBox);
    auto* searchRow = makeRow(8, QMargins(8, 8, 8, 8));
    searchBox->setLayout(searchRow);
    searchRow->addWidget(
        new DSSymbol(QStringLiteral("magnifyingglass"), 13, token(&DSColors::textSecondary), searchBox));
    search_ = new QLineEdit(searchBox);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setFrame(false);
    search_->setFont(DSFont::body());
    search_->setPlaceholderText(l10n("profiles.searchApps"));
    search_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: %1; }")
                               .arg(DSAppearance::shared().colors().textPrimary().name()));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) {
        searchText_ = t;
        rebuild();
    });
    searchRow->addWidget(search_, 1);

    QVBoxLayout* column = sheetFrame(this, "profiles.selectExpectedApps", &searchHolder, nullptr);
    QWidget* page = column->parentWidget();
    selectedBox_ = selectedBoxOf(
        "profiles.selectedApps", token(&DSColors::primary), ChipStyle::accent,
        [this](const QString& name) { toggleProcess(name); }, &selectedCount_, &chips_, page);
    column->addWidget(selectedBox_);
    column->addWidget(browseButton(
        QStringLiteral("app.badge.fill"), "profiles.browseApplicationsFolder", [this] { openAppPanel(); }, page));
    auto makeSection = [&](const QString& symbol, ColorRole tint, const char* titleKey, DSText** count,
                           QGridLayout** grid) {
        auto* section = new QWidget(page);
        auto* box = makeColumn(8);
        section->setLayout(box);
        auto* head = makeRow(4);
        head->addWidget(new DSSymbol(symbol, 14, tint, section));
        auto* title = new DSText(l10n(titleKey), DSFont::bodyMedium(), token(&DSColors::textPrimary), section);
        title->setSingleLine();
        head->addWidget(title);
        *count = new DSText(QString(), DSFont::small(), token(&DSColors::textSecondary), section);
        (*count)->setSingleLine();
        head->addWidget(*count);
        head->addStretch(1);
        box->addLayout(head);
        *grid = new QGridLayout;
        (*grid)->setContentsMargins(0, 0, 0, 0);
        (*grid)->setVerticalSpacing(8);
        (*grid)->setColumnStretch(0, 1);
        (*grid)->setColumnStretch(1, 1);
        box->addLayout(*grid);
        column->addWidget(section);
        return section;
    };
    runningSection_ = makeSection(QStringLiteral("play.circle.fill"), token(&DSColors::success),
                                  "profiles.currentlyRunning", &runningCount_, &runningGrid_);
    runningSection_->setObjectName(QStringLiteral("runningSection"));
    installedSection_ = makeSection(QStringLiteral("folder.fill"), token(&DSColors::primary),
                                    "profiles.installedApplications", &installedCount_, &installedGrid_);
    installedSection_->setObjectName(QStringLiteral("installedSection"));
    column->addStretch(1);
    connect(icons_, &AppIconCache::iconReady, this, [this](const QString&) { rebuild(); });
    rebuild();
}

void ProcessPickerView::load()
{
    const Workspace* workspace = workspace_;
    QPointer<ProcessPickerView> guard(this);
    dispatchGlobal(QoS::userInitiated, [guard, workspace] {
        // Running applications first: regular ones with a name, sorted.
        std::vector<profiles::PickerApp> running;
        if (workspace) {
            for (const WorkspaceApplication& app : workspace->runningApplications()) {
                if (app.activationPolicy != WorkspaceActivationPolicy::regular || !app.localizedName) continue;
                running.push_back({*app.localizedName, app.bundleIdentifier, QString()});
            }
        }
        profiles::sortByName(running);
        MainExecutor::post([guard, running = std::move(running)]() mutable {
            if (guard) guard->setRunningApps(std::move(running));
        });
        // Then the menu applications of the data folders.
        QStringList failures;
        std::vector<profiles::PickerApp> installed;
        for (const InstalledDesktopApp& app : installedDesktopApps(applicationFolders(), &failures))
            installed.push_back({app.name, app.id, app.path});
        profiles::sortByName(installed);
        for (const QString& folder : failures) {
            TesmirLogger::shared().error(
                LogCategory::app, QStringLiteral("Failed to load installed apps"), std::nullopt,
                LogMetadata{{QStringLiteral("error"), QStringLiteral("The folder %1 cannot be listed").arg(folder)}});
        }
        MainExecutor::post([guard, installed = std::move(installed)]() mutable {
            if (guard) guard->setInstalledApps(std::move(installed));
        });
    });
}

void ProcessPickerView::setRunningApps(std::vector<profiles::PickerApp> apps)
{
    running_ = std::move(apps);
    rebuild();
}

void ProcessPickerView::setInstalledApps(std::vector<profiles::PickerApp> apps)
{
    installed_ = std::move(apps);
    rebuild();
}

void ProcessPickerView::setSearchText(const QString& t) { search_->setText(t); }

void ProcessPickerView::fillGrid(QGridLayout* grid, std::vector<ToggleRow*>& rows,
                                 const std::vector<profiles::PickerApp>& apps)
{
    clearGrid(grid, rows);
    const QStringList list = get_();
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const QString name = apps[i].name;
        auto* icon = new AppIconView(apps[i].iconId, icons_, 20);
        auto* row = new ToggleRow(
            name, profiles::isProcessSelected(list, name), [this, name] { toggleProcess(name); }, icon, false,
            grid->parentWidget());
        grid->addWidget(row, int(i / 2), int(i % 2));
        rows.push_back(row);
    }
}

void ProcessPickerView::rebuild()
{
    const QStringList list = get_();
    selectedBox_->setVisible(!list.isEmpty());
    selectedCount_->setText(countInParentheses(list.size()));
    chips_->setItems(list);
    const auto running = profiles::visibleRunningApps(running_, list, searchText_);
    const auto installed = profiles::visibleInstalledApps(installed_, running_, list, searchText_);
    runningSection_->setVisible(!running.empty());
    runningCount_->setText(countInParentheses(qsizetype(running.size())));
    fillGrid(runningGrid_, runningRows_, running);
    installedSection_->setVisible(!installed.empty());
    installedCount_->setText(countInParentheses(qsizetype(installed.size())));
    fillGrid(installedGrid_, installedRows_, installed);
}

void ProcessPickerView::toggleProcess(const QString& name)
{
    set_(profiles::toggleProcess(get_(), name));
    rebuild();
}

bool ProcessPickerView::isProcessSelected(const QString& name) const
{
    return profiles::isProcessSelected(get_(), name);
}

void ProcessPickerView::addChosenEntries(const QStringList& paths)
{
    QPointer<ProcessPickerView> guard(this);
    dispatchGlobal(QoS::userInitiated, [guard, paths] {
        QStringList names;
        for (const QString& path : paths) {
            const auto info = readDesktopEntry(path);
            names << (info && info->name && !info->name->isEmpty() ? *info->name : profiles::baseNameOf(path));
        }
        MainExecutor::post([guard, names] {
            if (!guard) return;
            guard->set_(profiles::addChosenApps(guard->get_(), names));
            guard->rebuild();
        });
    });
}

void ProcessPickerView::openAppPanel()
{
    if (dialog_) return;
    dialog_ = new QFileDialog(this, l10n("profiles.selectAppsMessage"), QStringLiteral("/usr/share/applications"),
                              l10n("profiles.picker.applicationsFilter") + QStringLiteral(" (*.desktop)"));
    dialog_->setObjectName(QStringLiteral("appDialog"));
    dialog_->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog_->setFileMode(QFileDialog::ExistingFiles);
    dialog_->setLabelText(QFileDialog::Accept, l10n("profiles.addApps"));
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog_, &QFileDialog::filesSelected, this, [this](const QStringList& paths) { addChosenEntries(paths); });
    dialog_->open();
}

QStringList ProcessPickerView::runningRows() const
{
    QStringList out;
    if (runningSection_->isHidden()) return out;
    for (ToggleRow* row : runningRows_) out << row->name();
    return out;
}

QStringList ProcessPickerView::installedRows() const
{
    QStringList out;
    if (installedSection_->isHidden()) return out;
    for (ToggleRow* row : installedRows_) out << row->name();
    return out;
}

ToggleRow* ProcessPickerView::rowFor(const QString& name) const
{
    for (const auto* rows : {&runningRows_, &installedRows_}) {
        for (ToggleRow* row : *rows) {
            if (row->name() == name) return row;
        }
    }
    return nullptr;
}

}  // namespace tc
