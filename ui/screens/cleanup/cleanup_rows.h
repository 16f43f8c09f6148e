#pragma once

// The pieces of the leftovers and duplicate finder screens: the capsule action chip, badges, the filter and
// scan-mode controls, leftover group and item rows, duplicate group cards and file rows, the file icon tile,
// and the numbered step, rule and info rows of the how-it-works cards. They own no data: every fill() takes
// the values to show and the actions to run; only hover is their own.

#include "ui/screens/cleanup/cleanup_model.h"
#include "ui/screens/common/screen_frame.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QScrollArea;

namespace tc {

class DSSpinner;

// A one-line text cut in the middle when it does not fit (paths).
class MiddleElidedText : public DSWidget {
    Q_OBJECT
public:
    MiddleElidedText(const QFont& font, ColorRole color, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    ColorRole color_;
};

// The capsule action button: icon or spinner, title, optional dot. It never disables itself; the screen
// does (setClickEnabled). Used as the leftover and duplicate action chips.
class ActionChip : public ScreenBox {
    Q_OBJECT
public:
    explicit ActionChip(QWidget* parent = nullptr);
    void fill(const QString& title, const QString& icon, bool isBase, bool isLoading, std::optional<ColorRole> badge,
              std::function<void()> onTap);
    QString title() const;
    bool isLoading() const { return loading_; }
    bool hasBadge() const { return badge_; }

private:
    DSSymbol* icon_;
    DSSpinner* spinner_;
    DSText* title_;
    ScreenBox* dot_;
    bool loading_ = false;
    bool badge_ = false;
};
using LeftoverActionChip = ActionChip;
using DuplicateActionChip = ActionChip;

// The scan chip of a screen whose store scans: "Scan" starts a scan, and while one runs the chip reads "Cancel"
// and stops it (the status line shows that a scan runs). A press asks `isScanning` at that moment, so a chip drawn
// before a scan ended still does what it says.
void fillScanChip(ActionChip* chip, bool scanning, std::function<bool()> isScanning, std::function<void()> start,
                  std::function<void()> cancel);

// A small tinted text badge: ReasonBadge (rounded 3) or, with a dot, DuplicateStatusBadge (capsule).
class TextBadge : public ScreenBox {
    Q_OBJECT
public:
    TextBadge(bool withDot, QWidget* parent = nullptr);
    void fill(const QString& text, ColorRole color);
    QString text() const;

private:
    bool withDot_;
    ScreenBox* dot_ = nullptr;
    DSText* text_;
};

// A row of plain segment buttons in a bordered frame (filters, scan mode).
class SegmentRow : public ScreenBox {
    Q_OBJECT
public:
    SegmentRow(const QStringList& labels, double radius, QWidget* parent = nullptr);
    void setSelected(int index);
    int selected() const { return selected_; }
    std::function<void(int)> onSelect;
    ScreenBox* segment(int index) const { return segments_.at(index); }

private:
    std::vector<ScreenBox*> segments_;
    std::vector<DSText*> labels_;
    int selected_ = -1;
};

// One numbered step (AlgorithmStepView / AlgorithmDetailRow).
QWidget* makeStepRow(const QString& number, const QString& title, const QString& description, QWidget* parent);
// One classification rule (ClassificationRuleRow).
QWidget* makeRuleRow(const QString& icon, ColorRole color, const QString& rule, const QString& description,
                     QWidget* parent);
// A symbol with a title and a description (InfoRow).
QWidget* makeInfoRow(const QString& icon, ColorRole color, const QString& title, const QString& description,
                     QWidget* parent);
// A symbol and a caption text, top-aligned (the trash-safety and bullet notes).
QWidget* makeNoteRow(const QString& icon, double iconSize, ColorRole iconColor, int frameWidth, const QString& text,
                     QWidget* parent);

// A card (padding 16) around a content widget whose column (spacing, inner margins) is handed back.
class DSCard;
DSCard* makeCard(QVBoxLayout*& column, int spacing, QWidget* parent, const QMargins& inner = {});
// A plain symbol button.
ScreenBox* makeSymbolButton(const QString& symbol, double size, ColorRole color, QWidget* parent);

// The frame of a settings sheet laid into `dialog`: its background, a header (the title, under it the line that
// secondLine makes on the header, and the close button, which rejects the dialog), a divider, and a scrolling
// content box whose column (spacing 24, margins 24) is handed back for the sheet's sections.
class DSBox;
struct SheetFrame {
    QScrollArea* scroll = nullptr;
    DSBox* content = nullptr;
    QVBoxLayout* column = nullptr;
};
SheetFrame makeSheetFrame(QDialog* dialog, const QString& title,
                          const std::function<DSText*(QWidget* header)>& secondLine);

// ---- Leftovers ----

class ItemDetailRow : public QWidget {
    Q_OBJECT
public:
    explicit ItemDetailRow(QWidget* parent = nullptr);
    void fill(const OrphanLeftover& item, bool isSelected, bool canSelect, const QString& home,
              std::function<void()> onToggle);
    ScreenBox* checkbox() const { return check_; }
    QString shownPath() const { return path_->text(); }
    TextBadge* badge() const { return badge_; }

private:
    DSSymbol* icon_;
    DSText* label_;
    TextBadge* badge_;
    MiddleElidedText* path_;
    DSText* size_;
    ScreenBox* check_;
    DSSymbol* checkSymbol_;
};

struct LeftoverRowActions {
    std::function<void()> toggleExpand;
    std::function<void(const OrphanLeftover&)> toggleSelect;
    std::function<void()> selectAll;
};

class LeftoverGroupRow : public QWidget {
    Q_OBJECT
public:
    explicit LeftoverGroupRow(QWidget* parent = nullptr);
    void fill(const LeftoverGroup& group, bool isExpanded, const cleanup_screens::LeftoverSet& selected,
              const QDateTime& now, const QString& home, LeftoverRowActions actions);
    void setDividerVisible(bool visible);

