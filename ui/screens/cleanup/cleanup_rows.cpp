#include "ui/screens/cleanup/cleanup_rows.h"
#include "ui/design/painting.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/format.h"
#include "core/l10n.h"
#include "platform/path_text.h"
#include "ui/design/style/tokens.h"

#include "ui/design/containers.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScrollArea>

namespace tc {

using namespace cleanup_screens;

namespace {

// A plain icon button (no bezel).
ScreenBox* makeIconButton(DSSymbol* symbol, QWidget* parent, int width = 0)
{
    auto* box = new ScreenBox({}, parent);
    box->setHoverAnimation(-1);
    auto* row = makeRow(0);
    box->setLayout(row);
    symbol->setParent(box);
    if (width > 0) symbol->setFrameWidth(width);
    row->addWidget(symbol, 0, Qt::AlignCenter);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

}  // namespace

DSCard* makeCard(QVBoxLayout*& column, int spacing, QWidget* parent, const QMargins& inner)
{
    auto* content = new QWidget;
    column = makeColumn(spacing, inner);
    content->setLayout(column);
    return new DSCard(content, 16, parent);
}

ScreenBox* makeSymbolButton(const QString& symbol, double size, ColorRole color, QWidget* parent)
{
    auto* box = new ScreenBox({}, parent);
    box->setHoverAnimation(-1);
    auto* l = makeRow(0);
    box->setLayout(l);
    l->addWidget(new DSSymbol(symbol, size, std::move(color), box));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

SheetFrame makeSheetFrame(QDialog* dialog, const QString& title,
                          const std::function<DSText*(QWidget* header)>& secondLine)
{
    auto* background = new DSBox(token(&DSColors::background), std::nullopt, 0, dialog);
    auto* outer = makeColumn(0);
    dialog->setLayout(outer);
    outer->addWidget(background);
    auto* stack = makeColumn(0);
    background->setLayout(stack);

    auto* header = new QWidget(background);
    auto* hrow = makeRow(8, QMargins(16, 16, 16, 16));
    header->setLayout(hrow);
    auto* texts = makeColumn(4);
    texts->addWidget(makeText(title, DSFont::headline(), token(&DSColors::textPrimary), header));
    texts->addWidget(secondLine(header));
    hrow->addLayout(texts, 1);
    auto* close = makeSymbolButton(QStringLiteral("xmark.circle.fill"), 20, token(&DSColors::textSecondary), header);
    close->setObjectName(QStringLiteral("sheetClose"));
    close->setOnClick([dialog] { dialog->reject(); });
    hrow->addWidget(close, 0, Qt::AlignVCenter);
    stack->addWidget(header);
    stack->addWidget(makeDivider(background));

    SheetFrame frame;
    frame.scroll = new QScrollArea(background);
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    frame.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame.content = new DSBox(token(&DSColors::background), std::nullopt, 0, nullptr);
    frame.column = makeColumn(24, QMargins(24, 24, 24, 24));
    frame.content->setLayout(frame.column);
    frame.scroll->setWidget(frame.content);
    stack->addWidget(frame.scroll, 1);
    return frame;
}

// ---- MiddleElidedText ----

MiddleElidedText::MiddleElidedText(const QFont& font, ColorRole color, QWidget* parent)
    : DSWidget(parent), font_(font), color_(std::move(color))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void MiddleElidedText::setText(const QString& text)
{
    if (text == text_) return;
    text_ = text;
    setToolTip(text);
    updateGeometry();
    update();
}

QSize MiddleElidedText::sizeHint() const
{
    const QFontMetricsF fm(font_);
    return QSize(int(std::ceil(fm.horizontalAdvance(text_))), int(std::ceil(fm.height())));
}

QSize MiddleElidedText::minimumSizeHint() const { return QSize(20, sizeHint().height()); }

void MiddleElidedText::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font_);
    p.setPen(color_(colors()));
    const QFontMetrics fm(font_);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text_, Qt::ElideMiddle, width()));
}

// ---- ActionChip ----

