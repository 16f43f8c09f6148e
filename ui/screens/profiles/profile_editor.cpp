#include "ui/screens/profiles/profile_editor.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "diagnosis/profiles/profile_manager.h"
#include "ui/design/confirmation.h"
#include "ui/design/primitives.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/profiles/profile_pickers.h"
#include "ui/screens/profiles/profile_widgets.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

namespace tc {

namespace {

struct SliderDef {
    const char* title;
    const char* description;
    const char* symbol;
    int minimum;
    int maximum;
    const char* unitKey;  // null: "%"
};

const std::array<SliderDef, 5> kSliders{{
    {"profiles.expectedCacheSize", "profiles.expectedCacheSizeDesc", "archivebox", 5, 100, "profiles.unitGB"},
    {"profiles.normalAppCount", "profiles.normalAppCountDesc", "square.grid.2x2", 5, 50, "profiles.unitApps"},
    {"profiles.normalMemoryUsage", "profiles.normalMemoryUsageDesc", "memorychip", 50, 95, nullptr},
    {"profiles.expectedFreeSpace", "profiles.expectedFreeSpaceDesc", "internaldrive", 5, 60, "profiles.unitGB"},
    {"profiles.expectedStartupItems", "profiles.expectedStartupItemsDesc", "power", 1, 15, "profiles.unitItems"},
}};

double& fieldAt(profiles::EditorFields& f, int index)
{
    switch (index) {
    case 0: return f.expectedCacheSizeGB;
    case 1: return f.expectedAppCount;
    case 2: return f.normalMemoryUsagePercent;
    case 3: return f.expectedFreeSpaceGB;
    default: return f.expectedStartupItemCount;
    }
}

QString unitOf(int index)
{
    const char* key = kSliders[std::size_t(index)].unitKey;
    return key ? l10n(key) : QStringLiteral("%");
}

ScreenBox* card(QWidget* parent, QVBoxLayout** inner, int spacing)
{
    auto* box = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, parent);
    *inner = makeColumn(spacing, QMargins(16, 16, 16, 16));
    box->setLayout(*inner);
    return box;
}

DSText* sectionTitle(const char* key, QWidget* parent)
{
    return new DSText(l10n(key), DSFont::bodySemibold(), token(&DSColors::textPrimary), parent);
}

QLineEdit* makeKeyedField(const char* placeholder, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(l10n(placeholder));
    field->setFont(DSFont::body());
    field->setFrame(false);
    field->setTextMargins(8, 8, 8, 8);
    const DSColors c = DSAppearance::shared().colors();
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border-radius: 6px; }")
                             .arg(c.surfaceSecondary().name(), c.textPrimary().name()));
    return field;
}

ScreenBox* pickerButton(const QString& symbol, const char* key, std::function<void()> action, QWidget* parent)
{
    auto* button =
        new ScreenBox([](const DSColors& c, bool) { return frame(c.surfaceSecondary(), std::nullopt, 6); }, parent);
    auto* row = makeRow(6, QMargins(8, 8, 8, 8));
    button->setLayout(row);
    row->addWidget(new DSSymbol(symbol, 14, token(&DSColors::textPrimary), button));
    row->addWidget(new DSText(l10n(key), DSFont::body(), token(&DSColors::textPrimary), button), 1);
    row->addWidget(new DSSymbol(QStringLiteral("chevron.right"), 12, token(&DSColors::textSecondary), button));
    button->setOnClick(std::move(action));
    return button;
}

ScreenBox* barButton(const QString& symbol, const QString& label, ColorRole fill, ColorRole ink, QMargins padding,
                     std::function<void()> action, QWidget* parent)
{
    auto* button = new ScreenBox([fill](const DSColors& c, bool) { return frame(fill(c), std::nullopt, 6); }, parent);
    auto* row = makeRow(4, padding);
    button->setLayout(row);
    if (!symbol.isEmpty()) row->addWidget(new DSSymbol(symbol, 13, ink, button));
    auto* t = new DSText(label, DSFont::body(), ink, button);
    t->setSingleLine();
    row->addWidget(t);
    button->setOnClick(std::move(action));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

}  // namespace

