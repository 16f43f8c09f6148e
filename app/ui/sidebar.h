#pragma once

// The sidebar column: five sections of screens with status dots, the menu-bar switch and the footer.

#include "app/shell/sidebar_item.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <QWidget>

#include <vector>

class QListView;
class QToolButton;

namespace tc {

class AppModeManager;
class NavigationCoordinator;

// Section headings (not selectable) and item rows, in sidebar order.
class SidebarModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IsHeaderRole = Qt::UserRole + 1, ItemRole, SymbolRole, StatusRole };

    explicit SidebarModel(QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The row of an item; -1 for items without a row.
    int rowOf(SidebarItem item) const;
    std::optional<SidebarItem> itemAt(int row) const;
    // New reports: every row's status is computed again.
    void setReports(std::vector<DomainReport> reports);
    // The status dot a row shows: yellow and red only.
    std::optional<DomainStatus> dotStatus(SidebarItem item) const;

private:
    struct Row {
        bool header;
        QString headingKey;
        SidebarItem item;
    };
    std::vector<Row> rows_;
    std::vector<DomainReport> reports_;
};

// Paints headings and rows: symbol with status dot, title, selection fill.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class SidebarColumn : public QWidget {
    Q_OBJECT
public:
    // `language` goes into the list's identity; the column is rebuilt when it changes.
    SidebarColumn(NavigationCoordinator& navigation, AppModeManager& appMode, const QString& language,
                  QWidget* parent = nullptr);

    QString identity() const { return identity_; }
    SidebarModel* model() const { return model_; }
    QListView* list() const { return list_; }
    QToolButton* menuBarButton() const { return menuBarButton_; }
    void setReports(std::vector<DomainReport> reports) { model_->setReports(std::move(reports)); }

private:
    void syncSelection();

    NavigationCoordinator& navigation_;
    QString identity_;
    SidebarModel* model_;
    QListView* list_;
    QToolButton* menuBarButton_;
    bool syncing_ = false;
};

}  // namespace tc