ActionChip::ActionChip(QWidget* parent) : ScreenBox({}, parent)
{
    setObjectName(QStringLiteral("actionChip"));
    setHoverAnimation(150);
    auto* row = makeRow(4, QMargins(8, 4, 8, 4));
    setLayout(row);
    icon_ = new DSSymbol({}, 11, token(&DSColors::textSecondary), this);
    spinner_ = new DSSpinner(11, 0.5, token(&DSColors::textSecondary), this);
    title_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
    title_->setSingleLine();
    dot_ = makeDot(6, token(&DSColors::warning), this);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    row->addWidget(title_, 0, Qt::AlignVCenter);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ActionChip::fill(const QString& title, const QString& icon, bool isBase, bool isLoading,
                      std::optional<ColorRole> badge, std::function<void()> onTap)
{
    setFrame([isBase](const DSColors& c, bool hovered) {
        return isBase ? frame(withOpacity(c.surfaceSecondary(), hovered ? 1.0 : 0.7), std::nullopt, -1)
                      : frame(withOpacity(c.primary(), hovered ? 0.15 : 0.1), std::nullopt, -1);
    });
    const ColorRole fg = isBase ? token(&DSColors::textSecondary) : token(&DSColors::primary);
    loading_ = isLoading;
    icon_->setSymbolName(icon);
    icon_->setColorRole(fg);
    icon_->setVisible(!isLoading);
    spinner_->setVisible(isLoading);
    title_->setText(title);
    title_->setColorRole(fg);
    badge_ = badge.has_value();
    if (badge) {
        const ColorRole fill = *badge;
        dot_->setFrame([fill](const DSColors& c, bool) { return frame(fill(c), std::nullopt, -1); });
    }
    dot_->setVisible(badge_);
    setOnClick(std::move(onTap));
}

QString ActionChip::title() const { return title_->text(); }

void fillScanChip(ActionChip* chip, bool scanning, std::function<bool()> isScanning, std::function<void()> start,
                  std::function<void()> cancel)
{
    chip->fill(L10n::string(scanning ? QStringLiteral("actions.cancel") : QStringLiteral("actions.scan")),
               scanning ? QStringLiteral("xmark") : QStringLiteral("arrow.clockwise"), true, false, std::nullopt,
               [isScanning = std::move(isScanning), start = std::move(start), cancel = std::move(cancel)] {
                   if (isScanning())
                       cancel();
                   else
                       start();
               });
    chip->setClickEnabled(true);
}

// ---- TextBadge ----

TextBadge::TextBadge(bool withDot, QWidget* parent) : ScreenBox({}, parent), withDot_(withDot)
{
    setHoverAnimation(-1);
    auto* row = makeRow(3, withDot ? QMargins(6, 2, 6, 2) : QMargins(5, 2, 5, 2));
    setLayout(row);
    if (withDot) {
        dot_ = makeDot(6, token(&DSColors::success), this);
        row->addWidget(dot_, 0, Qt::AlignVCenter);
    }
    text_ = makeText({}, DSFont::system(withDot ? 10 : 9, QFont::Medium), token(&DSColors::textSecondary), this, 1);
    text_->setSingleLine();
    row->addWidget(text_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextBadge::fill(const QString& text, ColorRole color)
{
    const bool capsule = withDot_;
    setFrame([color, capsule](const DSColors& c, bool) {
        return frame(withOpacity(color(c), 0.12), std::nullopt, capsule ? -1 : 3);
    });
    if (dot_) dot_->setFrame([color](const DSColors& c, bool) { return frame(color(c), std::nullopt, -1); });
    text_->setText(text);
    text_->setColorRole(color);
}

QString TextBadge::text() const { return text_->text(); }

// ---- SegmentRow ----

SegmentRow::SegmentRow(const QStringList& labels, double radius, QWidget* parent)
    : ScreenBox([radius](const DSColors& c, bool) { return frame(c.surface(), c.border(), radius); }, parent)
{
    setHoverAnimation(-1);
    auto* row = makeRow(0, QMargins(1, 1, 1, 1));
    setLayout(row);
    for (int i = 0; i < labels.size(); ++i) {
        auto* seg = new ScreenBox({}, this);
        seg->setObjectName(QStringLiteral("segment%1").arg(i));
        seg->setHoverAnimation(-1);
        auto* l = makeRow(0, QMargins(8, 4, 8, 4));
        seg->setLayout(l);
        auto* text = makeText(labels.at(i), DSFont::small(), token(&DSColors::textTertiary), seg, 1);
        text->setSingleLine();
        l->addWidget(text);
        seg->setOnClick([this, i] {
            if (onSelect) onSelect(i);
        });
        row->addWidget(seg);
        segments_.push_back(seg);
        labels_.push_back(text);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentRow::setSelected(int index)
{
    if (index == selected_) return;
    selected_ = index;
    for (int i = 0; i < int(segments_.size()); ++i) {
        const bool on = i == index;
        segments_[i]->setFrame([on](const DSColors& c, bool) {
            return frame(on ? c.surfaceSecondary() : QColor(Qt::transparent), std::nullopt, 0);
        });
        labels_[i]->setColorRole(on ? token(&DSColors::textPrimary) : token(&DSColors::textTertiary));
    }
}

// ---- How-it-works rows ----

QWidget* makeStepRow(const QString& number, const QString& title, const QString& description, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = makeRow(8);
    w->setLayout(row);
    auto* circle = makeDot(18, token(&DSColors::surfaceSecondary), w);
    auto* cl = makeRow(0);
    circle->setLayout(cl);
    QFont numberFont = DSFont::system(11, QFont::DemiBold);
    numberFont.setFamily(DSFont::monoFamily());
    auto* n = makeText(number, numberFont, token(&DSColors::textSecondary), circle, 1);
    n->setSingleLine();
    n->setTextAlignment(Qt::AlignCenter);
    cl->addWidget(n, 0, Qt::AlignCenter);
    row->addWidget(circle, 0, Qt::AlignTop);
    auto* col = makeColumn(2);
    col->addWidget(makeText(title, DSFont::bodyMedium(), token(&DSColors::textPrimary), w));
    col->addWidget(makeText(description, DSFont::caption(), token(&DSColors::textSecondary), w));
    row->addLayout(col, 1);
    return w;
}

QWidget* makeRuleRow(const QString& icon, ColorRole color, const QString& rule, const QString& description,
                     QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = makeRow(8);
    w->setLayout(row);
    auto* symbol = new DSSymbol(icon, 10, std::move(color), w);
    symbol->setFrameWidth(14);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* col = makeColumn(1);
    col->addWidget(makeText(rule, DSFont::monoCaption(), token(&DSColors::textPrimary), w));
    col->addWidget(makeText(description, DSFont::small(), token(&DSColors::textSecondary), w));
    row->addLayout(col, 1);
    return w;
}

QWidget* makeInfoRow(const QString& icon, ColorRole color, const QString& title, const QString& description,
                     QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = makeRow(10);
    w->setLayout(row);
    auto* symbol = new DSSymbol(icon, 14, std::move(color), w);
    symbol->setFrameWidth(20);
    row->addWidget(symbol, 0, Qt::AlignTop);
    auto* col = makeColumn(2);
    col->addWidget(makeText(title, DSFont::bodyMedium(), token(&DSColors::textPrimary), w));
    col->addWidget(makeText(description, DSFont::caption(), token(&DSColors::textSecondary), w));
    row->addLayout(col, 1);
    return w;
}

QWidget* makeNoteRow(const QString& icon, double iconSize, ColorRole iconColor, int frameWidth, const QString& text,
                     QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = makeRow(8);
    w->setLayout(row);
    auto* symbol = new DSSymbol(icon, iconSize, std::move(iconColor), w);
    symbol->setFrameWidth(frameWidth);
    row->addWidget(symbol, 0, Qt::AlignTop);
    row->addWidget(makeText(text, DSFont::caption(), token(&DSColors::textSecondary), w), 1);
    return w;
}

// ---- ItemDetailRow ----

ItemDetailRow::ItemDetailRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("itemDetailRow"));
    auto* row = makeRow(12, QMargins(12, 8, 12, 8));
    setLayout(row);
    icon_ = new DSSymbol({}, 12, token(&DSColors::textSecondary), this);
    icon_->setFrameWidth(20);
    row->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* col = makeColumn(1);
    auto* line = makeRow(4);
    label_ = makeText({}, DSFont::caption(), token(&DSColors::textPrimary), this, 1);
    label_->setSingleLine();
    badge_ = new TextBadge(false, this);
    line->addWidget(label_, 0, Qt::AlignVCenter);
    line->addWidget(badge_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    col->addLayout(line);
    path_ = new MiddleElidedText(DSFont::small(), token(&DSColors::textSecondary), this);
    col->addWidget(path_);
    row->addLayout(col, 1);
    size_ = makeText({}, DSFont::monoCaption(), token(&DSColors::textSecondary), this, 1);
    size_->setSingleLine();
    row->addWidget(size_, 0, Qt::AlignVCenter);
    checkSymbol_ = new DSSymbol(QStringLiteral("square"), 14, token(&DSColors::textSecondary));
    check_ = makeIconButton(checkSymbol_, this);
    check_->setObjectName(QStringLiteral("itemCheckbox"));
    row->addWidget(check_, 0, Qt::AlignVCenter);
}

void ItemDetailRow::fill(const OrphanLeftover& item, bool isSelected, bool canSelect, const QString& home,
                         std::function<void()> onToggle)
{
    const LocationInfo info = locationInfo(item.locationType);
    icon_->setSymbolName(info.symbol);
    label_->setText(info.label);
    badge_->fill(info.badge, fixedColor(info.badgeColor));
    badge_->setToolTip(info.tooltip);
    path_->setText(displayPath(item.path, home));
    size_->setText(fmt::byteCount(item.sizeBytes));
    checkSymbol_->setSymbolName(isSelected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"));
    checkSymbol_->setColorRole(isSelected ? token(&DSColors::primary) : token(&DSColors::textSecondary));
    check_->setVisible(canSelect);
    check_->setOnClick(std::move(onToggle));
}

// ---- LeftoverGroupRow ----

LeftoverGroupRow::LeftoverGroupRow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("leftoverGroupRow"));
    auto* column = makeColumn(0);
    setLayout(column);

    header_ = new ScreenBox({}, this);
    header_->setObjectName(QStringLiteral("leftoverGroupHeader"));
    header_->setHoverAnimation(-1);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    header_->setLayout(row);
    chevronSymbol_ = new DSSymbol(QStringLiteral("chevron.right"), 11, token(&DSColors::textSecondary));
    chevron_ = makeIconButton(chevronSymbol_, header_, 16);
    chevron_->setObjectName(QStringLiteral("leftoverChevron"));
    row->addWidget(chevron_, 0, Qt::AlignVCenter);

    auto* tile = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.textSecondary(), 0.15), std::nullopt, 8); }, header_);
    tile->setHoverAnimation(-1);
    tile->setFixedSize(32, 32);
    auto* tl = makeRow(0);
    tile->setLayout(tl);
    tl->addWidget(new DSSymbol(QStringLiteral("app"), 16, token(&DSColors::textSecondary), tile), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto* texts = makeColumn(2);
    auto* nameLine = makeRow(8);
    name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), header_, 1);
    recent_ = new TextBadge(false, header_);
    nameLine->addWidget(name_, 0, Qt::AlignVCenter);
    nameLine->addWidget(recent_, 0, Qt::AlignVCenter);
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    detail_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), header_, 1);
    texts->addWidget(detail_);
    lastUsed_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), header_, 1);
    texts->addWidget(lastUsed_);
    row->addLayout(texts, 1);

    size_ = makeText({}, DSFont::mono(), token(&DSColors::textPrimary), header_, 1);
    size_->setSingleLine();
    row->addWidget(size_, 0, Qt::AlignVCenter);
    selectSymbol_ = new DSSymbol(QStringLiteral("circle"), 18, token(&DSColors::textSecondary));
    select_ = makeIconButton(selectSymbol_, header_);
    select_->setObjectName(QStringLiteral("leftoverSelectAll"));
    row->addWidget(select_, 0, Qt::AlignVCenter);
    column->addWidget(header_);

    list_ = new DSBox(tokenAt(&DSColors::background, 0.5), std::nullopt, 0, this);
    auto* listColumn = makeColumn(0, QMargins(48, 0, 0, 0));
    list_->setLayout(listColumn);
    items_ = std::make_unique<KeyedRows<QString, ItemDetailRow>>(listColumn);
    // The user's own settings: listed apart, below a caption, never part of what is safe to remove.
    manualBox_ = new QWidget(list_);
    manualBox_->setObjectName(QStringLiteral("leftoverManualItems"));
    auto* manualColumn = makeColumn(0);
    manualBox_->setLayout(manualColumn);
    auto* caption = makeText(l10n("leftovers.actByHand"), DSFont::caption(), token(&DSColors::error), manualBox_);
    caption->setObjectName(QStringLiteral("leftoverManualCaption"));
    caption->setContentsMargins(visualMargins(QGuiApplication::layoutDirection(), QMargins(0, 8, 16, 4)));
    manualColumn->addWidget(caption);
    auto* manualRows = makeColumn(0);
    manualColumn->addLayout(manualRows);
    manualItems_ = std::make_unique<KeyedRows<QString, ItemDetailRow>>(manualRows);
    listColumn->addWidget(manualBox_);
    column->addWidget(list_);
    divider_ = makeDivider(this);
    column->addWidget(divider_);

    header_->setOnClick([this] {
        if (actions_.toggleExpand) actions_.toggleExpand();
    });
    chevron_->setOnClick([this] {
        if (actions_.toggleExpand) actions_.toggleExpand();
    });
    select_->setOnClick([this] {
        if (actions_.selectAll) actions_.selectAll();
    });
}