CustomProfileEditor::CustomProfileEditor(QString editingId, ScreenEnvironment env, QWidget* parent)
    : QDialog(parent), editingId_(std::move(editingId)), env_(std::move(env))
{
    setObjectName(QStringLiteral("customProfileEditor"));
    setWindowTitle(l10n("profiles.customProfileEditor"));
    setMinimumSize(500, 600);
    fields_ = profiles::loadEditorFields(env_.profiles ? env_.profiles->customProfile(editingId_) : std::nullopt);
    buildForm();
    showFields();
}

void CustomProfileEditor::buildForm()
{
    auto* outer = makeColumn(0);
    setLayout(outer);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new DSBox(token(&DSColors::background), std::nullopt, 0, nullptr);
    scroll->setWidget(page);
    auto* column = makeColumn(24, QMargins(24, 24, 24, 24));
    page->setLayout(column);

    // Header.
    auto* header = makeColumn(4);
    auto* titleRow = makeRow(8);
    titleRow->addWidget(new DSSymbol(QStringLiteral("slider.horizontal.3"), 24, token(&DSColors::primary), page));
    titleRow->addWidget(
        new DSText(l10n("profiles.customProfileEditor"), DSFont::headline(), token(&DSColors::textPrimary), page), 1);
    header->addLayout(titleRow);
    header->addWidget(
        new DSText(l10n("profiles.customProfileEditorDesc"), DSFont::body(), token(&DSColors::textSecondary), page));
    column->addLayout(header);

    // Identity.
    auto* identity = makeColumn(12);
    identity->addWidget(sectionTitle("profiles.profileIdentity", page));
    QVBoxLayout* identityInner = nullptr;
    identity->addWidget(card(page, &identityInner, 8));
    auto addField = [&](const char* labelKey, const char* placeholder, QLineEdit** out,
                        QString profiles::EditorFields::*member) {
        auto* box = makeColumn(4);
        box->addWidget(new DSText(l10n(labelKey), DSFont::small(), token(&DSColors::textSecondary), page));
        *out = makeKeyedField(placeholder, page);
        connect(*out, &QLineEdit::textChanged, this, [this, member](const QString& value) { fields_.*member = value; });
        box->addWidget(*out);
        identityInner->addLayout(box);
    };
    addField("profiles.nameLabel", "profiles.profileNamePlaceholder", &name_, &profiles::EditorFields::profileName);
    name_->setObjectName(QStringLiteral("profileNameField"));
    addField("profiles.descriptionLabel", "profiles.descriptionPlaceholder", &description_,
             &profiles::EditorFields::profileDescription);
    description_->setObjectName(QStringLiteral("profileDescriptionField"));
    column->addLayout(identity);

    // Thresholds.
    auto* thresholds = makeColumn(12);
    thresholds->addWidget(sectionTitle("profiles.thresholds", page));
    QVBoxLayout* thresholdInner = nullptr;
    thresholds->addWidget(card(page, &thresholdInner, 16));
    for (int i = 0; i < 5; ++i) {
        const SliderDef& def = kSliders[std::size_t(i)];
        if (i > 0) thresholdInner->addWidget(makeDivider(page));
        auto* rowBox = makeColumn(8);
        auto* top = makeRow(8);
        auto* symbol = new DSSymbol(QString::fromLatin1(def.symbol), 14, token(&DSColors::textSecondary), page);
        symbol->setFrameWidth(20);
        top->addWidget(symbol);
        auto* texts = makeColumn(2);
        texts->addWidget(new DSText(l10n(def.title), DSFont::bodyMedium(), token(&DSColors::textPrimary), page));
        texts->addWidget(new DSText(l10n(def.description), DSFont::small(), token(&DSColors::textTertiary), page));
        top->addLayout(texts, 1);
        auto* badgeBox = new ScreenBox(
            [](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, 4); }, page);
        auto* badgeRow = makeRow(0, QMargins(8, 2, 8, 2));
        badgeBox->setLayout(badgeRow);
        badges_[std::size_t(i)] = new DSText(QString(), DSFont::mono(), token(&DSColors::primary), badgeBox);
        badges_[std::size_t(i)]->setSingleLine();
        badgeRow->addWidget(badges_[std::size_t(i)]);
        top->addWidget(badgeBox, 0, Qt::AlignVCenter);
        rowBox->addLayout(top);
        auto* slider = new QSlider(Qt::Horizontal, page);
        slider->setObjectName(QStringLiteral("slider%1").arg(i));
        slider->setRange(def.minimum, def.maximum);
        slider->setSingleStep(1);
        slider->setPageStep(1);
        // Only a move by the user writes the field, so a stored 12.5 or 120 stays as it is until moved.
        connect(slider, &QSlider::valueChanged, this, [this, i](int value) {
            if (!settingSliders_) setFieldFromSlider(i, value);
        });
        sliders_[std::size_t(i)] = slider;
        rowBox->addWidget(slider);
        thresholdInner->addLayout(rowBox);
    }
    column->addLayout(thresholds);

    // The two lists.
    auto addList = [&](const char* titleKey, const char* descKey, const QString& symbol, const char* buttonKey,
                       const char* emptyKey, ChipStyle style, std::function<void()> open,
                       std::function<void(const QString&)> remove, DSText** count, DSText** empty, ChipFlow** chips) {
        auto* section = makeColumn(12);
        auto* head = makeRow(8);
        head->addWidget(sectionTitle(titleKey, page), 1);
        *count = new DSText(QString(), DSFont::small(), token(&DSColors::textSecondary), page);
        (*count)->setSingleLine();
        head->addWidget(*count);
        section->addLayout(head);
        QVBoxLayout* inner = nullptr;
        section->addWidget(card(page, &inner, 8));
        inner->addWidget(new DSText(l10n(descKey), DSFont::small(), token(&DSColors::textSecondary), page));
        inner->addWidget(pickerButton(symbol, buttonKey, std::move(open), page));
        QFont italic = DSFont::small();
        italic.setItalic(true);
        *empty = new DSText(l10n(emptyKey), italic, token(&DSColors::textTertiary), page);
        inner->addWidget(*empty);
        *chips = new ChipFlow(style, std::move(remove), page);
        inner->addWidget(*chips);
        column->addLayout(section);
    };
    addList(
        "profiles.ignoredFolders", "profiles.ignoredFoldersDesc", QStringLiteral("folder.badge.plus"),
        "profiles.selectFoldersToIgnore", "profiles.noFoldersSelected", ChipStyle::neutral,
        [this] { openFolderPicker(); }, [this](const QString& t) { removeIgnoredFolder(t); }, &folderCount_,
        &folderEmpty_, &folderChips_);
    folderChips_->setObjectName(QStringLiteral("editorFolderChips"));
    addList(
        "profiles.expectedProcesses", "profiles.expectedProcessesDesc", QStringLiteral("app.badge.checkmark"),
        "profiles.selectExpectedApps", "profiles.noProcessesSelected", ChipStyle::accent,
        [this] { openProcessPicker(); }, [this](const QString& t) { removeExpectedProcess(t); }, &processCount_,
        &processEmpty_, &processChips_);
    processChips_->setObjectName(QStringLiteral("editorProcessChips"));

    // A save the store refused: the fields stay as typed.
    error_ = new DSText(l10n("profiles.saveFailed"), DSFont::small(), token(&DSColors::error), page);
    error_->setObjectName(QStringLiteral("editorError"));
    error_->hide();
    column->addWidget(error_);

    // Bottom bar.
    auto* bar = makeRow(12);
    auto* reset = barButton(
        QStringLiteral("arrow.counterclockwise"), l10n("profiles.resetToDefaults"), fixedColor(Qt::transparent),
        token(&DSColors::textSecondary), QMargins(0, 8, 0, 8), [this] { requestReset(); }, page);
    reset->setObjectName(QStringLiteral("editorReset"));
    bar->addWidget(reset);
    bar->addStretch(1);
    auto* cancelButton = barButton(
        QString(), l10n("actions.cancel"), token(&DSColors::surfaceSecondary), token(&DSColors::textSecondary),
        QMargins(16, 8, 16, 8), [this] { cancel(); }, page);
    cancelButton->setObjectName(QStringLiteral("editorCancel"));
    bar->addWidget(cancelButton);
    auto* saveButton = barButton(
        QStringLiteral("checkmark"), l10n("profiles.saveProfile"), token(&DSColors::primary),
        [](const DSColors& c) { return c.isDark() ? DSColors(ColorScheme::light).textPrimary() : DSColors::white(); },
        QMargins(16, 8, 16, 8), [this] { save(); }, page);
    saveButton->setObjectName(QStringLiteral("editorSave"));
    bar->addWidget(saveButton);
    column->addLayout(bar);
    column->addStretch(1);
}

