#pragma once

// The growth screen's rows and cards, and the small pieces they are drawn with. Only the growth screen's own
// sources include this.

#include "ui/screens/storage/storage_growth_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/format.h"
#include "core/l10n.h"
#include "ui/design/controls.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/home_path.h"
#include "ui/screens/storage/storage_breakdown_model.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tc::growth {

ColorRole tokenNamed(const QString& name);

// The standard colour names of the growth categories.
QColor categoryColor(const QString& name, const DSColors& c);

QPushButton* glyphButton(const QString& glyph, const QString& tip, const QString& name, QWidget* parent);

// A thin line.
class Line : public DSWidget {
public:
    Line(bool vertical, QWidget* parent) : DSWidget(parent)
    {
        if (vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colors().border()); }
};

// The share bar: a capsule track and the fill from the leading edge.
class ShareBar : public DSWidget {
public:
    explicit ShareBar(QWidget* parent) : DSWidget(parent) { setFixedHeight(4); }
    void set(double fraction, QString colorName)
    {
        fraction_ = fraction;
        color_ = std::move(colorName);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 2, 2);
        p.setClipPath(clip);
        const DSColors c = colors();
        p.fillRect(rect(), c.surfaceSecondary());
        p.fillRect(QRectF(0, 0, width() * fraction_, height()), categoryColor(color_, c));
    }

private:
    double fraction_ = 0;
    QString color_;
};

}  // namespace tc::growth

namespace tc {

// ---- rows and cards ----

namespace growth {

class GrowthSourceRow : public QWidget {
public:
    explicit GrowthSourceRow(QWidget* parent) : QWidget(parent)
    {
        auto* outer = makeColumn(0);
        setLayout(outer);
        auto* row = makeRow(12, QMargins(12, 12, 12, 12));
        outer->addLayout(row);
        divider_ = new Line(false, this);
        outer->addWidget(divider_);
        icon_ = new DSSymbol(QStringLiteral("folder"), 20, token(&DSColors::primary), this);
        icon_->setFrameWidth(32);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        auto* texts = makeColumn(2);
        name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1);
        path_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this, 1);
        texts->addWidget(name_);
        texts->addWidget(path_);
        row->addLayout(texts, 1);
        auto* figures = makeColumn(2);
        auto* growthRow = makeRow(4);
        arrow_ = new DSSymbol(QStringLiteral("arrow.up"), 10, token(&DSColors::warning), this);
        growth_ = makeText({}, DSFont::mono(), token(&DSColors::warning), this);
        growth_->setSingleLine();
        growthRow->addStretch(1);
        growthRow->addWidget(arrow_, 0, Qt::AlignVCenter);
        growthRow->addWidget(growth_, 0, Qt::AlignVCenter);
        size_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this);
        size_->setSingleLine();
        size_->setTextAlignment(Qt::AlignRight);
        figures->addLayout(growthRow);
        figures->addWidget(size_, 0, Qt::AlignRight);
        row->addLayout(figures);
    }
    void fill(const LocalGrowthSource& s, bool divider)
    {
        icon_->setSymbolName(s.icon);
        name_->setText(s.name);
        path_->setText(s.path);
        const SourceGrowth g = sourceGrowth(s.growth);
        arrow_->setVisible(!g.symbol.isEmpty());
        if (!g.symbol.isEmpty()) arrow_->setSymbolName(g.symbol);
        const ColorRole ink = s.growth ? token(&DSColors::warning) : token(&DSColors::textSecondary);
        arrow_->setColorRole(ink);
        growth_->setColorRole(ink);
        growth_->setText(g.text);
        size_->setText(fmt::byteCount(toInt64Clamped(s.currentSize)));
        divider_->setVisible(divider);
    }

private:
    QWidget* divider_;
    DSSymbol* icon_;
    DSText* name_;
    DSText* path_;
    DSSymbol* arrow_;
    DSText* growth_;
    DSText* size_;
};