void LeftoverGroupRow::fill(const LeftoverGroup& group, bool isExpanded, const LeftoverSet& selected,
                            const QDateTime& now, const QString& home, LeftoverRowActions actions)
{
    actions_ = std::move(actions);
    expanded_ = isExpanded;
    chevronSymbol_->setSymbolName(isExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    name_->setText(leftoverGroupName(group));
    const bool recent = group.classification.kind == OrphanClassification::Kind::confirmedOrphan && group.isRecent(now);
    if (recent) recent_->fill(l10n("leftovers.recent"), token(&DSColors::warning));
    recent_->setVisible(recent);
    detail_->setText(group.bundleId + QStringLiteral(" • ") +
                     L10n::format(QStringLiteral("leftovers.locationsCount"), {L10n::arg(qint64(group.items.size()))}));
    const std::optional<QDateTime> last = group.lastModified();
    if (last)
        lastUsed_->setText(L10n::format(QStringLiteral("leftovers.lastUsed"), {L10n::arg(relativeAge(*last, now))}));
    lastUsed_->setVisible(last.has_value());
    size_->setText(group.formattedSize());
    std::vector<OrphanLeftover> withApp, byHand;
    for (const OrphanLeftover& item : group.items)
        (needsManualReview(item.locationType) ? byHand : withApp).push_back(item);
    // The application's select button covers what can go with it; the items to act on by hand are not among them.
    const SelectionState state = selectionState(withApp, selected);
    selectSymbol_->setSymbolName(selectionSymbol(state));
    selectSymbol_->setColorRole(state == SelectionState::none ? token(&DSColors::textSecondary)
                                                              : token(&DSColors::primary));

    list_->setVisible(isExpanded);
    if (isExpanded) {
        const auto fillRow = [this, &selected, &home](ItemDetailRow* row, const OrphanLeftover& item, std::size_t) {
            row->fill(item, selected.count(item) != 0, true, home, [this, item] {
                if (actions_.toggleSelect) actions_.toggleSelect(item);
            });
        };
        items_->sync(
            withApp, [](const OrphanLeftover& l) { return l.id; },
            [this](const OrphanLeftover&) { return new ItemDetailRow(list_); }, fillRow);
        manualItems_->sync(
            byHand, [](const OrphanLeftover& l) { return l.id; },
            [this](const OrphanLeftover&) { return new ItemDetailRow(manualBox_); }, fillRow);
        manualBox_->setVisible(!byHand.empty());
    }
}

void LeftoverGroupRow::setDividerVisible(bool visible) { divider_->setVisible(visible); }

QString LeftoverGroupRow::selectSymbol() const { return selectSymbol_->symbolName(); }

// ---- FileIconView ----

FileIconView::FileIconView(int size, QWidget* parent) : ScreenBox({}, parent)
{
    setObjectName(QStringLiteral("fileIcon"));
    setHoverAnimation(-1);
    setFixedSize(size, size);
    auto* l = makeRow(0);
    setLayout(l);
    symbol_ = new DSSymbol(QStringLiteral("doc.fill"), 0.55 * size, fixedColor(palette::gray), this);
    l->addWidget(symbol_, 0, Qt::AlignCenter);
    setFilename({});
}

void FileIconView::setFilename(const QString& filename)
{
    icon_ = fileIconFor(filename);
    const QColor color = icon_.color;
    setFrame([color](const DSColors&, bool) { return frame(withOpacity(color, 0.12), std::nullopt, 6); });
    symbol_->setSymbolName(icon_.symbol);
    symbol_->setColorRole(fixedColor(color));
}

// ---- DuplicateFileRow ----

DuplicateFileRow::DuplicateFileRow(QWidget* parent) : ScreenBox({}, parent)
{
    setObjectName(QStringLiteral("duplicateFileRow"));
    setHoverAnimation(-1);
    auto* column = makeColumn(0);
    setLayout(column);
    body_ = new QWidget(this);
    auto* row = makeRow(12, QMargins(12, 8, 12, 8));
    body_->setLayout(row);

    auto* selection = new QWidget(body_);
    selection->setFixedWidth(50);
    auto* sl = makeRow(0);
    selection->setLayout(sl);
    keep_ = new TextBadge(true, selection);
    keep_->fill(l10n("duplicates.keep"), token(&DSColors::success));
    checkSymbol_ = new DSSymbol(QStringLiteral("square"), 16, token(&DSColors::textSecondary));
    check_ = makeIconButton(checkSymbol_, selection);
    check_->setObjectName(QStringLiteral("duplicateCheckbox"));
    sl->addWidget(keep_, 0, Qt::AlignCenter);
    sl->addWidget(check_, 0, Qt::AlignCenter);
    row->addWidget(selection, 0, Qt::AlignVCenter);

    auto* texts = makeColumn(2);
    auto* line = makeRow(4);
    folder_ = makeText({}, DSFont::caption(), token(&DSColors::textPrimary), body_, 1);
    folder_->setSingleLine();
    note_ = makeText({}, DSFont::small(), token(&DSColors::warning), body_, 1);
    line->addWidget(folder_, 0, Qt::AlignVCenter);
    line->addWidget(note_, 0, Qt::AlignVCenter);
    line->addStretch(1);
    texts->addLayout(line);
    path_ = new MiddleElidedText(DSFont::small(), token(&DSColors::textSecondary), body_);
    texts->addWidget(path_);
    row->addLayout(texts, 1);
    size_ = makeText({}, DSFont::monoCaption(), token(&DSColors::textSecondary), body_, 1);
    size_->setSingleLine();
    row->addWidget(size_, 0, Qt::AlignVCenter);
    reveal_ = makeIconButton(new DSSymbol(QStringLiteral("folder"), 12, token(&DSColors::textSecondary)), body_);
    reveal_->setObjectName(QStringLiteral("duplicateReveal"));
    row->addWidget(reveal_, 0, Qt::AlignVCenter);
    column->addWidget(body_);
    divider_ = makeDivider(this, 48);
    column->addWidget(divider_);
}

void DuplicateFileRow::fill(const DuplicateFile& file, bool isKeepSuggested, bool isSelected, bool isLast,
                            const QString& home, std::function<void()> onToggle, std::function<void()> onShowInFinder)
{
    keepSuggested_ = isKeepSuggested;
    setFrame([isKeepSuggested](const DSColors& c, bool) -> std::optional<FrameSpec> {
        if (!isKeepSuggested) return std::nullopt;
        return frame(withOpacity(c.success(), 0.05), std::nullopt, 0);
    });
    keep_->setVisible(isKeepSuggested);
    check_->setVisible(!isKeepSuggested);
    const bool regular = file.fileType == DuplicateFileType::regular;
    checkSymbol_->setSymbolName(isSelected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"));
    checkSymbol_->setColorRole(isSelected ? token(&DSColors::error) : token(&DSColors::textSecondary));
    check_->setClickEnabled(regular);
    check_->setEnabled(regular);
    check_->setOnClick(regular ? std::move(onToggle) : std::function<void()>{});
    folder_->setText(shownPath(folderName(file.path)));
    const std::optional<QString> note = fileTypeNote(file.fileType);
    note_->setText(note ? QStringLiteral("• ") + *note : QString());
    note_->setVisible(note.has_value());
    path_->setText(displayPath(file.path, home));
    size_->setText(fmt::byteCount(file.sizeBytes));
    reveal_->setOnClick(std::move(onShowInFinder));
    divider_->setVisible(!isLast);
}

bool DuplicateFileRow::showsKeepBadge() const { return keepSuggested_; }

// ---- DuplicateGroupCard ----

DuplicateGroupCard::DuplicateGroupCard(QWidget* parent)
    : ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, parent)
{
    setObjectName(QStringLiteral("duplicateGroupCard"));
    setHoverAnimation(-1);
    auto* column = makeColumn(0);
    setLayout(column);
    header_ = new ScreenBox({}, this);
    header_->setObjectName(QStringLiteral("duplicateGroupHeader"));
    header_->setHoverAnimation(-1);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    header_->setLayout(row);
    chevron_ = new DSSymbol(QStringLiteral("chevron.right"), 11, token(&DSColors::textSecondary));
    auto* chevronButton = makeIconButton(chevron_, header_, 16);
    chevronButton->setObjectName(QStringLiteral("duplicateChevron"));
    chevronButton->setOnClick([this] {
        if (actions_.toggleExpand) actions_.toggleExpand();
    });
    row->addWidget(chevronButton, 0, Qt::AlignVCenter);

    // The tile with the count capsule on its bottom-right corner, shifted 4 right and 4 down.
    auto* iconHolder = new QWidget(header_);
    iconHolder->setFixedSize(40, 36);
    icon_ = new FileIconView(32, iconHolder);
    icon_->move(0, 0);
    count_ = new ScreenBox([](const DSColors& c, bool) { return frame(c.warning(), std::nullopt, -1); }, iconHolder);
    count_->setObjectName(QStringLiteral("duplicateCount"));
    count_->setHoverAnimation(-1);
    auto* cl = makeRow(0, QMargins(4, 1, 4, 1));
    count_->setLayout(cl);
    countText_ = makeText({}, DSFont::system(9, QFont::Bold), fixedColor(Qt::white), count_, 1);
    countText_->setSingleLine();
    cl->addWidget(countText_);
    row->addWidget(iconHolder, 0, Qt::AlignVCenter);

    auto* texts = makeColumn(2);
    auto* nameLine = makeRow(8);
    name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), header_, 1);
    review_ = new TextBadge(true, header_);
    review_->fill(l10n("duplicates.review"), token(&DSColors::warning));
    nameLine->addWidget(name_, 0, Qt::AlignVCenter);
    nameLine->addWidget(review_, 0, Qt::AlignVCenter);
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    detail_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), header_, 1);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);
    savings_ = makeText({}, DSFont::mono(), token(&DSColors::success), header_, 1);
    savings_->setSingleLine();
    row->addWidget(savings_, 0, Qt::AlignVCenter);
    header_->setOnClick([this] {
        if (actions_.toggleExpand) actions_.toggleExpand();
    });
    column->addWidget(header_);

    list_ = new DSBox(tokenAt(&DSColors::background, 0.5), std::nullopt, 0, this);
    auto* listColumn = makeColumn(0, QMargins(48, 0, 0, 0));
    list_->setLayout(listColumn);
    files_ = std::make_unique<KeyedRows<QString, DuplicateFileRow>>(listColumn);
    column->addWidget(list_);
}

