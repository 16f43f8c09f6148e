#include "ui/screens/profiles/profiles_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "diagnosis/profiles/profile_manager.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"
#include "ui/screens/profiles/profile_editor.h"
#include "ui/screens/profiles/profile_widgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

namespace {

DSText* label(const char* key, QWidget* parent)
{
    return new DSText(l10n(key), DSFont::bodySemibold(), token(&DSColors::textPrimary), parent);
}

}  // namespace

ProfilesView::ProfilesView(ScreenEnvironment env, QWidget* parent)
    : ScreenPage(parent), env_(std::move(env)), analyze_(profiles::diagnosticsAnalyzer())
{
    setObjectName(QStringLiteral("profilesScreen"));
    setWindowTitle(l10n("profiles.title"));
    addSection(makeHeader());
    addSection(makeList());
    addSection(makeCurrent());
    addSection(makeHowItWorks());
    if (env_.profiles) {
        connect(env_.profiles, &ProfileManager::currentProfileChanged, this, &ScreenPage::requestRefresh);
        connect(env_.profiles, &ProfileManager::customProfilesChanged, this, &ScreenPage::requestRefresh);
    }
    if (env_.data) connect(env_.data, &ScreenData::changed, this, &ScreenPage::requestRefresh);
    refreshNow();
}

void ProfilesView::setAnalyzer(profiles::Analyzer analyze)
{
    analyze_ = std::move(analyze);
    refreshNow();
}

QWidget* ProfilesView::makeHeader()
{
    auto* header = new QWidget(content());
    auto* column = makeColumn(4);
    header->setLayout(column);
    column->addWidget(new DSText(l10n("profiles.title"), DSFont::title(), token(&DSColors::textPrimary), header));
    column->addWidget(
        new DSText(l10n("profiles.description"), DSFont::body(), token(&DSColors::textSecondary), header));
    return header;
}

QWidget* ProfilesView::makeList()
{
    auto* section = new QWidget(content());
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(label("profiles.select", section));
    auto* rows = new QWidget;
    auto* rowsLayout = makeColumn(0);
    rows->setLayout(rowsLayout);
    auto* table = new DSTable(rows, std::nullopt, section);
    table->setObjectName(QStringLiteral("profileTable"));
    column->addWidget(table);
    rows_ = std::make_unique<KeyedRows<QString, ProfileRow>>(rowsLayout);
    return section;
}

QWidget* ProfilesView::makeCurrent()
{
    auto* section = new QWidget(content());
    auto* column = makeColumn(12);
    section->setLayout(column);
    auto* header = makeRow(8);
    header->addWidget(label("profiles.currentDetails", section), 1);
    edit_ = makeCapsuleButton(
        QStringLiteral("pencil"), l10n("actions.edit"), token(&DSColors::primary),
        [this] {
            if (env_.profiles) openEditor(env_.profiles->currentProfile().id);
        },
        section);
    edit_->setObjectName(QStringLiteral("editCurrent"));
    delete_ = makeCapsuleButton(
        QStringLiteral("trash"), l10n("common.delete"), token(&DSColors::error), [this] { deleteCurrent(); }, section);
    delete_->setObjectName(QStringLiteral("deleteCurrent"));
    clone_ = makeCapsuleButton(
        QStringLiteral("plus.square.on.square"), l10n("profiles.cloneToCustom"), token(&DSColors::primary),
        [this] { cloneCurrent(); }, section);
    clone_->setObjectName(QStringLiteral("cloneCurrent"));
    header->addWidget(edit_);
    header->addWidget(delete_);
    header->addWidget(clone_);
    column->addLayout(header);
    details_ = new ProfileDetailsView(section);
    column->addWidget(details_);
    return section;
}

QWidget* ProfilesView::makeHowItWorks()
{
    auto* section = new QWidget(content());
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(label("profiles.howItWorks", section));
    auto* card = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, section);
    auto* bullets = makeColumn(8, QMargins(16, 16, 16, 16));
    card->setLayout(bullets);
    for (const char* key :
         {"profiles.bulletAdjust", "profiles.bulletThresholds", "profiles.bulletSwitch", "profiles.customizable"}) {
        auto* row = makeRow(8);
        row->addWidget(new DSText(QStringLiteral("\u2022"), DSFont::small(), token(&DSColors::textSecondary), card), 0,
                       Qt::AlignTop);
        row->addWidget(new DSText(l10n(key), DSFont::small(), token(&DSColors::textSecondary), card), 1);
        bullets->addLayout(row);
    }
    column->addWidget(card);
    return section;
}

void ProfilesView::refresh()
{
    const UserProfile current = env_.profiles ? env_.profiles->currentProfile() : UserProfile::general();
    const std::vector<UserProfile> custom =
        env_.profiles ? env_.profiles->customProfiles() : std::vector<UserProfile>{};
    static const dashboard::SnapshotMap kNone;
    const dashboard::SnapshotMap& snapshots = env_.data ? env_.data->snapshots() : kNone;
    const auto inputs = profiles::profileRows(custom, current.id, snapshots, analyze_);
    rows_->sync(
        inputs, [](const profiles::ProfileRowInput& r) { return r.profile.id; },
        [](const profiles::ProfileRowInput&) { return new ProfileRow; },
        [this](ProfileRow* row, const profiles::ProfileRowInput& r, std::size_t) {
            const UserProfile profile = r.profile;
            row->fill(
                r,
                [this, profile] {
                    if (env_.profiles) env_.profiles->selectProfile(profile);
                },
                r.editable ? std::function<void()>([this, id = profile.id] { openEditor(id); })
                           : std::function<void()>{});
        });
    details_->setProfile(current);
    edit_->setVisible(current.isCustom);
    delete_->setVisible(current.isCustom);
    clone_->setVisible(!current.isCustom);
}

ProfileRow* ProfilesView::row(const QString& id) const { return rows_->widget(id); }
std::size_t ProfilesView::rowCount() const { return rows_->size(); }
CustomProfileEditor* ProfilesView::editor() const { return editor_; }

void ProfilesView::openEditor(const QString& id)
{
    if (!env_.profiles) return;
    if (editor_) editor_->close();
    editor_ = new CustomProfileEditor(id, env_, this);
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    editor_->setWindowModality(Qt::WindowModal);
    editor_->show();
}

void ProfilesView::cloneCurrent()
{
    if (!env_.profiles) return;
    const UserProfile copy = env_.profiles->createCustomProfile(env_.profiles->currentProfile());
    openEditor(copy.id);
}

void ProfilesView::deleteCurrent()
{
    if (!env_.profiles) return;
    env_.profiles->deleteCustomProfile(env_.profiles->currentProfile().id);
}

}  // namespace tc