class CategoryFileRow : public ScreenBox {
public:
    CategoryFileRow(std::function<void(const StorageCategoryFile&)> onReveal,
                    std::function<void(const StorageCategoryFile&)> onTrash, QWidget* parent)
        : ScreenBox({}, parent)
    {
        setHoverAnimation(0);
        setFrame([](const DSColors& c, bool hovered) {
            return frame(hovered ? withOpacity(c.surfaceSecondary(), 0.4) : QColor(Qt::transparent), std::nullopt, 4);
        });
        auto* row = makeRow(8, QMargins(8, 3, 8, 3));
        setLayout(row);
        icon_ = new DSSymbol(QStringLiteral("doc.fill"), 11, token(&DSColors::textSecondary), this);
        icon_->setFrameWidth(14);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        auto* texts = makeColumn(0);
        name_ = makeText({}, DSFont::caption(), token(&DSColors::textPrimary), this, 1);
        path_ = makeText({}, DSFont::system(10), token(&DSColors::textTertiary), this, 1);
        texts->addWidget(name_);
        texts->addWidget(path_);
        row->addLayout(texts, 1);
        QFont mono = DSFont::monoSmall();
        size_ = makeText({}, mono, token(&DSColors::textSecondary), this);
        size_->setSingleLine();
        row->addWidget(size_, 0, Qt::AlignVCenter);
        reveal_ = glyphButton(QStringLiteral("🔍"), l10n("common.revealInFinder"), QStringLiteral("reveal"), this);
        trash_ = glyphButton(QStringLiteral("🗑"), l10n("common.moveToTrash"), QStringLiteral("trash"), this);
        row->addWidget(reveal_, 0, Qt::AlignVCenter);
        row->addWidget(trash_, 0, Qt::AlignVCenter);
        QObject::connect(reveal_, &QPushButton::clicked, this, [this, onReveal] { onReveal(file_); });
        QObject::connect(trash_, &QPushButton::clicked, this, [this, onTrash] { onTrash(file_); });
        onHoverChanged = [this](bool hovered) { setButtonsOpacity(hovered); };
        setButtonsOpacity(false);
    }
    void fill(const StorageCategoryFile& file, const QString& home)
    {
        file_ = file;
        icon_->setSymbolName(file.isDirectory ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"));
        icon_->setColorRole(file.isDirectory ? fixedColor(QColor(0x1E, 0x88, 0xE5, 204))
                                             : token(&DSColors::textSecondary));
        name_->setText(fileName(file.path));
        path_->setText(displayPath(file.path, home));
        size_->setText(fmt::byteCount(file.sizeBytes));
        // The same files as the breakdown's lists: the Trash and the settings folders are never offered.
        trash_->setVisible(mayOfferForTrash(file.path, breakdown::lowercasedHome(home)));
    }
    const StorageCategoryFile& file() const { return file_; }

private:
    void setButtonsOpacity(bool hovered)
    {
        for (QPushButton* b : {reveal_, trash_}) {
            QPalette pal = b->palette();
            QColor text = pal.color(QPalette::ButtonText);
            text.setAlphaF(hovered ? 1.0 : 0.4);
            pal.setColor(QPalette::ButtonText, text);
            b->setPalette(pal);
        }
    }

    StorageCategoryFile file_;
    DSSymbol* icon_;
    DSText* name_;
    DSText* path_;
    DSText* size_;
    QPushButton* reveal_;
    QPushButton* trash_;
};

class ExpandableCategoryRow : public QWidget {
public:
    ExpandableCategoryRow(std::function<void(const QString&)> onTap,
                          std::function<void(const StorageCategoryFile&, const QString&)> onTrash,
                          std::function<void(const QString&)> onReveal, QString home, QWidget* parent)
        : QWidget(parent), onTrash_(std::move(onTrash)), onReveal_(std::move(onReveal)), home_(std::move(home))
    {
        auto* outer = makeColumn(0);
        setLayout(outer);
        header_ = new ScreenBox({}, this);
        header_->setHoverAnimation(-1);
        header_->setObjectName(QStringLiteral("categoryHeader"));
        header_->setOnClick([this, onTap] { onTap(id_); });
        auto* headerColumn = makeColumn(4, QMargins(12, 12, 12, 12));
        header_->setLayout(headerColumn);
        auto* row = makeRow(8);
        icon_ = new DSSymbol(QStringLiteral("doc"), 14, token(&DSColors::textSecondary), header_);
        icon_->setFrameWidth(20);
        name_ = makeText({}, DSFont::body(), token(&DSColors::textPrimary), header_, 1);
        size_ = makeText({}, DSFont::mono(), token(&DSColors::textPrimary), header_);
        size_->setSingleLine();
        share_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), header_);
        share_->setFixedWidth(40);
        share_->setTextAlignment(Qt::AlignRight);
        chevron_ = new DSSymbol(QStringLiteral("chevron.down"), 10, token(&DSColors::textSecondary), header_);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        row->addWidget(name_, 1, Qt::AlignVCenter);
        row->addWidget(size_, 0, Qt::AlignVCenter);
        row->addWidget(share_, 0, Qt::AlignVCenter);
        row->addWidget(chevron_, 0, Qt::AlignVCenter);
        headerColumn->addLayout(row);
        bar_ = new ShareBar(header_);
        headerColumn->addWidget(bar_);
        outer->addWidget(header_);

