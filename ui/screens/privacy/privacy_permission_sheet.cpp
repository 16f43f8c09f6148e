// The privacy screen's permission sheet: the applications that asked for one permission, allowed and denied, with
// a search field and the button that opens the system's settings.

#include "ui/screens/privacy/privacy_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "ui/design/containers.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/privacy/privacy_parts.h"

#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>

namespace tc {

using namespace privacy_parts;

namespace {

class Divider : public DSWidget {
public:
    explicit Divider(QWidget* parent) : DSWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colors().border()); }
};

}  // namespace

PermissionDetailSheet::PermissionDetailSheet(const PrivacyPermission& permission, AppIconCache* icons,
                                             std::function<void(const QString&)> onOpenSettings, DSUrlOpening* opener,
                                             QWidget* parent)
    : QDialog(parent), permission_(permission), icons_(icons)
{
    setObjectName(QStringLiteral("permissionDetailSheet"));
    setFixedSize(460, 580);
    setWindowTitle(permission.name);
    auto* outer = new DSBox(token(&DSColors::background), std::nullopt, 0, this);
    auto* dialogLayout = makeColumn(0);
    setLayout(dialogLayout);
    dialogLayout->addWidget(outer);
    auto* column = makeColumn(0);
    outer->setLayout(column);

    auto* header = makeRow(12, QMargins(12, 12, 12, 12));
    auto* icon = new PermissionIconWidget(40, 18, outer);
    icon->set(permission.icon, permissionStatusTint(permission.status));
    header->addWidget(icon, 0, Qt::AlignVCenter);
    auto* titles = makeColumn(2);
    titles->addWidget(makeText(permission.name, DSFont::subheadline(), token(&DSColors::textPrimary), outer, 1));
    summary_ = named(makeText({}, DSFont::small(), token(&DSColors::textSecondary), outer, 1), "sheetSummary");
    titles->addWidget(summary_);
    header->addLayout(titles, 1);
    auto* close = named(new ScreenBox({}, outer), "sheetClose");
    auto* closeRow = makeRow(0);
    close->setLayout(closeRow);
    closeRow->addWidget(new DSSymbol(QStringLiteral("xmark.circle.fill"), 18, token(&DSColors::textSecondary), close));
    close->setOnClick([this] { reject(); });
    close->setAccessibleName(l10n("privacy.closeSheet"));
    header->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(new Divider(outer));

    searchBar_ = new QWidget(outer);
    auto* searchColumn = makeColumn(0);
    searchBar_->setLayout(searchColumn);
    auto* searchRow = makeRow(8, QMargins(12, 8, 12, 8));
    searchRow->addWidget(
        new DSSymbol(QStringLiteral("magnifyingglass"), 12, token(&DSColors::textSecondary), searchBar_));
    search_ = new QLineEdit(searchBar_);
    search_->setObjectName(QStringLiteral("sheetSearch"));
    search_->setFrame(false);
    search_->setPlaceholderText(l10n("common.search"));
    searchRow->addWidget(search_, 1);
    searchColumn->addLayout(searchRow);
    searchColumn->addWidget(new Divider(searchBar_));
    column->addWidget(searchBar_);
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuildList(); });

    auto* scroll = new QScrollArea(outer);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget(scroll);
    list_->setAutoFillBackground(false);
    listLayout_ = makeColumn(12, QMargins(12, 12, 12, 12));
    list_->setLayout(listLayout_);
    scroll->setWidget(list_);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    column->addWidget(new Divider(outer));

    auto* footer = makeRow(8, QMargins(12, 12, 12, 12));
    footer->addStretch(1);
    const QString id = permission.id;
    auto* open = makeOpenButton(
        l10n("privacy.openSettings"), QStringLiteral("gearshape"), permissionSettingsAddress(id),
        DSButtonVariant::primary, opener,
        [onOpenSettings, id] {
            if (onOpenSettings) onOpenSettings(id);
        },
        outer);
    open->setObjectName(QStringLiteral("sheetOpenSettings"));
    footer->addWidget(open);
    column->addLayout(footer);

    setPermission(permission);
}

void PermissionDetailSheet::setPermission(const PrivacyPermission& permission)
{
    permission_ = permission;
    summary_->setText(summaryText(permission_));
    searchBar_->setVisible(!permission_.allowedApps.empty() || !permission_.deniedApps.empty());
    rebuildList();
}

void PermissionDetailSheet::rebuildList()
{
    // The list is a filtered view of a few dozen rows, made again for each query.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const QString query = search_->text();
    if (permission_.allowedApps.empty() && permission_.deniedApps.empty()) {
        auto* none = makeText(l10n("privacy.noApps"), DSFont::small(), token(&DSColors::textSecondary), list_, 1);
        none->setTextAlignment(Qt::AlignHCenter);
        none->setContentsMargins(0, 24, 0, 0);
        none->setObjectName(QStringLiteral("sheetNoApps"));
        listLayout_->addWidget(none);
    }
    auto section = [&](const std::vector<PermissionGrants::AppEntry>& entries, const char* titleKey, ColorRole color,
                       bool allowed) {
        if (entries.empty()) return;
        auto* head = new QWidget(list_);
        head->setObjectName(QStringLiteral("sheetSection"));
        auto* row = makeRow(4);
        head->setLayout(row);
        auto* title = makeText(l10n(titleKey), DSFont::small(), color, head, 1);
        title->setSingleLine();
        row->addWidget(title);
        auto* count =
            makeText(QString::number(entries.size()), DSFont::small(), token(&DSColors::textSecondary), head, 1);
        count->setSingleLine();
        row->addWidget(count);
        row->addStretch(1);
        head->setAccessibleName(title->text() + QLatin1Char(' ') + count->text());
        listLayout_->addWidget(head);
        for (const auto& e : entries) listLayout_->addWidget(new AppPermissionRow(e, allowed, icons_, list_));
    };
    section(filterEntries(permission_.allowedApps, query), "privacy.granted", token(&DSColors::success), true);
    section(filterEntries(permission_.deniedApps, query), "privacy.denied", token(&DSColors::error), false);
    listLayout_->addStretch(1);
}

QStringList PermissionDetailSheet::shownTexts() const
{
    QStringList texts;
    for (int i = 0; i < listLayout_->count(); ++i) {
        QWidget* w = listLayout_->itemAt(i)->widget();
        if (!w) continue;
        if (w->objectName() == QLatin1String("sheetSection"))
            texts.append(w->accessibleName());
        else if (w->objectName() == QLatin1String("appPermissionRow"))
            texts.append(w->toolTip());
        else if (auto* t = qobject_cast<DSText*>(w))
            texts.append(t->text());
    }
    return texts;
}

}  // namespace tc
