// The leftovers settings sheet: the filters, the folders and suffixes left out, the brands it knows.

#include "ui/screens/cleanup/leftovers_view.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/screens/cleanup/cleanup_rows.h"
#include "ui/screens/cleanup/leftovers_parts.h"

#include "cleanup/leftovers/leftover_store.h"
#include "core/format.h"
#include "core/l10n.h"
#include "platform/async_task.h"
#include "platform/clock.h"
#include "ui/design/button.h"
#include "ui/design/confirmation.h"
#include "ui/design/containers.h"
#include "ui/design/style/tokens.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace tc {

using namespace cleanup_screens;

namespace leftovers_parts {

QStringList sizeLabels()
{
    QStringList l;
    for (MinimumSizeFilter f : kAllMinimumSizeFilters) l << filterLabel(f);
    return l;
}

QStringList ageLabels()
{
    QStringList l;
    for (RecencyFilter f : kAllRecencyFilters) l << filterLabel(f);
    return l;
}

}  // namespace leftovers_parts

using namespace leftovers_parts;

namespace {

QWidget* sectionHeader(const QString& icon, const QString& title, const QString& description, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* col = makeColumn(4);
    w->setLayout(col);
    auto* row = makeRow(8);
    row->addWidget(new DSSymbol(icon, 14, token(&DSColors::textSecondary), w), 0, Qt::AlignVCenter);
    row->addWidget(makeText(title, DSFont::subheadline(), token(&DSColors::textPrimary), w), 1, Qt::AlignVCenter);
    col->addLayout(row);
    col->addWidget(makeText(description, DSFont::caption(), token(&DSColors::textSecondary), w));
    return w;
}

DSBox* listBox(QWidget* parent) { return new DSBox(token(&DSColors::surface), token(&DSColors::border), 6, parent); }

QLineEdit* makeField(const QString& placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(placeholder);
    field->setFont(DSFont::mono());
    field->setFrame(false);
    field->setTextMargins(8, 8, 8, 8);
    const DSColors c = DSAppearance::shared().colors();
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px; }")
            .arg(c.surface().name(), c.textPrimary().name(), c.border().name()));
    return field;
}

}  // namespace

// ---- LeftoverSettingsView ----

