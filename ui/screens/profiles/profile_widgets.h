#pragma once

// The pieces of the profiles screens: the wrapping chip layout (also known as FlowLayoutSimple), a chip list
// kept in place by position, the profile row, the threshold row and the profile details card.

#include "diagnosis/profiles/user_profile.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/profiles/profiles_model.h"

#include <QLayout>

#include <functional>
#include <vector>

namespace tc {

class DSSymbol;
class DSText;

// Places its items one after another from the left and starts a new line when the next one would not fit
// (the used width plus the item's, each with 2 of inset on every side, exceeds the width). Its height is worked
// out in the same pass (height for width), so it never lags one update behind.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    static constexpr int kInset = 2;

private:
    std::vector<QSize> insetSizes() const;
    std::vector<QLayoutItem*> items_;
};
using FlowLayoutSimple = FlowLayout;

enum class ChipStyle { neutral, accent, success };

// Text chips in a FlowLayout, kept by position (a list may hold one text twice); with a remove action each
// chip has an "xmark" button that calls it with the chip's text.
class ChipFlow : public QWidget {
    Q_OBJECT
public:
    ChipFlow(ChipStyle style, std::function<void(const QString&)> onRemove, QWidget* parent = nullptr);
    void setItems(const QStringList& items);
    QStringList items() const { return items_; }
    // The chip widgets in order (tests).
    std::vector<ScreenBox*> chips() const { return chips_; }

private:
    ChipStyle style_;
    std::function<void(const QString&)> onRemove_;
    FlowLayout* layout_;
    QStringList items_;
    std::vector<ScreenBox*> chips_;
    std::vector<DSText*> texts_;
};

// One line of the profile list: icon tile, name (custom badge), description, attention badge, checkmark;
// custom profiles also get an edit button. The line (except the edit button) selects the profile.
class ProfileRow : public QWidget {
    Q_OBJECT
public:
    explicit ProfileRow(QWidget* parent = nullptr);
    void fill(const profiles::ProfileRowInput& input, std::function<void()> onSelect, std::function<void()> onEdit);

    ScreenBox* selectButton() const { return main_; }
    ScreenBox* editButton() const { return edit_; }
    DSText* nameText() const { return name_; }
    DSText* badgeText() const { return badgeText_; }
    ScreenBox* badge() const { return badge_; }
    QWidget* checkmark() const;
    QWidget* customBadge() const { return customBadge_; }
    QWidget* divider() const { return divider_; }

private:
    ScreenBox* line_;
    ScreenBox* main_;
    ScreenBox* tile_;
    DSSymbol* tileSymbol_;
    DSText* name_;
    ScreenBox* customBadge_;
    DSText* description_;
    ScreenBox* badge_;
    DSText* badgeText_;
    DSSymbol* check_;
    ScreenBox* edit_;
    QWidget* editSpacer_;
    QWidget* divider_;
    bool selected_ = false;
    profiles::BadgeTint tint_ = profiles::BadgeTint::success;
};

// An expectation line: symbol, title, value.
class ThresholdRow : public QWidget {
    Q_OBJECT
public:
    ThresholdRow(const QString& title, const QString& icon, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;

private:
    DSText* value_;
};

// The current profile's card: header, three expectations, ignored folders and expected processes as chips;
// always three dividers.
class ProfileDetailsView : public ScreenBox {
    Q_OBJECT
public:
    explicit ProfileDetailsView(QWidget* parent = nullptr);
    void setProfile(const UserProfile& profile);

    ThresholdRow* cacheRow() const { return cache_; }
    ThresholdRow* appsRow() const { return apps_; }
    ThresholdRow* memoryRow() const { return memory_; }
    QWidget* foldersSection() const { return folders_; }
    QWidget* processesSection() const { return processes_; }
    ChipFlow* folderChips() const { return folderChips_; }
    ChipFlow* processChips() const { return processChips_; }

private:
    DSSymbol* icon_;
    DSText* name_;
    ThresholdRow* cache_;
    ThresholdRow* apps_;
    ThresholdRow* memory_;
    QWidget* folders_;
    QWidget* processes_;
    ChipFlow* folderChips_;
    ChipFlow* processChips_;
};

// A capsule button of symbol and text in a colour at 0.1 fill (the screen's header actions).
ScreenBox* makeCapsuleButton(const QString& symbol, const QString& text, ColorRole color, std::function<void()> action,
                             QWidget* parent);

}  // namespace tc
