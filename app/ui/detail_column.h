#pragma once

// The detail column: the screen of the current selection, recreated only when the column's identity
// changes, with the current-profile chip in its toolbar.

#include "app/shell/detail_mapping.h"

#include <QWidget>

#include <functional>

class QToolButton;
class QVBoxLayout;

namespace tc {

class NavigationCoordinator;

// The current profile as the chip shows it.
struct ShellProfile {
    QString id = QStringLiteral("general");
    QString icon = QStringLiteral("person.crop.circle");
    QString displayName;
};

// Makes the real screen for a selection, or returns nullptr to leave the placeholder.
using DetailScreenFactory =
    std::function<QWidget*(DetailScreen screen, std::optional<SidebarItem> selection, QWidget* parent)>;

class DetailColumn : public QWidget {
    Q_OBJECT
public:
    DetailColumn(NavigationCoordinator& navigation, const QString& language, QWidget* parent = nullptr,
                 DetailScreenFactory factory = {});

    // Rebuilds the screen when the identity for the current selection differs from the living one.
    void refresh();
    void setProfile(const ShellProfile& profile);

    QString identity() const { return identity_; }
    DetailScreen screen() const { return screen_; }
    QWidget* currentScreen() const { return current_; }
    // The chip, or nullptr while the profile is "general".
    QToolButton* profileChip() const { return chip_; }

private:
    void rebuildToolbar();

    NavigationCoordinator& navigation_;
    DetailScreenFactory factory_;
    QString language_;
    QString identity_;
    DetailScreen screen_ = DetailScreen::dashboard;
    ShellProfile profile_;
    QWidget* toolbar_ = nullptr;
    QToolButton* chip_ = nullptr;
    QWidget* current_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

}  // namespace tc