        expanded_ = new QWidget(this);
        auto* expandedColumn = makeColumn(0);
        expanded_->setLayout(expandedColumn);
        expandedColumn->addWidget(new Line(false, expanded_));
        loading_ = makeText(l10n("common.scanning"), DSFont::small(), token(&DSColors::textSecondary), expanded_);
        loading_->setTextAlignment(Qt::AlignHCenter);
        loading_->setContentsMargins(12, 12, 12, 12);
        noItems_ =
            makeText(l10n("storage.growth.noItems"), DSFont::small(), token(&DSColors::textSecondary), expanded_);
        noItems_->setTextAlignment(Qt::AlignHCenter);
        noItems_->setContentsMargins(12, 12, 12, 12);
        filesBox_ = new QWidget(expanded_);
        auto* filesColumn = makeColumn(2, QMargins(8, 8, 8, 8));
        filesBox_->setLayout(filesColumn);
        files_ = std::make_unique<KeyedRows<QUuid, CategoryFileRow>>(filesColumn);
        expandedColumn->addWidget(loading_);
        expandedColumn->addWidget(noItems_);
        expandedColumn->addWidget(filesBox_);
        outer->addWidget(expanded_);
        divider_ = new Line(false, this);
        outer->addWidget(divider_);
    }

    void fill(const CategoryRow& row, bool divider)
    {
        id_ = row.category.id;
        const QString colorName = row.category.color;
        icon_->setSymbolName(row.category.icon);
        icon_->setColorRole([colorName](const DSColors& c) { return categoryColor(colorName, c); });
        name_->setText(row.category.name);
        size_->setText(row.sizeText);
        share_->setText(row.shareText);
        chevron_->setVisible(row.isExpandable);
        chevron_->setSymbolName(row.isExpanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"));
        bar_->set(row.shareFraction, colorName);
        const bool open = row.isExpanded && row.isExpandable;
        expanded_->setVisible(open);
        loading_->setVisible(open && row.isLoadingFiles);
        filesBox_->setVisible(open && !row.isLoadingFiles && !row.topFiles.empty());
        noItems_->setVisible(open && !row.isLoadingFiles && row.topFiles.empty());
        if (open) {
            const QString id = id_;
            files_->sync(
                row.topFiles, [](const StorageCategoryFile& f) { return f.id; },
                [this, id](const StorageCategoryFile&) {
                    return new CategoryFileRow([this](const StorageCategoryFile& f) { onReveal_(f.path); },
                                               [this, id](const StorageCategoryFile& f) { onTrash_(f, id); },
                                               filesBox_);
                },
                [this](CategoryFileRow* r, const StorageCategoryFile& f, std::size_t) { r->fill(f, home_); });
        }
        divider_->setVisible(divider);
    }
    ScreenBox* header() const { return header_; }
    CategoryFileRow* fileRow(const QUuid& id) const { return files_->widget(id); }

private:
    std::function<void(const StorageCategoryFile&, const QString&)> onTrash_;
    std::function<void(const QString&)> onReveal_;
    QString home_;
    QString id_;
    ScreenBox* header_;
    DSSymbol* icon_;
    DSText* name_;
    DSText* size_;
    DSText* share_;
    DSSymbol* chevron_;
    ShareBar* bar_;
    QWidget* expanded_;
    DSText* loading_;
    DSText* noItems_;
    QWidget* filesBox_;
    std::unique_ptr<KeyedRows<QUuid, CategoryFileRow>> files_;
    QWidget* divider_;
};