LeftoverSettingsView::LeftoverSettingsView(LeftoverStore& store, QWidget* parent) : QDialog(parent), store_(store)
{
    setObjectName(QStringLiteral("leftoverSettingsSheet"));
    setWindowTitle(l10n("leftoverSettings.title"));
    setFixedSize(600, 700);
    setWindowModality(Qt::WindowModal);
    // The header's second line is the settings status.
    const SheetFrame frame = makeSheetFrame(this, l10n("leftoverSettings.title"), [this](QWidget* header) {
        headerStatus_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), header);
        return headerStatus_;
    });
    frame.scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DSBox* content = frame.content;
    QVBoxLayout* col = frame.column;

    auto section = [&](const char* icon, const char* title, const char* desc) {
        auto* w = new QWidget(content);
        auto* c = makeColumn(12);
        w->setLayout(c);
        c->addWidget(sectionHeader(QString::fromLatin1(icon), l10n(title), l10n(desc), w));
        col->addWidget(w);
        return std::pair<QWidget*, QVBoxLayout*>(w, c);
    };

    // Display filters.
    {
        auto [w, c] = section("line.3.horizontal.decrease", "leftoverSettings.displayFilters",
                              "leftoverSettings.displayFiltersDesc");
        auto* row = makeRow(24);
        auto picker = [&, w = w](const char* label, const QStringList& items, QComboBox*& out) {
            auto* pc = makeColumn(4);
            pc->addWidget(makeText(l10n(label), DSFont::bodyMedium(), token(&DSColors::textPrimary), w));
            out = new QComboBox(w);
            out->addItems(items);
            out->setFixedWidth(120);
            pc->addWidget(out);
            row->addLayout(pc);
        };
        picker("leftoverSettings.minimumSize", sizeLabels(), sizePicker_);
        picker("leftoverSettings.dataAge", ageLabels(), agePicker_);
        sizePicker_->setObjectName(QStringLiteral("sizePicker"));
        agePicker_->setObjectName(QStringLiteral("agePicker"));
        row->addStretch(1);
        c->addLayout(row);
        c->addWidget(
            makeText(l10n("leftoverSettings.filterNote"), DSFont::small(), token(&DSColors::textSecondary), w));
        connect(sizePicker_, &QComboBox::activated, this, [this](int i) {
            if (i >= 0 && i < int(kAllMinimumSizeFilters.size()))
                store_.setMinimumSizeFilter(kAllMinimumSizeFilters[i]);
        });
        connect(agePicker_, &QComboBox::activated, this, [this](int i) {
            if (i >= 0 && i < int(kAllRecencyFilters.size())) store_.setRecencyFilter(kAllRecencyFilters[i]);
        });
    }
    col->addWidget(makeDivider(content));

    auto addRow = [&](QWidget* w, QVBoxLayout* c, const char* placeholder, QLineEdit*& field, ScreenBox*& button,
                      bool prefix) {
        auto* row = makeRow(8);
        field = makeField(l10n(placeholder), w);
        row->addWidget(field, 1);
        button = makeSymbolButton(QStringLiteral("plus.circle.fill"), 20, token(&DSColors::primary), w);
        button->setObjectName(prefix ? QStringLiteral("addPrefix") : QStringLiteral("addSuffix"));
        row->addWidget(button, 0, Qt::AlignVCenter);
        c->addLayout(row);
        QLineEdit* f = field;
        ScreenBox* b = button;
        b->setOnClick([this, f, prefix] { addEntry(f, prefix); });
        connect(f, &QLineEdit::textChanged, this, [b](const QString& text) {
            b->setClickEnabled(!text.isEmpty());
            b->setEnabled(!text.isEmpty());
        });
        b->setClickEnabled(false);
        b->setEnabled(false);
    };

    // Excluded prefixes.
    {
        auto [w, c] =
            section("xmark.shield", "leftoverSettings.excludedPrefixes", "leftoverSettings.excludedPrefixesDesc");
        prefixBox_ = listBox(w);
        auto* l = makeColumn(4, QMargins(8, 8, 8, 8));
        prefixBox_->setLayout(l);
        prefixRows_ = std::make_unique<KeyedRows<QString>>(l);
        c->addWidget(prefixBox_);
        addRow(w, c, "leftoverSettings.addPrefixPlaceholder", newPrefix_, addPrefix_, true);
    }
    col->addWidget(makeDivider(content));

    // Helper suffixes.
    {
        auto [w, c] =
            section("puzzlepiece.extension", "leftoverSettings.helperSuffixes", "leftoverSettings.helperSuffixesDesc");
        suffixBox_ = listBox(w);
        suffixGrid_ = new QGridLayout(suffixBox_);
        suffixGrid_->setContentsMargins(8, 8, 8, 8);
        suffixGrid_->setHorizontalSpacing(8);
        suffixGrid_->setVerticalSpacing(4);
        for (int i = 0; i < 3; ++i) suffixGrid_->setColumnStretch(i, 1);
        c->addWidget(suffixBox_);
        addRow(w, c, "leftoverSettings.addSuffixPlaceholder", newSuffix_, addSuffix_, false);
    }
    col->addWidget(makeDivider(content));

    // Brand variations.
    {
        auto [w, c] = section("link", "leftoverSettings.brandVariations", "leftoverSettings.brandVariationsDesc");
        brandBox_ = listBox(w);
        brandBox_->setLayout(makeColumn(8, QMargins(8, 8, 8, 8)));
        c->addWidget(brandBox_);
        c->addWidget(makeText(l10n("leftoverSettings.brandVariationsReadOnly"), DSFont::small(),
                              token(&DSColors::textSecondary), w));
    }
    col->addWidget(makeDivider(content));

    // Reset.
    {
        auto [w, c] =
            section("arrow.counterclockwise", "leftoverSettings.resetSettings", "leftoverSettings.resetSettingsDesc");
        auto* row = makeRow(8);
        auto* texts = makeColumn(4);
        texts->addWidget(
            makeText(l10n("leftoverSettings.currentStatus"), DSFont::bodyMedium(), token(&DSColors::textPrimary), w));
        resetStatus_ = makeText({}, DSFont::caption(), token(&DSColors::success), w);
        texts->addWidget(resetStatus_);
        row->addLayout(texts, 1);
        reset_ = new DSButton(
            l10n("leftoverSettings.resetToDefaults"), QStringLiteral("arrow.counterclockwise"),
            DSButtonVariant::secondary, DSButtonSize::sm, [this] { confirmReset(); }, w);
        reset_->setObjectName(QStringLiteral("resetSettings"));
        row->addWidget(reset_, 0, Qt::AlignVCenter);
        c->addLayout(row);
    }
    col->addStretch(1);

    connect(&store_, &LeftoverStore::changed, this, &LeftoverSettingsView::refresh);
    refresh();
}