void CustomProfileEditor::showFields()
{
    name_->setText(fields_.profileName);
    description_->setText(fields_.profileDescription);
    settingSliders_ = true;
    for (int i = 0; i < 5; ++i) setSliderValue(i);
    settingSliders_ = false;
    showLists();
}

void CustomProfileEditor::setSliderValue(int index)
{
    const SliderDef& def = kSliders[std::size_t(index)];
    const double value = fieldAt(fields_, index);
    sliders_[std::size_t(index)]->setValue(profiles::sliderPosition(value, def.minimum, def.maximum));
    badges_[std::size_t(index)]->setText(profiles::valueBadge(value, unitOf(index)));
}

void CustomProfileEditor::setFieldFromSlider(int index, int value)
{
    fieldAt(fields_, index) = value;
    badges_[std::size_t(index)]->setText(profiles::valueBadge(value, unitOf(index)));
}

void CustomProfileEditor::showLists()
{
    folderCount_->setText(
        L10n::format(QStringLiteral("profiles.foldersCount"), {L10n::arg(qint64(fields_.ignoredFolders.size()))}));
    processCount_->setText(
        L10n::format(QStringLiteral("profiles.processesCount"), {L10n::arg(qint64(fields_.expectedProcesses.size()))}));
    folderEmpty_->setVisible(fields_.ignoredFolders.isEmpty());
    folderChips_->setVisible(!fields_.ignoredFolders.isEmpty());
    folderChips_->setItems(fields_.ignoredFolders);
    processEmpty_->setVisible(fields_.expectedProcesses.isEmpty());
    processChips_->setVisible(!fields_.expectedProcesses.isEmpty());
    processChips_->setItems(fields_.expectedProcesses);
}