void DuplicateGroupCard::fill(const DuplicateGroup& group, const DuplicateSet& selected, bool isExpanded,
                              const QString& home, const KeepPlaces& keepPlaces, DuplicateCardActions actions)
{
    actions_ = std::move(actions);
    expanded_ = isExpanded;
    chevron_->setSymbolName(isExpanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    icon_->setFilename(group.files.empty() ? QString() : group.files.front().name);
    const qint64 count = qint64(group.files.size());
    countText_->setText(L10n::format(QStringLiteral("%lld"), {L10n::arg(count)}));
    count_->adjustSize();
    count_->move(36 - count_->width() + 4, 36 - count_->height());
    count_->raise();
    name_->setText(groupTitle(group));
    review_->setVisible(group.containsNonRegularFiles());
    const QString savings = fmt::byteCount(group.potentialSavings());
    detail_->setText(
        L10n::format(QStringLiteral("duplicates.copiesCanBeFreed"), {L10n::arg(count), L10n::arg(savings)}));
    savings_->setText(savings);

    list_->setVisible(isExpanded);
    if (isExpanded) {
        const std::optional<DuplicateFile> keep = group.suggestedKeep(keepPlaces);
        const QString lastId = group.files.empty() ? QString() : group.files.back().id;
        files_->sync(
            group.files, [](const DuplicateFile& f) { return f.id; },
            [this](const DuplicateFile&) { return new DuplicateFileRow(list_); },
            [&](DuplicateFileRow* row, const DuplicateFile& file, std::size_t) {
                row->fill(
                    file, keep && keep->id == file.id, selected.count(file) != 0, file.id == lastId, home,
                    [this, file] {
                        if (actions_.toggleFile) actions_.toggleFile(file);
                    },
                    [this, file] {
                        if (actions_.showInFinder) actions_.showInFinder(file);
                    });
            });
    }
}

// ---- ScanModeRow ----

namespace {

// The radio indicator: a 2 px ring drawn inside the circle, filled and dotted when selected.
class RadioIndicator : public DSWidget {
public:
    explicit RadioIndicator(QWidget* parent) : DSWidget(parent) { setFixedSize(18, 18); }
    void setSelected(bool selected)
    {
        selected_ = selected;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const DSColors c = colors();
        const QRectF outer(0, 0, 18, 18);
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(c.primary());
            p.drawEllipse(outer);
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(selected_ ? c.primary() : c.textSecondary(), 2));
        p.drawEllipse(outer.adjusted(1, 1, -1, -1));
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(5, 5, 8, 8));
        }
    }

