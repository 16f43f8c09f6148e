#include "ui/screens/profiles/profile_widgets.h"

#include "core/l10n.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

namespace {

constexpr int kDividerIndent = 68;

QColor lightTextPrimary() { return DSColors(ColorScheme::light).textPrimary(); }

FrameFn fixedFrame(ColorRole fill, std::optional<ColorRole> border, double radius)
{
    return [=](const DSColors& c, bool) {
        return frame(fill(c), border ? std::optional<QColor>((*border)(c)) : std::nullopt, radius);
    };
}

ColorRole chipFill(ChipStyle style)
{
    switch (style) {
    case ChipStyle::neutral: return token(&DSColors::surfaceSecondary);
    case ChipStyle::accent: return tokenAt(&DSColors::primary, 0.15);
    case ChipStyle::success: return tokenAt(&DSColors::success, 0.15);
    }
    return token(&DSColors::surfaceSecondary);
}

ColorRole chipInk(ChipStyle style)
{
    switch (style) {
    case ChipStyle::neutral: return token(&DSColors::textSecondary);
    case ChipStyle::accent: return token(&DSColors::primary);
    case ChipStyle::success: return token(&DSColors::success);
    }
    return token(&DSColors::textSecondary);
}

}  // namespace

// --- FlowLayout ---

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

FlowLayout::~FlowLayout()
{
    for (QLayoutItem* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

std::vector<QSize> FlowLayout::insetSizes() const
{
    std::vector<QSize> sizes;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        sizes.push_back(item->sizeHint() + QSize(2 * kInset, 2 * kInset));
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const { return profiles::flowPositions(insetSizes(), width).height; }

QSize FlowLayout::minimumSize() const { return {0, 0}; }

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QSize& s : insetSizes()) {
        width += s.width();
        height = std::max(height, s.height());
    }
    return {width, height};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const profiles::FlowPlacement placement = profiles::flowPositions(insetSizes(), rect.width());
    std::size_t i = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QPoint at = rect.topLeft() + placement.positions[i++] + QPoint(kInset, kInset);
        item->setGeometry(QRect(at, item->sizeHint()));
    }
}

// --- ChipFlow ---

ChipFlow::ChipFlow(ChipStyle style, std::function<void(const QString&)> onRemove, QWidget* parent)
    : QWidget(parent), style_(style), onRemove_(std::move(onRemove)), layout_(new FlowLayout(this))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ChipFlow::setItems(const QStringList& items)
{
    items_ = items;
    // Chips are kept by position: the first chips keep their widgets and take the new texts.
    while (chips_.size() < std::size_t(items.size())) {
        const std::size_t index = chips_.size();
        auto* chip = new ScreenBox(fixedFrame(chipFill(style_), std::nullopt, -1), this);
        chip->setObjectName(QStringLiteral("chip"));
        auto* row = makeRow(2, QMargins(8, 2, 8, 2));
        chip->setLayout(row);
        auto* text = new DSText(QString(), DSFont::small(), chipInk(style_), chip);
        text->setSingleLine();
        row->addWidget(text);
        if (onRemove_) {
            auto* remove = new ScreenBox({}, chip);
            remove->setObjectName(QStringLiteral("chipRemove"));
            auto* removeRow = makeRow(0);
            remove->setLayout(removeRow);
            auto* x = new DSSymbol(QStringLiteral("xmark"), 8, chipInk(style_), remove);
            removeRow->addWidget(x);
            remove->setOnClick([this, index] {
                if (index < std::size_t(items_.size())) onRemove_(items_[qsizetype(index)]);
            });
            row->addWidget(remove);
        }
        layout_->addWidget(chip);
        chips_.push_back(chip);
        texts_.push_back(text);
    }
    while (chips_.size() > std::size_t(items.size())) {
        ScreenBox* chip = chips_.back();
        layout_->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
        chips_.pop_back();
        texts_.pop_back();
    }
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        texts_[i]->setText(items[qsizetype(i)]);  // shown as plain text
        chips_[i]->show();
    }
    layout_->invalidate();
    updateGeometry();
}

// --- shared bits ---