void CustomProfileEditor::save()
{
    if (!env_.profiles) return;
    if (!env_.profiles->updateCustomProfile(profiles::savedProfile(fields_, editingId_))) {
        // The store refused the write: keep the sheet and everything typed so the user can try again.
        error_->show();
        return;
    }
    error_->hide();
    accept();
}

void CustomProfileEditor::cancel() { reject(); }

void CustomProfileEditor::requestReset()
{
    if (alert_) return;
    alert_ = openConfirmation(
        this, QStringLiteral("resetAlert"),
        {l10n("profiles.resetCustomProfileQ"), l10n("profiles.resetCustomProfileMsg"), l10n("actions.reset"), {}}, this,
        [this](bool confirmed) {
            if (confirmed) resetToDefaults();
        });
}

void CustomProfileEditor::resetToDefaults()
{
    if (env_.profiles) env_.profiles->resetCustomProfile(editingId_);
    fields_ = profiles::resetEditorFields();
    error_->hide();
    showFields();
}

void CustomProfileEditor::openFolderPicker()
{
    if (folderPicker_) return;
    folderPicker_ = new FolderPickerView([this] { return fields_.ignoredFolders; },
                                         [this](const QStringList& list) {
                                             fields_.ignoredFolders = list;
                                             showLists();
                                         },
                                         this);
    folderPicker_->setAttribute(Qt::WA_DeleteOnClose);
    folderPicker_->setWindowModality(Qt::WindowModal);
    folderPicker_->show();
}

void CustomProfileEditor::openProcessPicker()
{
    if (processPicker_) return;
    processPicker_ = new ProcessPickerView([this] { return fields_.expectedProcesses; },
                                           [this](const QStringList& list) {
                                               fields_.expectedProcesses = list;
                                               showLists();
                                           },
                                           env_.workspace, this);
    processPicker_->setAttribute(Qt::WA_DeleteOnClose);
    processPicker_->setWindowModality(Qt::WindowModal);
    processPicker_->show();
    processPicker_->load();
}

void CustomProfileEditor::removeIgnoredFolder(const QString& t)
{
    fields_.ignoredFolders = profiles::removeExact(fields_.ignoredFolders, t);
    showLists();
}

void CustomProfileEditor::removeExpectedProcess(const QString& t)
{
    fields_.expectedProcesses = profiles::removeExact(fields_.expectedProcesses, t);
    showLists();
}

}  // namespace tc