    ScreenBox* header() const { return header_; }
    ScreenBox* chevron() const { return chevron_; }
    ScreenBox* selectButton() const { return select_; }
    QString selectSymbol() const;
    // An item's row, among those selected with the application or those to act on by hand.
    ItemDetailRow* itemRow(const QString& id) const
    {
        ItemDetailRow* row = items_->widget(id);
        return row ? row : manualItems_->widget(id);
    }
    // True when the item is listed apart, as one to act on by hand.
    bool listsApart(const QString& id) const { return manualItems_->widget(id) != nullptr; }
    bool isExpanded() const { return expanded_; }

private:
    ScreenBox* header_;
    ScreenBox* chevron_;
    DSSymbol* chevronSymbol_;
    DSText* name_;
    TextBadge* recent_;
    DSText* detail_;
    DSText* lastUsed_;
    DSText* size_;
    ScreenBox* select_;
    DSSymbol* selectSymbol_;
    QWidget* list_;
    QWidget* divider_;
    std::unique_ptr<KeyedRows<QString, ItemDetailRow>> items_;
    QWidget* manualBox_;
    std::unique_ptr<KeyedRows<QString, ItemDetailRow>> manualItems_;
    LeftoverRowActions actions_;
    bool expanded_ = false;
};

// ---- Duplicates ----

// A rounded square tile with the file type's symbol (FileIconView).
class FileIconView : public ScreenBox {
    Q_OBJECT
public:
    FileIconView(int size, QWidget* parent = nullptr);
    void setFilename(const QString& filename);
    cleanup_screens::FileIcon icon() const { return icon_; }

private:
    DSSymbol* symbol_;
    cleanup_screens::FileIcon icon_;
};

class DuplicateFileRow : public ScreenBox {
    Q_OBJECT
public:
    explicit DuplicateFileRow(QWidget* parent = nullptr);
    void fill(const DuplicateFile& file, bool isKeepSuggested, bool isSelected, bool isLast, const QString& home,
              std::function<void()> onToggle, std::function<void()> onShowInFinder);
    ScreenBox* checkbox() const { return check_; }
    ScreenBox* revealButton() const { return reveal_; }
    bool showsKeepBadge() const;
    QString note() const { return note_->text(); }

private:
    QWidget* body_;
    TextBadge* keep_;
    ScreenBox* check_;
    DSSymbol* checkSymbol_;
    DSText* folder_;
    DSText* note_;
    MiddleElidedText* path_;
    DSText* size_;
    ScreenBox* reveal_;
    QWidget* divider_;
    bool keepSuggested_ = false;
};

struct DuplicateCardActions {
    std::function<void()> toggleExpand;
    std::function<void(const DuplicateFile&)> toggleFile;
    std::function<void(const DuplicateFile&)> showInFinder;
};

class DuplicateGroupCard : public ScreenBox {
    Q_OBJECT
public:
    explicit DuplicateGroupCard(QWidget* parent = nullptr);
    void fill(const DuplicateGroup& group, const cleanup_screens::DuplicateSet& selected, bool isExpanded,
              const QString& home, const KeepPlaces& keep, DuplicateCardActions actions);
    ScreenBox* header() const { return header_; }
    DuplicateFileRow* fileRow(const QString& id) const { return files_->widget(id); }
    bool isExpanded() const { return expanded_; }

private:
    ScreenBox* header_;
    DSSymbol* chevron_;
    FileIconView* icon_;
    ScreenBox* count_;
    DSText* countText_;
    DSText* name_;
    TextBadge* review_;
    DSText* detail_;
    DSText* savings_;
    QWidget* list_;
    std::unique_ptr<KeyedRows<QString, DuplicateFileRow>> files_;
    DuplicateCardActions actions_;
    bool expanded_ = false;
};

// One selectable scan mode of the duplicate settings sheet.
class ScanModeRow : public ScreenBox {
    Q_OBJECT
public:
    ScanModeRow(DuplicateScanMode mode, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    DuplicateScanMode mode() const { return mode_; }

private:
    DuplicateScanMode mode_;
    bool selected_ = false;
    QWidget* radio_;
};

}  // namespace tc