ScreenBox* makeCapsuleButton(const QString& symbol, const QString& text, ColorRole color, std::function<void()> action,
                             QWidget* parent)
{
    auto* button = new ScreenBox(
        [color](const DSColors& c, bool) { return frame(withOpacity(color(c), 0.1), std::nullopt, -1); }, parent);
    auto* row = makeRow(4, QMargins(8, 2, 8, 2));
    button->setLayout(row);
    row->addWidget(new DSSymbol(symbol, 11, color, button));
    auto* label = new DSText(text, DSFont::small(), color, button);
    label->setSingleLine();
    row->addWidget(label);
    button->setOnClick(std::move(action));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// --- ProfileRow ---

ProfileRow::ProfileRow(QWidget* parent) : QWidget(parent)
{
    auto* column = makeColumn(0);
    setLayout(column);
    line_ = new ScreenBox(
        [this](const DSColors& c, bool) {
            return frame(main_->isHovered() || (edit_ && edit_->isHovered()) ? c.surfaceSecondary() : c.surface(),
                         std::nullopt, 0);
        },
        this);
    column->addWidget(line_);
    auto* lineRow = makeRow(0);
    line_->setLayout(lineRow);

    main_ = new ScreenBox({}, line_);
    main_->setObjectName(QStringLiteral("profileSelect"));
    main_->setHoverAnimation(0);
    main_->onHoverChanged = [this](bool) { line_->update(); };
    lineRow->addWidget(main_, 1);
    auto* row = makeRow(12, QMargins(16, 12, 16, 12));
    main_->setLayout(row);

    tile_ =
        new ScreenBox([this](const DSColors& c,
                             bool) { return frame(selected_ ? c.primary() : c.surfaceSecondary(), std::nullopt, 6); },
                      main_);
    tile_->setFixedSize(40, 40);
    auto* tileRow = makeRow(0);
    tile_->setLayout(tileRow);
    tileSymbol_ = new DSSymbol(QString(), 18, token(&DSColors::textPrimary), tile_);
    tileRow->addWidget(tileSymbol_, 0, Qt::AlignCenter);
    row->addWidget(tile_);

    auto* texts = makeColumn(2);
    auto* nameLine = makeRow(4);
    name_ = new DSText(QString(), DSFont::bodyMedium(), token(&DSColors::textPrimary), main_);
    name_->setObjectName(QStringLiteral("profileName"));
    name_->setMaxLines(1);
    nameLine->addWidget(name_);
    customBadge_ = new ScreenBox(fixedFrame(tokenAt(&DSColors::primary, 0.15), std::nullopt, -1), main_);
    auto* customRow = makeRow(0, QMargins(4, 2, 4, 2));
    customBadge_->setLayout(customRow);
    customBadge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* customText = new DSText(L10n::string(QStringLiteral("profiles.customizable")),
                                  DSFont::system(9, QFont::Medium), token(&DSColors::primary), customBadge_);
    customText->setSingleLine();
    customRow->addWidget(customText);
    nameLine->addWidget(customBadge_);
    nameLine->addStretch(1);
    texts->addLayout(nameLine);
    description_ = new DSText(QString(), DSFont::small(), token(&DSColors::textSecondary), main_);
    description_->setMaxLines(2);
    texts->addWidget(description_);
    row->addLayout(texts, 1);

    badge_ = new ScreenBox(
        [this](const DSColors& c, bool) {
            const QColor& t = tint_ == profiles::BadgeTint::warning ? c.warning() : c.success();
            return frame(withOpacity(t, 0.15), std::nullopt, -1);
        },
        main_);
    badge_->setObjectName(QStringLiteral("attentionBadge"));
    auto* badgeRow = makeRow(0, QMargins(8, 2, 8, 2));
    badge_->setLayout(badgeRow);
    badgeText_ = new DSText(
        QString(), DSFont::system(10, QFont::Medium),
        [this](const DSColors& c) { return tint_ == profiles::BadgeTint::warning ? c.warning() : c.success(); },
        badge_);
    badgeText_->setSingleLine();
    badgeRow->addWidget(badgeText_);
    badge_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(badge_, 0, Qt::AlignVCenter);

    check_ = new DSSymbol(QStringLiteral("checkmark.circle.fill"), 14, token(&DSColors::success), main_);
    check_->setObjectName(QStringLiteral("profileCheck"));
    row->addWidget(check_);

    edit_ = new ScreenBox(fixedFrame(tokenAt(&DSColors::primary, 0.1), std::nullopt, 4), line_);
    edit_->setObjectName(QStringLiteral("profileEdit"));
    edit_->setFixedSize(32, 32);
    edit_->setHoverAnimation(0);
    edit_->onHoverChanged = [this](bool) { line_->update(); };
    edit_->setToolTip(L10n::string(QStringLiteral("profiles.custom")));
    auto* editRow = makeRow(0);
    edit_->setLayout(editRow);
    editRow->addWidget(new DSSymbol(QStringLiteral("pencil"), 14, token(&DSColors::primary), edit_), 0,
                       Qt::AlignCenter);
    lineRow->addWidget(edit_, 0, Qt::AlignVCenter);
    editSpacer_ = new QWidget(line_);
    editSpacer_->setFixedWidth(16);
    lineRow->addWidget(editSpacer_);

    divider_ = makeDivider(this, kDividerIndent);
    column->addWidget(divider_);
}

QWidget* ProfileRow::checkmark() const { return check_; }

void ProfileRow::fill(const profiles::ProfileRowInput& input, std::function<void()> onSelect,
                      std::function<void()> onEdit)
{
    selected_ = input.isSelected;
    tileSymbol_->setSymbolName(input.profile.icon);
    tileSymbol_->setColorRole(
        selected_ ? ColorRole([](const DSColors& c) { return c.isDark() ? lightTextPrimary() : DSColors::white(); })
                  : token(&DSColors::textPrimary));
    tile_->update();
    name_->setText(input.profile.displayName());
    customBadge_->setVisible(input.profile.isCustom);
    description_->setText(input.profile.displayDescription());
    const auto badge = profiles::attentionBadge(input.attention);
    badge_->setVisible(badge.has_value());
    if (badge) {
        tint_ = badge->tint;
        badgeText_->setText(badge->text);
        badge_->update();
        badgeText_->update();
    }
    check_->setVisible(input.isSelected);
    main_->setOnClick(std::move(onSelect));
    const bool editable = input.editable && onEdit;
    edit_->setVisible(editable);
    editSpacer_->setVisible(editable);
    edit_->setOnClick(editable ? std::move(onEdit) : std::function<void()>{});
    divider_->setVisible(input.showDivider);
}

// --- ThresholdRow ---

ThresholdRow::ThresholdRow(const QString& title, const QString& icon, QWidget* parent) : QWidget(parent)
{
    auto* row = makeRow(6);
    setLayout(row);
    auto* symbol = new DSSymbol(icon, 14, token(&DSColors::textSecondary), this);
    symbol->setFrameWidth(20);
    row->addWidget(symbol);
    auto* titleText = new DSText(title, DSFont::body(), token(&DSColors::textPrimary), this);
    titleText->setMaxLines(1);
    row->addWidget(titleText, 1);
    value_ = new DSText(QString(), DSFont::bodyMedium(), token(&DSColors::textSecondary), this);
    value_->setSingleLine();
    row->addWidget(value_);
}

void ThresholdRow::setValue(const QString& value) { value_->setText(value); }
QString ThresholdRow::value() const { return value_->text(); }

// --- ProfileDetailsView ---

ProfileDetailsView::ProfileDetailsView(QWidget* parent)
    : ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, parent)
{
    setObjectName(QStringLiteral("profileDetails"));
    auto* column = makeColumn(16, QMargins(16, 16, 16, 16));
    setLayout(column);

    auto* header = makeRow(12);
    icon_ = new DSSymbol(QString(), 28, token(&DSColors::textPrimary), this);
    header->addWidget(icon_);
    name_ = new DSText(QString(), DSFont::headline(), token(&DSColors::textPrimary), this);
    name_->setObjectName(QStringLiteral("detailsName"));
    name_->setMaxLines(1);
    header->addWidget(name_, 1);
    column->addLayout(header);
    column->addWidget(makeDivider(this));

    auto* thresholds = makeColumn(8);
    thresholds->addWidget(new DSText(L10n::string(QStringLiteral("profiles.thresholds")), DSFont::bodyMedium(),
                                     token(&DSColors::textSecondary), this));
    cache_ = new ThresholdRow(L10n::string(QStringLiteral("profiles.expectedCacheSize")), QStringLiteral("archivebox"),
                              this);
    apps_ = new ThresholdRow(L10n::string(QStringLiteral("profiles.normalAppCount")), QStringLiteral("square.grid.2x2"),
                             this);
    memory_ = new ThresholdRow(L10n::string(QStringLiteral("profiles.normalMemoryUsage")), QStringLiteral("memorychip"),
                               this);
    thresholds->addWidget(cache_);
    thresholds->addWidget(apps_);
    thresholds->addWidget(memory_);
    column->addLayout(thresholds);
    column->addWidget(makeDivider(this));

    auto makeList = [this](const char* title, const char* desc, ChipStyle style, ChipFlow** chips) {
        auto* section = new QWidget(this);
        auto* box = makeColumn(8);
        section->setLayout(box);
        box->addWidget(new DSText(L10n::string(QString::fromLatin1(title)), DSFont::bodyMedium(),
                                  token(&DSColors::textSecondary), section));
        box->addWidget(new DSText(L10n::string(QString::fromLatin1(desc)), DSFont::small(),
                                  token(&DSColors::textTertiary), section));
        *chips = new ChipFlow(style, {}, section);
        box->addWidget(*chips);
        return section;
    };
    folders_ = makeList("profiles.ignoredFolders", "profiles.ignoredFoldersDesc", ChipStyle::neutral, &folderChips_);
    folders_->setObjectName(QStringLiteral("detailsFolders"));
    column->addWidget(folders_);
    column->addWidget(makeDivider(this));
    processes_ =
        makeList("profiles.expectedProcesses", "profiles.expectedProcessesDesc", ChipStyle::accent, &processChips_);
    processes_->setObjectName(QStringLiteral("detailsProcesses"));
    column->addWidget(processes_);
}

void ProfileDetailsView::setProfile(const UserProfile& profile)
{
    const profiles::DetailsTexts texts = profiles::detailsTexts(profile);
    icon_->setSymbolName(profile.icon);
    name_->setText(profile.displayName());
    cache_->setValue(texts.cacheValue);
    apps_->setValue(texts.appCountValue);
    memory_->setValue(texts.memoryValue);
    folders_->setVisible(texts.showFolders);
    folderChips_->setItems(profile.ignoredFolders);
    processes_->setVisible(texts.showProcesses);
    processChips_->setItems(profile.expectedProcesses);
}

}  // namespace tc