void LeftoverSettingsView::addEntry(QLineEdit* field, bool prefix)
{
    const QString text = field->text();
    if (text.isEmpty()) return;
    if (prefix)
        store_.addExcludedPrefix(text);
    else
        store_.addHelperSuffix(text);
    field->setText(QString());
}

void LeftoverSettingsView::confirmReset()
{
    if (resetConfirmation_) return;
    resetConfirmation_ = openConfirmation(this, QStringLiteral("resetConfirmation"),
                                          {l10n("leftoverSettings.resetConfirmTitle"),
                                           l10n("leftoverSettings.resetConfirmMsg"),
                                           l10n("actions.reset"),
                                           {}},
                                          this, [this](bool confirmed) {
                                              if (confirmed) store_.resetSettingsToDefaults();
                                          });
}

QString LeftoverSettingsView::statusText() const { return headerStatus_->text(); }
int LeftoverSettingsView::prefixRowCount() const { return int(prefixRows_->size()); }
int LeftoverSettingsView::suffixChipCount() const { return int(suffixChips_.size()); }
QStringList LeftoverSettingsView::brandKeys() const { return brandKeys_; }

void LeftoverSettingsView::refresh()
{
    const LeftoverScanSettings& settings = store_.settings();
    const bool atDefaults = !settingsDiffer(settings);
    const QString summary = settings.statusSummary();
    if (atDefaults) {
        headerStatus_->setText(l10n("leftoverSettings.usingDefaults"));
        headerStatus_->setColorRole(token(&DSColors::textSecondary));
        resetStatus_->setText(l10n("leftoverSettings.allDefaults"));
        resetStatus_->setColorRole(token(&DSColors::success));
    } else {
        headerStatus_->setText(L10n::format(QStringLiteral("leftoverSettings.modifiedStatus"), {L10n::arg(summary)}));
        headerStatus_->setColorRole(token(&DSColors::warning));
        resetStatus_->setText(summary);
        resetStatus_->setColorRole(token(&DSColors::warning));
    }
    reset_->setDisabledState(atDefaults);

    {
        const QSignalBlocker a(sizePicker_), b(agePicker_);
        sizePicker_->setCurrentIndex(indexOf(kAllMinimumSizeFilters, store_.minimumSizeFilter()));
        agePicker_->setCurrentIndex(indexOf(kAllRecencyFilters, store_.recencyFilter()));
    }

    // Prefix rows, keyed by their text.
    std::vector<QString> prefixes(settings.excludedPrefixes.begin(), settings.excludedPrefixes.end());
    prefixRows_->sync(
        prefixes, [](const QString& p) { return p; },
        [this](const QString& prefix) {
            auto* row = new QWidget(prefixBox_);
            row->setObjectName(QStringLiteral("prefixRow"));
            auto* l = makeRow(8, QMargins(8, 4, 8, 4));
            row->setLayout(l);
            l->addWidget(makeText(prefix, DSFont::mono(), token(&DSColors::textPrimary), row, 1), 0, Qt::AlignVCenter);
            const bool isDefault = isDefaultPrefix(prefix);
            if (isDefault) {
                auto* badge = new ScreenBox(
                    [](const DSColors& c, bool) { return frame(c.surfaceSecondary(), std::nullopt, 3); }, row);
                badge->setHoverAnimation(-1);
                auto* bl = makeRow(0, QMargins(4, 2, 4, 2));
                badge->setLayout(bl);
                bl->addWidget(makeText(l10n("leftoverSettings.defaultBadge"), DSFont::system(9, QFont::Medium),
                                       token(&DSColors::textSecondary), badge, 1));
                badge->setObjectName(QStringLiteral("defaultBadge"));
                l->addWidget(badge, 0, Qt::AlignVCenter);
            }
            l->addStretch(1);
            auto* remove = makeSymbolButton(
                QStringLiteral("xmark"), 10,
                isDefault ? tokenAt(&DSColors::textSecondary, 0.5) : token(&DSColors::textSecondary), row);
            remove->setObjectName(QStringLiteral("removePrefix"));
            remove->setOnClick([this, prefix] { store_.removeExcludedPrefix(prefix); });
            l->addWidget(remove, 0, Qt::AlignVCenter);
            return row;
        },
        [](QWidget*, const QString&, std::size_t) {});

    // Suffix chips: remade only when the list changed (a few small chips).
    if (settings.helperSuffixes != shownSuffixes_) {
        shownSuffixes_ = settings.helperSuffixes;
        for (QWidget* chip : suffixChips_) chip->deleteLater();
        suffixChips_.clear();
        for (int i = 0; i < shownSuffixes_.size(); ++i) {
            const QString suffix = shownSuffixes_.at(i);
            const bool isDefault = isDefaultSuffix(suffix);
            auto* chip = new ScreenBox(
                [](const DSColors& c, bool) { return frame(c.surfaceSecondary(), std::nullopt, 4); }, suffixBox_);
            chip->setObjectName(QStringLiteral("suffixChip"));
            chip->setHoverAnimation(-1);
            auto* l = makeRow(4, QMargins(8, 4, 8, 4));
            chip->setLayout(l);
            l->addWidget(makeText(suffix, DSFont::monoCaption(), token(&DSColors::textPrimary), chip, 1), 1,
                         Qt::AlignVCenter);
            auto* remove = makeSymbolButton(
                QStringLiteral("xmark"), 8,
                isDefault ? tokenAt(&DSColors::textSecondary, 0.5) : token(&DSColors::textSecondary), chip);
            remove->setObjectName(QStringLiteral("removeSuffix"));
            remove->setOnClick([this, suffix] { store_.removeHelperSuffix(suffix); });
            l->addWidget(remove, 0, Qt::AlignVCenter);
            suffixGrid_->addWidget(chip, i / 3, i % 3);
            suffixChips_.push_back(chip);
        }
    }

    // Brand rows (read-only; remade when the map changed).
    if (settings.brandVariations != shownBrands_) {
        shownBrands_ = settings.brandVariations;
        auto* l = static_cast<QVBoxLayout*>(brandBox_->layout());
        while (QLayoutItem* item = l->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        brandKeys_.clear();
        for (const auto& [key, values] : brandRows(shownBrands_)) {
            brandKeys_ << key;
            auto* row = new QWidget(brandBox_);
            auto* rl = makeRow(8);
            row->setLayout(rl);
            rl->addWidget(makeText(key, DSFont::mono(), token(&DSColors::textPrimary), row, 1), 0, Qt::AlignVCenter);
            rl->addWidget(new DSSymbol(QStringLiteral("arrow.right"), 10, token(&DSColors::textSecondary), row), 0,
                          Qt::AlignVCenter);
            rl->addWidget(makeText(values, DSFont::mono(), token(&DSColors::textSecondary), row, 1), 1,
                          Qt::AlignVCenter);
            l->addWidget(row);
        }
    }
}

}  // namespace tc