class InsightCard : public ScreenBox {
public:
    explicit InsightCard(QWidget* parent) : ScreenBox({}, parent)
    {
        setHoverAnimation(-1);
        setFrame([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); });
        auto* row = makeRow(12, QMargins(12, 12, 12, 12));
        setLayout(row);
        icon_ = new DSSymbol(QStringLiteral("lightbulb"), 20, token(&DSColors::primary), this);
        icon_->setFrameWidth(32);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        auto* texts = makeColumn(4);
        title_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
        description_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), this);
        texts->addWidget(title_);
        texts->addWidget(description_);
        causeRow_ = new QWidget(this);
        auto* cause = makeRow(4);
        causeRow_->setLayout(cause);
        cause->addWidget(new DSSymbol(QStringLiteral("arrow.right"), 10, token(&DSColors::warning), causeRow_), 0,
                         Qt::AlignVCenter);
        cause_ = makeText({}, DSFont::small(), token(&DSColors::warning), causeRow_);
        cause->addWidget(cause_, 1);
        texts->addWidget(causeRow_);
        row->addLayout(texts, 1);
    }
    void fill(const StorageInsight& insight)
    {
        icon_->setSymbolName(insight.icon);
        title_->setText(insight.title);
        description_->setText(insight.description);
        causeRow_->setVisible(insight.cause.has_value());
        cause_->setText(insight.cause.value_or(QString()));
    }

private:
    DSSymbol* icon_;
    DSText* title_;
    DSText* description_;
    QWidget* causeRow_;
    DSText* cause_;
};

class CleanupSuggestionCard : public ScreenBox {
public:
    CleanupSuggestionCard(std::function<void(const CleanupSuggestion&)> onCleanup, QString home, QWidget* parent)
        : ScreenBox({}, parent), home_(std::move(home))
    {
        setHoverAnimation(-1);
        setFrame([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); });
        auto* row = makeRow(12, QMargins(12, 12, 12, 12));
        setLayout(row);
        icon_ = new DSSymbol(QStringLiteral("trash"), 20, token(&DSColors::success), this);
        icon_->setFrameWidth(32);
        row->addWidget(icon_, 0, Qt::AlignVCenter);
        auto* texts = makeColumn(4);
        auto* titleRow = makeRow(6);
        title_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
        title_->setSingleLine();
        badge_ = new ScreenBox(
            [](const DSColors& c, bool) { return frame(withOpacity(c.success(), 0.15), std::nullopt, -1); }, this);
        badge_->setHoverAnimation(-1);
        auto* badgeRow = makeRow(0, QMargins(6, 2, 6, 2));
        badge_->setLayout(badgeRow);
        auto* badgeText =
            makeText(l10n("storageGrowth.safe"), DSFont::system(10, QFont::Medium), token(&DSColors::success), badge_);
        badgeText->setSingleLine();
        badgeRow->addWidget(badgeText);
        titleRow->addWidget(title_, 0, Qt::AlignVCenter);
        titleRow->addWidget(badge_, 0, Qt::AlignVCenter);
        titleRow->addStretch(1);
        description_ = makeText({}, DSFont::caption(), token(&DSColors::textSecondary), this);
        description_->setObjectName(QStringLiteral("suggestionDescription"));
        texts->addLayout(titleRow);
        texts->addWidget(description_);
        row->addLayout(texts, 1);
        auto* right = makeColumn(4);
        savings_ = makeText({}, DSFont::mono(), token(&DSColors::success), this);
        savings_->setSingleLine();
        savings_->setTextAlignment(Qt::AlignRight);
        clean_ = new QPushButton(l10n("storageGrowth.clean"), this);
        clean_->setObjectName(QStringLiteral("clean"));
        right->addWidget(savings_, 0, Qt::AlignRight);
        right->addWidget(clean_, 0, Qt::AlignRight);
        row->addLayout(right);
        QObject::connect(clean_, &QPushButton::clicked, this, [this, onCleanup] { onCleanup(suggestion_); });
    }
    void fill(const CleanupSuggestion& s)
    {
        suggestion_ = s;
        icon_->setSymbolName(s.icon);
        icon_->setColorRole(s.isSafe ? token(&DSColors::success) : token(&DSColors::warning));
        title_->setText(s.title);
        badge_->setVisible(s.isSafe);
        // A folder that is one of the user's own places is not offered: the card says why instead.
        description_->setText(s.userPlace ? userPlaceReason(*s.userPlace, home_) : s.description);
        description_->setColorRole(s.userPlace ? token(&DSColors::warning) : token(&DSColors::textSecondary));
        savings_->setVisible(!s.userPlace);
        savings_->setText(fmt::byteCount(toInt64Clamped(s.savings)));
        // Only a safe suggestion can be cleaned from here.
        clean_->setEnabled(s.isSafe && !s.userPlace);
    }
    QPushButton* cleanButton() const { return clean_; }

private:
    CleanupSuggestion suggestion_;
    QString home_;
    DSSymbol* icon_;
    DSText* title_;
    ScreenBox* badge_;
    DSText* description_;
    DSText* savings_;
    QPushButton* clean_;
};

}  // namespace growth

}  // namespace tc
