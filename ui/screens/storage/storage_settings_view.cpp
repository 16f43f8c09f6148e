#include "ui/screens/storage/storage_settings_view.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/screens/storage/storage_settings_parts.h"

#include "core/format.h"
#include "core/l10n.h"
#include "core/logger.h"
#include "core/permissions/permission_platform.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/main_executor.h"
#include "platform/thread_pool.h"
#include "storage/scan_persistence.h"
#include "storage/source_registry.h"
#include "ui/design/containers.h"
#include "ui/design/controls.h"
#include "ui/design/folder_picker.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/height_slide.h"
#include "ui/screens/storage/storage_model.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QUuid>

namespace tc {

namespace {

const QString kAutoScanKey = QStringLiteral("storage.autoScanOnLaunch");

void setButtonEnabled(ScreenBox* box, bool enabled, ColorRole ink)
{
    box->setClickEnabled(enabled);
    box->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (auto* label = box->findChild<DSText*>(QStringLiteral("label")))
        label->setColorRole(enabled ? ink : [ink](const DSColors& c) {
            QColor col = ink(c);
            col.setAlphaF(col.alphaF() * 0.4);
            return col;
        });
}

}  // namespace

QWidget* storageSettingsSectionHeader(const QString& icon, const QString& title, QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = makeRow(8);
    header->setLayout(row);
    row->addWidget(new DSSymbol(icon, 12, token(&DSColors::textSecondary), header));
    auto* text = makeText(title, DSFont::bodySemibold(), token(&DSColors::textPrimary), header, 1);
    text->setSingleLine();
    row->addWidget(text);
    header->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return header;
}

// ---------------------------------------------------------------------------------------------------------------
// The sheet

StorageSettingsView::StorageSettingsView(ScreenEnvironment env, StorageSettingsServices services, QWidget* parent)
    : QDialog(parent), env_(std::move(env)), services_(std::move(services)),
      worker_(std::make_unique<StorageSettingsWorker>())
{
    setObjectName(QStringLiteral("storageSettingsSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(550, 600);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, DSAppearance::shared().colors().background());
    setPalette(pal);
    if (!services_.exists) services_.exists = [](const QString& path) { return QFileInfo::exists(path); };
    if (!services_.picker) {
        ownPicker_ = std::make_unique<DialogFolderPicker>([this] { return static_cast<QWidget*>(this); });
        services_.picker = ownPicker_.get();
    }
    if (env_.defaults) autoScan_ = env_.defaults->boolValue(kAutoScanKey).value_or(true);

    auto* root = makeColumn(0);
    setLayout(root);
    auto* header = new DSBox(token(&DSColors::surface), std::nullopt, 0, this);
    auto* headerRow = makeRow(8, QMargins(16, 16, 16, 16));
    header->setLayout(headerRow);
    auto* titles = makeColumn(4);
    titles->addWidget(
        makeText(l10n("storageSettings.title"), DSFont::subheadline(), token(&DSColors::textPrimary), header, 1));
    titles->addWidget(
        makeText(l10n("storageSettings.subtitle"), DSFont::small(), token(&DSColors::textSecondary), header, 1));
    headerRow->addLayout(titles, 1);
    close_ = new ScreenBox({}, header);
    close_->setObjectName(QStringLiteral("storageSettingsClose"));
    close_->setCursor(Qt::PointingHandCursor);
    close_->setFixedSize(24, 24);
    auto* closeRow = makeRow(0);
    close_->setLayout(closeRow);
    closeRow->addWidget(new DSSymbol(QStringLiteral("xmark"), 12, token(&DSColors::textSecondary), close_), 0,
                        Qt::AlignCenter);
    close_->setOnClick([this] { reject(); });
    headerRow->addWidget(close_);
    root->addWidget(header);
    root->addWidget(storage_settings_parts::divider(this));

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("storageSettingsScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new DSBox(token(&DSColors::background), std::nullopt, 0, scroll_);
    auto* sections = makeColumn(24, QMargins(24, 24, 24, 24));
    content->setLayout(sections);
    sections->addWidget(makeAutoScan());
    sections->addWidget(makeCustomSources());
    sections->addWidget(makeCatalogue());
    sections->addWidget(makeData());
    sections->addStretch(1);
    scroll_->setWidget(content);
    root->addWidget(scroll_, 1);

    if (services_.snapshot)
        connect(services_.snapshot, &CachedSnapshotSource::changed, this, [this] {
            drawData();
            loadData();  // a finished scan also recorded a run
        });
    drawCustomSources();
    drawCatalogue();
    drawData();
    loadData();
    detect();
}

StorageSettingsView::~StorageSettingsView() = default;

QWidget* StorageSettingsView::makeAutoScan()
{
    auto* section = new QWidget(this);
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(storageSettingsSectionHeader(QStringLiteral("arrow.triangle.2.circlepath"),
                                                   l10n("storageSettings.autoScan"), section),
                      0, Qt::AlignLeft);
    auto* body = new QWidget(section);
    auto* row = makeRow(12);
    body->setLayout(row);
    auto* texts = makeColumn(2);
    texts->addWidget(
        makeText(l10n("storageSettings.autoScan"), DSFont::bodyMedium(), token(&DSColors::textPrimary), body));
    texts->addWidget(
        makeText(l10n("storageSettings.autoScanDesc"), DSFont::small(), token(&DSColors::textTertiary), body));
    row->addLayout(texts, 1);
    autoScanSwitch_ = new DSSwitch(
        autoScan_, [this](bool on) { setAutoScanOnLaunch(on); }, body);
    autoScanSwitch_->setObjectName(QStringLiteral("autoScanSwitch"));
    row->addWidget(autoScanSwitch_);
    column->addWidget(storage_settings_parts::cardAround(body, section));
    return section;
}

QWidget* StorageSettingsView::makeCustomSources()
{
    auto* section = new QWidget(this);
    auto* column = makeColumn(12);
    section->setLayout(column);
    auto* titleRow = makeRow(8);
    titleRow->addWidget(storageSettingsSectionHeader(QStringLiteral("folder.badge.plus"),
                                                     l10n("storageSettings.customSources"), section));
    titleRow->addStretch(1);
    addButton_ = new ScreenBox(
        [](const DSColors& c, bool) {
            QColor fill = c.primary();
            fill.setAlphaF(0.1);
            return frame(fill, std::nullopt, -1);
        },
        section);
    addButton_->setObjectName(QStringLiteral("addCustomSource"));
    addButton_->setCursor(Qt::PointingHandCursor);
    auto* addRow = makeRow(4, QMargins(8, 4, 8, 4));
    addButton_->setLayout(addRow);
    addRow->addWidget(new DSSymbol(QStringLiteral("plus"), 11, token(&DSColors::primary), addButton_));
    auto* addText = makeText(l10n("actions.add"), DSFont::small(), token(&DSColors::primary), addButton_, 1);
    addText->setSingleLine();
    addRow->addWidget(addText);
    addButton_->setOnClick([this] { showAddCustomSource(); });
    titleRow->addWidget(addButton_);
    column->addLayout(titleRow);

    auto* body = new QWidget(section);
    auto* bodyColumn = makeColumn(0);
    body->setLayout(bodyColumn);
    customEmpty_ = new QWidget(body);
    auto* empty = makeColumn(8, QMargins(16, 16, 16, 16));
    customEmpty_->setLayout(empty);
    auto* emptyTitle = makeText(l10n("storageSettings.noCustomSources"), DSFont::bodyMedium(),
                                token(&DSColors::textSecondary), customEmpty_);
    emptyTitle->setTextAlignment(Qt::AlignHCenter);
    empty->addWidget(emptyTitle);
    auto* emptyDesc = makeText(l10n("storageSettings.noCustomSourcesDesc"), DSFont::small(),
                               token(&DSColors::textTertiary), customEmpty_);
    emptyDesc->setTextAlignment(Qt::AlignHCenter);
    empty->addWidget(emptyDesc);
    bodyColumn->addWidget(customEmpty_);
    customList_ = new QWidget(body);
    auto* list = makeColumn(0);
    customList_->setLayout(list);
    customRows_ = std::make_unique<KeyedRows<QString, CustomSourceRowView>>(list);
    bodyColumn->addWidget(customList_);
    column->addWidget(storage_settings_parts::cardAround(body, section));
    return section;
}

QWidget* StorageSettingsView::makeCatalogue()
{
    auto* section = new QWidget(this);
    auto* column = makeColumn(12);
    section->setLayout(column);
    auto* header = makeRow(6);
    header->addWidget(storageSettingsSectionHeader(QStringLiteral("square.grid.2x2"),
                                                   l10n("storageSettings.workflowCatalog"), section));
    header->addStretch(1);
    detectedOf_ = makeText(QString(), DSFont::small(), token(&DSColors::textTertiary), section, 1);
    detectedOf_->setSingleLine();
    header->addWidget(detectedOf_);
    bullet_ = makeText(QStringLiteral("•"), DSFont::small(), token(&DSColors::textTertiary), section, 1);
    bullet_->setSingleLine();
    header->addWidget(bullet_);
    resetOverrides_ = storage_settings_parts::makeTextButton(
        l10n("actions.resetOverrides"), token(&DSColors::error), [this] { resetAllOverrides(); }, section,
        QStringLiteral("resetOverrides"));
    header->addWidget(resetOverrides_);
    column->addLayout(header);
    column->addWidget(
        makeText(l10n("storageSettings.workflowDesc"), DSFont::small(), token(&DSColors::textTertiary), section));
    auto* groups = new QWidget(section);
    auto* groupsColumn = makeColumn(12);
    groups->setLayout(groupsColumn);
    groupViews_ = std::make_unique<KeyedRows<int, DomainGroupView>>(groupsColumn);
    column->addWidget(groups);
    return section;
}

QWidget* StorageSettingsView::makeData()
{
    auto* section = new QWidget(this);
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(
        storageSettingsSectionHeader(QStringLiteral("externaldrive"), l10n("storageSettings.dataManagement"), section),
        0, Qt::AlignLeft);
    auto* body = new QWidget(section);
    auto* rows = makeColumn(12);
    body->setLayout(rows);
    const auto dataRow = [&](const char* title, DSText** status, const char* button, std::function<void()> action,
                             const QString& name) {
        auto* row = makeRow(8);
        auto* texts = makeColumn(2);
        texts->addWidget(makeText(l10n(title), DSFont::bodyMedium(), token(&DSColors::textPrimary), body, 1));
        *status = makeText(QString(), DSFont::small(), token(&DSColors::textTertiary), body, 1);
        texts->addWidget(*status);
        row->addLayout(texts, 1);
        ScreenBox* b = storage_settings_parts::makeTextButton(l10n(button), token(&DSColors::error), std::move(action),
                                                              body, name);
        row->addWidget(b);
        rows->addLayout(row);
        return b;
    };
    clearHistory_ = dataRow(
        "storageSettings.scanHistory", &historyStatus_, "actions.clear", [this] { clearScanHistory(); },
        QStringLiteral("clearHistory"));
    rows->addWidget(storage_settings_parts::divider(body));
    clearSnapshot_ = dataRow(
        "storageSettings.cachedSnapshot", &snapshotStatus_, "actions.clear", [this] { clearCachedSnapshot(); },
        QStringLiteral("clearSnapshot"));
    rows->addWidget(storage_settings_parts::divider(body));
    DSText* resetStatus = nullptr;
    resetAll_ = dataRow(
        "actions.resetAll", &resetStatus, "actions.reset", [this] { resetAll(); }, QStringLiteral("resetAll"));
    resetStatus->setText(storage::resetRow().status);
    column->addWidget(storage_settings_parts::cardAround(body, section));
    return section;
}

// ---- Loading ----

void StorageSettingsView::loadData() { writeThenLoad({}, false); }

void StorageSettingsView::writeThenLoad(std::function<void()> write, bool overridesChanged, std::function<void()> after)
{
    ++pendingWork_;
    StorageSettingsServices services = services_;
    worker_->run<Loaded>(
        this,
        [write = std::move(write), services] {
            if (write) write();
            Loaded loaded;
            if (services.registry) {
                loaded.customSources = services.registry->loadCustomSources();
                loaded.overrides = services.registry->loadOverrides();
            }
            if (services.persistence) loaded.historyCount = qint64(services.persistence->loadHistory().size());
            return loaded;
        },
        [this, overridesChanged, after = std::move(after)](Loaded loaded) {
            --pendingWork_;
            applyLoaded(std::move(loaded), overridesChanged);
            if (after) after();
        });
}

void StorageSettingsView::applyLoaded(Loaded loaded, bool overridesChanged)
{
    customSources_ = std::move(loaded.customSources);
    const bool overridesDiffer = overrides_ != loaded.overrides;
    overrides_ = std::move(loaded.overrides);
    historyCount_ = loaded.historyCount;
    drawCustomSources();
    drawCatalogue();
    drawData();
    if (overridesChanged || overridesDiffer) detect();
    emit reloaded();
    emit drawn();
}

void StorageSettingsView::detect()
{
    const int generation = ++detectionGeneration_;
    detectionPending_ = true;
    QPointer<StorageSettingsView> guard(this);
    const ToolEnvironment tools = services_.tools ? *services_.tools : ToolEnvironment::forHome(services_.home);
    const storage::PathExists exists = services_.exists;
    const storage::Overrides overrides = overrides_;
    dispatchGlobal(QoS::userInitiated, [guard, generation, tools, exists, overrides] {
        const auto& catalogue = DeveloperWorkflow::catalogue();
        auto groups =
            std::make_shared<std::vector<storage::DomainGroup>>(storage::workflowsByDomain(catalogue, tools, exists));
        auto infos = std::make_shared<std::map<QString, storage::SourcePathInfo>>(
            storage::sourcePathInfos(catalogue, overrides, tools, exists));
        MainExecutor::post([guard, generation, groups, infos] {
            if (!guard || generation != guard->detectionGeneration_) return;
            guard->detectionPending_ = false;
            guard->groups_ = std::move(*groups);
            guard->pathInfos_ = std::move(*infos);
            guard->drawCatalogue();
            emit guard->drawn();
        });
    });
}

// ---- Drawing ----

void StorageSettingsView::drawCustomSources()
{
    customEmpty_->setVisible(customSources_.empty());
    customList_->setVisible(!customSources_.empty());
    const QString lastId = customSources_.empty() ? QString() : customSources_.back().id;
    customRows_->sync(
        customSources_, [](const CustomSource& s) { return s.id; },
        [this](const CustomSource& s) {
            auto* row = new CustomSourceRowView(s, services_.home, customList_);
            row->setObjectName(QStringLiteral("customSource.") + s.id);
            const QString id = s.id;
            row->onToggle = [this, id](bool on) {
                for (const CustomSource& c : customSources_)
                    if (c.id == id) return toggleCustomSource(c, on);
            };
            row->onDelete = [this, id] {
                for (const CustomSource& c : customSources_)
                    if (c.id == id) return deleteCustomSource(c);
            };
            return row;
        },
        [&](CustomSourceRowView* row, const CustomSource& s, std::size_t) { row->fill(s, s.id != lastId); });
}

void StorageSettingsView::drawCatalogue()
{
    detectedOf_->setText(
        L10n::format(QStringLiteral("storageSettings.detectedOf"), {L10n::arg(storage::detectedWorkflowCount(groups_)),
                                                                    L10n::arg(storage::totalWorkflowCount(groups_))}));
    bullet_->setVisible(!overrides_.empty());
    resetOverrides_->setVisible(!overrides_.empty());
    groupViews_->sync(
        groups_, [](const storage::DomainGroup& g) { return int(g.domain); },
        [this](const storage::DomainGroup& g) {
            auto* view = new DomainGroupView(this);
            view->setObjectName(QStringLiteral("domainGroup.") + rawValue(g.domain));
            return view;
        },
        [this](DomainGroupView* view, const storage::DomainGroup& g, std::size_t) {
            view->title()->setText(localizedName(g.domain));
            view->counts()->setText(QStringLiteral("(%1/%2)").arg(g.detectedCount()).arg(g.workflows.size()));
            const std::size_t count = g.workflows.size();
            std::size_t index = 0;
            view->rows().sync(
                g.workflows, [](const storage::WorkflowWithStatus& w) { return w.workflow.id; },
                [this, view](const storage::WorkflowWithStatus& w) {
                    auto* row = new WorkflowOverrideRowView(w, services_.home, view);
                    row->setObjectName(QStringLiteral("workflow.") + w.workflow.id);
                    const QString id = w.workflow.id;
                    row->onToggle = [this, id] { toggleExpansion(id); };
                    row->onChange = [this](const WorkflowSourceDefinition& s) { chooseLocation(s); };
                    row->onReset = [this](const QString& sourceId) { resetSourceOverride(sourceId); };
                    return row;
                },
                [&](WorkflowOverrideRowView* row, const storage::WorkflowWithStatus& w, std::size_t i) {
                    index = i;
                    row->fill(w, overrides_, pathInfos_, expanded_.count(w.workflow.id) > 0, i + 1 < count,
                              animateExpansion_);
                });
            (void)index;
        });
}

void StorageSettingsView::drawData()
{
    const storage::DataRow history = storage::historyRow(historyCount_);
    historyStatus_->setText(history.status);
    setButtonEnabled(clearHistory_, history.buttonEnabled, token(&DSColors::error));
    std::optional<QString> age;
    if (services_.snapshot)
        if (const auto snapshot = services_.snapshot->lastSnapshot())
            age = snapshot->ageDescription(env_.clock ? env_.clock->now() : QDateTime::currentDateTimeUtc());
    const storage::DataRow snapshot = storage::snapshotRow(age);
    snapshotStatus_->setText(snapshot.status);
    setButtonEnabled(clearSnapshot_, snapshot.buttonEnabled, token(&DSColors::error));
}

WorkflowOverrideRowView* StorageSettingsView::workflowRow(const QString& workflowId) const
{
    for (const storage::DomainGroup& g : groups_)
        if (DomainGroupView* view = groupViews_->widget(int(g.domain)))
            if (WorkflowOverrideRowView* row = view->rows().widget(workflowId)) return row;
    return nullptr;
}

// ---- Actions ----

void StorageSettingsView::setAutoScanOnLaunch(bool on)
{
    autoScan_ = on;
    if (autoScanSwitch_ && autoScanSwitch_->isOn() != on) autoScanSwitch_->setOn(on);
    if (env_.writes && env_.defaults) {
        UserDefaults* defaults = env_.defaults;
        env_.writes->write([defaults, on] { defaults->setBool(kAutoScanKey, on); });
    }
}

void StorageSettingsView::toggleCustomSource(const CustomSource& source, bool enabled)
{
    CustomSource copy = source;
    copy.isEnabled = enabled;
    SourceRegistry* registry = services_.registry;
    writeThenLoad(
        [registry, copy] {
            if (registry) registry->updateCustomSource(copy);
        },
        false);
}

void StorageSettingsView::deleteCustomSource(const CustomSource& source)
{
    SourceRegistry* registry = services_.registry;
    writeThenLoad(
        [registry, id = source.id] {
            if (registry) registry->removeCustomSource(id);
        },
        false);
}

void StorageSettingsView::addCustomSource(const CustomSource& source)
{
    SourceRegistry* registry = services_.registry;
    writeThenLoad(
        [registry, source] {
            if (registry) registry->addCustomSource(source);
        },
        false);
}

void StorageSettingsView::showAddCustomSource()
{
    if (addSheet_) return;
    SourceRegistry* registry = services_.registry;
    auto* sheet = new AddCustomSourceSheet(
        services_.home, services_.picker,
        [this, registry](std::function<void(QStringList)> answer) {
            ++pendingWork_;
            worker_->run<QStringList>(
                this, [registry] { return registry ? registry->groupNames() : QStringList(); },
                [this, answer](QStringList names) {
                    --pendingWork_;
                    answer(std::move(names));
                });
        },
        this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->onAdd = [this](const CustomSource& s) { addCustomSource(s); };
    addSheet_ = sheet;
    sheet->open();
}

void StorageSettingsView::resetAllOverrides()
{
    SourceRegistry* registry = services_.registry;
    writeThenLoad(
        [registry] {
            if (registry) registry->clearOverrides();
        },
        true);
}

void StorageSettingsView::setSourceOverride(const QString& sourceId, const QString& path)
{
    SourceRegistry* registry = services_.registry;
    writeThenLoad(
        [registry, sourceId, path] {
            if (registry) registry->setOverride(sourceId, path);
        },
        true);
}

void StorageSettingsView::resetSourceOverride(const QString& sourceId)
{
    SourceRegistry* registry = services_.registry;
    writeThenLoad(
        [registry, sourceId] {
            if (registry) registry->removeOverride(sourceId);
        },
        true);
}

void StorageSettingsView::chooseLocation(const WorkflowSourceDefinition& source)
{
    FolderPicker::Request request;
    request.message = storage::selectLocationMessage(source.name);
    request.prompt = l10n("actions.select");
    auto it = pathInfos_.find(source.id);
    if (it != pathInfos_.end() && it->second.pathExists) request.startFolder = it->second.currentPath;
    QPointer<StorageSettingsView> guard(this);
    services_.picker->pickFolder(request, [guard, id = source.id](std::optional<QString> folder) {
        if (guard && folder) guard->setSourceOverride(id, *folder);
    });
}

void StorageSettingsView::toggleExpansion(const QString& workflowId)
{
    if (!expanded_.erase(workflowId)) expanded_.insert(workflowId);
    animateExpansion_ = true;  // the toggled list slides open or closed over 0.2 s
    drawCatalogue();
    animateExpansion_ = false;
}

void StorageSettingsView::clearScanHistory()
{
    ScanPersistence* persistence = services_.persistence;
    TesmirLogger* logger = services_.logger;
    writeThenLoad(
        [persistence, logger] {
            if (persistence) persistence->clearHistory();
            if (logger)
                logger->info(LogCategory::userAction, QStringLiteral("Cleared scan history"),
                             LogMetadata{{QStringLiteral("target"), QStringLiteral("storage")}});
        },
        false);
}

void StorageSettingsView::clearCachedSnapshot()
{
    if (services_.snapshot) services_.snapshot->clearCachedSnapshot({});
}

void StorageSettingsView::resetAll()
{
    SourceRegistry* registry = services_.registry;
    ScanPersistence* persistence = services_.persistence;
    TesmirLogger* logger = services_.logger;
    ++pendingWork_;
    QPointer<StorageSettingsView> guard(this);
    // Overrides, custom sources, history (and its log entry) in this order on the worker; then the store's
    // snapshot clear (its own log entry) on the main thread; then the reload.
    worker_->run<bool>(
        this,
        [registry, persistence, logger] {
            if (registry) {
                registry->clearOverrides();
                registry->clearCustomSources();
            }
            if (persistence) persistence->clearHistory();
            if (logger)
                logger->info(LogCategory::userAction, QStringLiteral("Cleared scan history"),
                             LogMetadata{{QStringLiteral("target"), QStringLiteral("storage")}});
            return true;
        },
        [this, guard](bool) {
            const auto reload = [guard] {
                if (!guard) return;
                --guard->pendingWork_;
                guard->writeThenLoad({}, true);
            };
            if (services_.snapshot)
                services_.snapshot->clearCachedSnapshot(reload);
            else
                reload();
        });
}

}  // namespace tc