private:
    bool selected_ = false;
};

}  // namespace

ScanModeRow::ScanModeRow(DuplicateScanMode mode, QWidget* parent) : ScreenBox({}, parent), mode_(mode)
{
    setObjectName(mode == DuplicateScanMode::quick ? QStringLiteral("scanModeQuick") : QStringLiteral("scanModeFull"));
    setHoverAnimation(0);
    auto* row = makeRow(12, QMargins(12, 12, 12, 12));
    setLayout(row);
    radio_ = new RadioIndicator(this);
    row->addWidget(radio_, 0, Qt::AlignVCenter);
    auto* texts = makeColumn(2);
    texts->addWidget(makeText(scanModeTitle(mode), DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1));
    texts->addWidget(makeText(scanModeDescription(mode), DSFont::small(), token(&DSColors::textSecondary), this, 1));
    row->addLayout(texts, 1);
    if (mode == DuplicateScanMode::quick) {
        auto* badge = new ScreenBox(
            [](const DSColors& c, bool) { return frame(withOpacity(c.success(), 0.1), std::nullopt, -1); }, this);
        badge->setHoverAnimation(-1);
        auto* bl = makeRow(0, QMargins(8, 4, 8, 4));
        badge->setLayout(bl);
        auto* t = makeText(l10n("duplicateSettings.recommended"), DSFont::small(), token(&DSColors::success), badge, 1);
        t->setSingleLine();
        bl->addWidget(t);
        row->addWidget(badge, 0, Qt::AlignVCenter);
    }
    setSelected(false);
}

void ScanModeRow::setSelected(bool selected)
{
    selected_ = selected;
    static_cast<RadioIndicator*>(radio_)->setSelected(selected);
    setFrame([selected](const DSColors& c, bool hovered) {
        FrameSpec f = frame(hovered ? c.surfaceSecondary() : c.surface(), selected ? c.primary() : c.border(), 6);
        f.borderWidth = selected ? 2 : 1;
        return f;
    });
}

}  // namespace tc
