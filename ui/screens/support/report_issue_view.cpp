#include "ui/screens/support/report_issue_view.h"
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "ui/design/confirmation.h"
#include "ui/design/controls.h"
#include "ui/design/style/color.h"

#include <QGridLayout>
#include <QLocale>
#include <QLineEdit>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

namespace tc {

namespace {

// Without services the form still shows; it collects an empty bundle and can neither send nor open mail.
class UnavailableReportIssueServices final : public ReportIssueServices {
public:
    void collectBundle(std::function<void(std::shared_ptr<const DiagnosticBundle>)> done) override
    {
        done(std::make_shared<const DiagnosticBundle>());
    }
    void exportZip(std::shared_ptr<const DiagnosticBundle>, std::function<void(std::optional<QString>)> done) override
    {
        done(std::nullopt);
    }
    void reveal(const QString&) override {}
    void openUrl(const QUrl&, std::function<void(std::optional<QString>)> done) override
    {
        done(L10n::string(QStringLiteral("reportIssue.nothingOpens")));
    }
    void send(const QString&, const QString&, const QString&, const QString&, const std::optional<QString>&,
              std::function<void(SendEmailResult)> done) override
    {
        done(SendEmailError{SendEmailError::Kind::notAuthenticated, {}, 0});
    }
    bool isConfigured() const override { return false; }
    QString fallbackAddress() const override { return {}; }
};

QColor accentOf(IssueCategory category, const DSColors& c)
{
    switch (category) {
    case IssueCategory::bug: return Color::fromHex(QStringLiteral("B00020"));
    case IssueCategory::feature: return DSColors::purple();
    case IssueCategory::question: return Color::fromHex(QStringLiteral("1565C0"));
    case IssueCategory::other: return Color::fromHex(QStringLiteral("455A64"));
    }
    return c.primary();
}

QWidget* labelRow(const QString& symbol, const QString& text, bool required, QWidget* parent,
                  DSText** textOut = nullptr)
{
    auto* row = new QWidget(parent);
    auto* layout = makeRow(4);
    row->setLayout(layout);
    layout->addWidget(new DSSymbol(symbol, 16, token(&DSColors::textPrimary), row));
    auto* label = makeText(text, DSFont::subheadline(), token(&DSColors::textPrimary), row, 1);
    layout->addWidget(label);
    if (required)
        layout->addWidget(makeText(QStringLiteral("*"), DSFont::subheadline(), token(&DSColors::error), row, 1));
    layout->addStretch(1);
    if (textOut) *textOut = label;
    return row;
}

void plainEditor(QWidget* editor)
{
    editor->setAttribute(Qt::WA_TranslucentBackground);
    editor->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    editor->setFont(DSFont::body());
}

void colorEditor(QWidget* editor, double placeholderOpacity)
{
    const DSColors c = DSAppearance::shared().colors();
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Text, c.textPrimary());
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::PlaceholderText, withOpacity(c.textSecondary(), placeholderOpacity));
    editor->setPalette(pal);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

BundlePreviewSheet::BundlePreviewSheet(ReportIssueServices& services, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("bundlePreviewSheet"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(600, 500);
    setAutoFillBackground(true);
    const DSColors c = DSAppearance::shared().colors();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.background());
    setPalette(pal);

    auto* root = makeColumn(0);
    setLayout(root);
    auto* header = new DSBox(token(&DSColors::surface), std::nullopt, 0, this);
    auto* row = makeRow(8, QMargins(16, 16, 16, 16));
    header->setLayout(row);
    row->addWidget(new DSSymbol(QStringLiteral("doc.text.magnifyingglass"), 16, token(&DSColors::primary), header));
    row->addWidget(makeText(l10n("reportIssue.diagnosticBundlePreview"), DSFont::subheadline(),
                            token(&DSColors::textPrimary), header, 1));
    row->addStretch(1);
    auto* done = new ScreenBox({}, header);
    done->setObjectName(QStringLiteral("previewDone"));
    done->setCursor(Qt::PointingHandCursor);
    auto* doneRow = makeRow(0);
    done->setLayout(doneRow);
    doneRow->addWidget(makeText(l10n("actions.done"), DSFont::bodyMedium(), token(&DSColors::primary), done, 1));
    done->setOnClick([this] { accept(); });
    row->addWidget(done);
    root->addWidget(header);
    auto* line = new DSBox(token(&DSColors::border), std::nullopt, 0, this);
    line->setFixedHeight(1);
    root->addWidget(line);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("bundleJSON"));
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(DSFont::mono());
    text_->setPlainText(l10n("status.loading"));
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette tp = text_->palette();
    tp.setColor(QPalette::Base, c.background());
    tp.setColor(QPalette::Text, c.textPrimary());
    text_->setPalette(tp);
    text_->document()->setDocumentMargin(16);
    root->addWidget(text_, 1);

    QPointer<BundlePreviewSheet> self(this);
    services.collectBundle([self](std::shared_ptr<const DiagnosticBundle> bundle) {
        if (!self || !bundle) return;
        if (const std::optional<QString> json = bundleJsonText(*bundle)) self->text_->setPlainText(*json);
    });
}

QString BundlePreviewSheet::bundleJSON() const { return text_->toPlainText(); }

// ---------------------------------------------------------------------------------------------------------------

ReportIssueView::ReportIssueView(const ScreenEnvironment&, ReportIssueServices* services, QWidget* parent)
    : ScreenPage(parent)
{
    setObjectName(QStringLiteral("reportIssueView"));
    setWindowTitle(l10n("reportIssue.title"));
    if (services) {
        services_ = services;
    } else {
        ownServices_ = std::make_unique<UnavailableReportIssueServices>();
        services_ = ownServices_.get();
    }
    controller_ = new ReportIssueController(*services_, this);

    addSection(makeHeader());
    addSection(makeCard());
    addSection(makeHelpCard());

    connect(controller_, &ReportIssueController::changed, this, [this] { requestRefresh(); });
    connect(&DSAppearance::shared(), &DSAppearance::schemeChanged, this, [this] { applyEditorColors(); });
    applyEditorColors();
    refreshNow();
}

ReportIssueView::~ReportIssueView() = default;

QWidget* ReportIssueView::makeHeader()
{
    auto* header = new QWidget(content());
    auto* row = makeRow(12);
    header->setLayout(row);
    auto* badge = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, -1); }, header);
    badge->setOnClick({});
    badge->setFixedSize(48, 48);
    auto* badgeLayout = makeRow(0);
    badge->setLayout(badgeLayout);
    badgeLayout->addWidget(
        new DSSymbol(QStringLiteral("exclamationmark.bubble.fill"), 22, token(&DSColors::primary), badge), 0,
        Qt::AlignCenter);
    row->addWidget(badge);
    auto* titles = makeColumn(2);
    titles->addWidget(
        makeText(l10n("reportIssue.reportAnIssue"), DSFont::title(), token(&DSColors::textPrimary), header, 1));
    titles->addWidget(
        makeText(l10n("reportIssue.helpUsImprove"), DSFont::body(), token(&DSColors::textSecondary), header));
    // Where the report goes (or that it goes nowhere, and what to do then), before anything is written.
    destination_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), header);
    destination_->setObjectName(QStringLiteral("reportDestination"));
    titles->addWidget(destination_);
    row->addLayout(titles, 1);
    return header;
}

void ReportIssueView::showDestination()
{
    const ReportDestination where =
        reportDestination(services_->isConfigured(), services_->serviceHost(), services_->fallbackAddress());
    destination_->setText(where.text);
    destination_->setColorRole(where.warning ? token(&DSColors::warning) : token(&DSColors::textPrimary));
    // "What happens next" promises an answer: only where the report reaches someone.
    if (helpCard_) helpCard_->setVisible(!where.warning);
}

QWidget* ReportIssueView::makeCard()
{
    auto* card = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 12); }, content());
    card->setObjectName(QStringLiteral("formCard"));
    card->setOnClick({});
    auto* column = makeColumn(24, QMargins(24, 24, 24, 24));
    card->setLayout(column);
    column->addWidget(makeCategorySection(card));
    column->addWidget(makeContactSection(card));
    column->addWidget(makeDescriptionSection(card));
    steps_ = makeDetailField(card, "reportIssue.stepsToReproduce", "list.number", "reportIssue.optionalHelpsFind",
                             "reportIssue.steps.placeholder", 80, &ReportIssueController::setSteps);
    expected_ =
        makeDetailField(card, "reportIssue.expectedBehavior", "checkmark.circle", "reportIssue.optionalExpected",
                        "reportIssue.expectedPlaceholder", 60, &ReportIssueController::setExpectedBehavior);
    useCase_ = makeDetailField(card, "reportIssue.howWouldThisHelp", "person.fill.questionmark",
                               "reportIssue.optionalHelpsValue", "reportIssue.useCasePlaceholder", 60,
                               &ReportIssueController::setUseCase);
    tried_ = makeDetailField(card, "reportIssue.whatHaveYouTried", "arrow.triangle.2.circlepath",
                             "reportIssue.optionalBetterAnswers", "reportIssue.whatYouTriedPlaceholder", 60,
                             &ReportIssueController::setWhatYouTried);
    steps_.editor->setObjectName(QStringLiteral("stepsEditor"));
    expected_.editor->setObjectName(QStringLiteral("expectedEditor"));
    useCase_.editor->setObjectName(QStringLiteral("useCaseEditor"));
    tried_.editor->setObjectName(QStringLiteral("whatYouTriedEditor"));
    for (DetailField* f : {&steps_, &expected_, &useCase_, &tried_}) column->addWidget(f->block);
    column->addWidget(makeDiagnosticsSection(card));
    column->addWidget(makeSendArea(card));
    return card;
}

QWidget* ReportIssueView::makeCategorySection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(labelRow(QStringLiteral("tag.fill"), l10n("reportIssue.whatTypeOfIssue"), false, section));
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(8);
    for (int i = 0; i < 4; ++i) {
        const IssueCategory category = kIssueCategories[i];
        CategoryTile& t = tiles_[i];
        t.tile = new ScreenBox({}, section);
        t.tile->setObjectName(QStringLiteral("category_") + QString::fromLatin1(issueCategoryInfo(category).rawValue));
        t.tile->setCursor(Qt::PointingHandCursor);
        t.tile->setOnClick([this, category] { controller_->selectCategory(category); });
        auto* tileColumn = makeColumn(8, QMargins(4, 12, 4, 12));
        t.tile->setLayout(tileColumn);
        t.circle = new ScreenBox({}, t.tile);
        t.circle->setOnClick({});
        t.circle->setAttribute(Qt::WA_TransparentForMouseEvents);
        t.circle->setFixedSize(44, 44);
        auto* circleLayout = makeRow(0);
        t.circle->setLayout(circleLayout);
        t.symbol = new DSSymbol(QString::fromLatin1(issueCategoryInfo(category).symbol), 20,
                                token(&DSColors::textSecondary), t.circle);
        circleLayout->addWidget(t.symbol, 0, Qt::AlignCenter);
        tileColumn->addWidget(t.circle, 0, Qt::AlignHCenter);
        t.title = makeText(l10n(issueCategoryInfo(category).shortTitleKey), DSFont::caption(),
                           token(&DSColors::textSecondary), t.tile, 1);
        t.title->setTextAlignment(Qt::AlignHCenter);
        tileColumn->addWidget(t.title);
        grid->addWidget(t.tile, 0, i);
        grid->setColumnStretch(i, 1);
    }
    column->addLayout(grid);
    return section;
}

ReportIssueView::Field ReportIssueView::makeMessageRow(QWidget* parent)
{
    Field f;
    f.message = new QWidget(parent);
    auto* row = makeRow(2);
    f.message->setLayout(row);
    row->addWidget(new DSSymbol(QStringLiteral("exclamationmark.circle.fill"), 11, token(&DSColors::error), f.message));
    f.messageText = makeText(QString(), DSFont::small(), token(&DSColors::error), f.message);
    row->addWidget(f.messageText, 1);
    f.message->hide();
    return f;
}

QWidget* ReportIssueView::makeContactSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = makeColumn(12);
    section->setLayout(column);
    column->addWidget(labelRow(QStringLiteral("person.crop.circle"), l10n("reportIssue.contactInfo"), true, section));
    auto* fields = makeRow(12);
    const auto makeField = [&](const char* captionKey, const char* placeholderKey, QLineEdit** edit, Field* field,
                               void (ReportIssueController::*set)(const QString&), const char* objectName) {
        auto* col = makeColumn(4);
        col->addWidget(makeText(l10n(captionKey), DSFont::caption(), token(&DSColors::textSecondary), section, 1));
        *field = makeMessageRow(section);
        field->box = new ScreenBox({}, section);
        field->box->setOnClick({});
        auto* boxLayout = makeRow(0, QMargins(12, 12, 12, 12));
        field->box->setLayout(boxLayout);
        *edit = new QLineEdit(field->box);
        (*edit)->setObjectName(QString::fromLatin1(objectName));
        (*edit)->setFrame(false);
        (*edit)->setPlaceholderText(l10n(placeholderKey));
        plainEditor(*edit);
        boxLayout->addWidget(*edit);
        // Through std::function: g++ 12 warns of an uninitialised member pointer copied into a slot.
        const std::function<void(ReportIssueController&, const QString&)> apply = set;
        connect(*edit, &QLineEdit::textChanged, this, [this, apply](const QString& text) {
            if (!syncing_) apply(*controller_, text);
        });
        col->addWidget(field->box);
        col->addWidget(field->message);
        col->addStretch(1);
        fields->addLayout(col, 1);
    };
    makeField("reportIssue.name", "reportIssue.yourName", &name_, &nameField_, &ReportIssueController::setUserName,
              "nameField");
    makeField("reportIssue.email", "reportIssue.emailPlaceholder", &email_, &emailField_,
              &ReportIssueController::setUserEmail, "emailField");
    column->addLayout(fields);
    column->addWidget(
        makeText(l10n("reportIssue.contactNote"), DSFont::small(), token(&DSColors::textSecondary), section));
    return section;
}

QWidget* ReportIssueView::makeDescriptionSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = makeColumn(8);
    section->setLayout(column);
    column->addWidget(labelRow(QStringLiteral("text.alignleft"), QString(), true, section, &descriptionTitle_));
    descriptionField_ = makeMessageRow(section);
    descriptionField_.box = new ScreenBox({}, section);
    descriptionField_.box->setOnClick({});
    auto* boxLayout = makeRow(0, QMargins(8, 8, 8, 8));
    descriptionField_.box->setLayout(boxLayout);
    description_ = new QPlainTextEdit(descriptionField_.box);
    description_->setObjectName(QStringLiteral("descriptionEditor"));
    description_->setFrameShape(QFrame::NoFrame);
    // Sized to its minimum and scrolling inside: the editor's own size hint would make it grow past the page.
    description_->setMinimumHeight(120);
    description_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    description_->setMaximumHeight(120);
    plainEditor(description_);
    boxLayout->addWidget(description_);
    connect(description_, &QPlainTextEdit::textChanged, this, [this] {
        if (!syncing_) controller_->setDescription(description_->toPlainText());
    });
    column->addWidget(descriptionField_.box);
    column->addWidget(descriptionField_.message);
    return section;
}

ReportIssueView::DetailField ReportIssueView::makeDetailField(QWidget* parent, const char* titleKey, const char* symbol,
                                                              const char* noteKey, const char* placeholderKey,
                                                              int minHeight,
                                                              void (ReportIssueController::*set)(const QString&))
{
    DetailField f;
    f.block = new QWidget(parent);
    auto* column = makeColumn(8);
    f.block->setLayout(column);
    auto* header = makeColumn(2);
    header->addWidget(labelRow(QString::fromLatin1(symbol), l10n(titleKey), false, f.block));
    auto* note = makeText(l10n(noteKey), DSFont::small(), token(&DSColors::textSecondary), f.block);
    auto* noteRow = makeRow(0, QMargins(28, 0, 0, 0));
    noteRow->addWidget(note);
    header->addLayout(noteRow);
    column->addLayout(header);
    auto* box = new ScreenBox([](const DSColors& c, bool) { return frame(c.background(), c.border(), 8); }, f.block);
    box->setOnClick({});
    auto* boxLayout = makeRow(0, QMargins(8, 8, 8, 8));
    box->setLayout(boxLayout);
    f.editor = new QPlainTextEdit(box);
    f.editor->setFrameShape(QFrame::NoFrame);
    f.editor->setMinimumHeight(minHeight);
    f.editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    f.editor->setMaximumHeight(minHeight);
    f.editor->setPlaceholderText(l10n(placeholderKey));
    plainEditor(f.editor);
    boxLayout->addWidget(f.editor);
    QPlainTextEdit* editor = f.editor;
    const std::function<void(ReportIssueController&, const QString&)> apply = set;
    connect(editor, &QPlainTextEdit::textChanged, this, [this, editor, apply] {
        if (!syncing_) apply(*controller_, editor->toPlainText());
    });
    column->addWidget(box);
    return f;
}

QWidget* ReportIssueView::makeDiagnosticsSection(QWidget* parent)
{
    auto* section = new QWidget(parent);
    auto* column = makeColumn(12);
    section->setLayout(column);
    auto* switchRow = makeRow(8);
    attach_ = new DSSwitch(
        true, [this](bool on) { controller_->setAttachDiagnostic(on); }, section);
    attach_->setObjectName(QStringLiteral("attachDiagnosticSwitch"));
    switchRow->addWidget(attach_);
    switchRow->addWidget(new DSSymbol(QStringLiteral("doc.zipper"), 16, token(&DSColors::primary), section));
    switchRow->addWidget(makeText(l10n("reportIssue.attachDiagnostic"), DSFont::subheadline(),
                                  token(&DSColors::textPrimary), section, 1));
    auto* badge = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.success(), 0.15), std::nullopt, -1); }, section);
    badge->setObjectName(QStringLiteral("recommendedBadge"));
    badge->setOnClick({});
    auto* badgeRow = makeRow(0, QMargins(8, 2, 8, 2));
    badge->setLayout(badgeRow);
    badgeRow->addWidget(makeText(l10n("settings.recommended"), DSFont::small(), token(&DSColors::success), badge, 1));
    badge_ = badge;
    switchRow->addWidget(badge);
    switchRow->addStretch(1);
    column->addLayout(switchRow);

    auto* panel = new ScreenBox([](const DSColors& c, bool) { return frame(c.background(), c.border(), 8); }, section);
    panel->setObjectName(QStringLiteral("diagnosticPanel"));
    panel->setOnClick({});
    auto* panelColumn = makeColumn(12, QMargins(12, 12, 12, 12));
    panel->setLayout(panelColumn);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(8);
    const char* items[6][3] = {
        {"desktopcomputer", "reportIssue.diag.systemInfo", "reportIssue.diag.systemInfoDetail"},
        {"app.badge.checkmark", "reportIssue.diag.tesmirState", "reportIssue.diag.tesmirStateDetail"},
        {"doc.text", "reportIssue.diag.activityLogs", "reportIssue.diag.activityLogsDetail"},
        {"chart.bar", "reportIssue.diag.stateSnapshots", "reportIssue.diag.stateSnapshotsDetail"},
        {"exclamationmark.triangle", "reportIssue.diag.errorHistory", "reportIssue.diag.errorHistoryDetail"},
        {"lightbulb", "reportIssue.diag.activeInsights", "reportIssue.diag.activeInsightsDetail"},
    };
    for (int i = 0; i < 6; ++i) {
        auto* item = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 6); }, panel);
        item->setOnClick({});
        auto* row = makeRow(8, QMargins(12, 12, 12, 12));
        item->setLayout(row);
        auto* icon = new DSSymbol(QString::fromLatin1(items[i][0]), 16, token(&DSColors::primary), item);
        icon->setFrameWidth(24);
        row->addWidget(icon);
        auto* texts = makeColumn(2);
        texts->addWidget(makeText(l10n(items[i][1]), DSFont::bodyMedium(), token(&DSColors::textPrimary), item, 1));
        texts->addWidget(makeText(l10n(items[i][2]), DSFont::small(), token(&DSColors::textSecondary), item, 1));
        row->addLayout(texts, 1);
        grid->addWidget(item, i / 2, i % 2);
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    panelColumn->addLayout(grid);

    auto* note = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.success(), 0.08), std::nullopt, 6); }, panel);
    note->setOnClick({});
    auto* noteRow = makeRow(8, QMargins(12, 12, 12, 12));
    note->setLayout(noteRow);
    noteRow->addWidget(new DSSymbol(QStringLiteral("lock.shield.fill"), 18, token(&DSColors::success), note));
    auto* noteTexts = makeColumn(2);
    noteTexts->addWidget(
        makeText(l10n("reportIssue.privacyProtected"), DSFont::bodyMedium(), token(&DSColors::textPrimary), note, 1));
    noteTexts->addWidget(
        makeText(l10n("reportIssue.privacyProtectedDesc"), DSFont::small(), token(&DSColors::textSecondary), note));
    noteRow->addLayout(noteTexts, 1);
    auto* preview = new ScreenBox(
        [](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, 4); }, note);
    preview->setObjectName(QStringLiteral("previewButton"));
    preview->setCursor(Qt::PointingHandCursor);
    auto* previewRow = makeRow(2, QMargins(8, 4, 8, 4));
    preview->setLayout(previewRow);
    previewRow->addWidget(
        makeText(l10n("reportIssue.preview"), DSFont::caption(), token(&DSColors::primary), preview, 1));
    previewRow->addWidget(new DSSymbol(QStringLiteral("eye"), 12, token(&DSColors::primary), preview));
    preview->setOnClick([this] { controller_->setShowBundlePreview(true); });
    noteRow->addWidget(preview);
    panelColumn->addWidget(note);
    panel_ = panel;
    column->addWidget(panel);
    return section;
}

QWidget* ReportIssueView::makeSendArea(QWidget* parent)
{
    auto* area = new QWidget(parent);
    auto* column = makeColumn(8);
    area->setLayout(column);
    auto* hint = new ScreenBox([](const DSColors& c, bool) { return frame(c.background(), std::nullopt, 6); }, area);
    hint->setObjectName(QStringLiteral("requiredHint"));
    hint->setOnClick({});
    auto* hintRow = makeRow(4, QMargins(12, 4, 12, 4));
    hint->setLayout(hintRow);
    hintRow->addWidget(new DSSymbol(QStringLiteral("info.circle.fill"), 12, token(&DSColors::textSecondary), hint));
    hintText_ = makeText(QString(), DSFont::caption(), token(&DSColors::textSecondary), hint, 1);
    hintRow->addWidget(hintText_);
    hint_ = hint;
    column->addWidget(hint, 0, Qt::AlignRight);

    auto* sendRow = makeRow(0);
    sendRow->addStretch(1);
    send_ = new ScreenBox({}, area);
    send_->setObjectName(QStringLiteral("sendButton"));
    send_->setCursor(Qt::PointingHandCursor);
    auto* buttonRow = makeRow(8, QMargins(24, 12, 24, 12));
    send_->setLayout(buttonRow);
    const ColorRole labelColor = [](const DSColors& c) {
        return c.isDark() ? DSColors::lightTextPrimary() : DSColors::white();
    };
    spinner_ = new DSSpinner(16, 0.8, labelColor, send_);
    sendSymbol_ = new DSSymbol(QStringLiteral("paperplane.fill"), 14, labelColor, send_);
    sendText_ = makeText(l10n("reportIssue.sendReport"), DSFont::bodyMedium(), labelColor, send_, 1);
    buttonRow->addWidget(spinner_);
    buttonRow->addWidget(sendSymbol_);
    buttonRow->addWidget(sendText_);
    send_->setOnClick([this] { controller_->pressSend(); });
    sendRow->addWidget(send_);
    column->addLayout(sendRow);
    return area;
}

QWidget* ReportIssueView::makeHelpCard()
{
    auto* card = new ScreenBox([](const DSColors& c, bool) { return frame(c.surface(), c.border(), 8); }, content());
    card->setObjectName(QStringLiteral("helpCard"));
    helpCard_ = card;
    card->setOnClick({});
    auto* column = makeColumn(12, QMargins(16, 16, 16, 16));
    card->setLayout(column);
    column->addWidget(
        makeText(l10n("reportIssue.whatHappensNext"), DSFont::bodyMedium(), token(&DSColors::textPrimary), card, 1));
    auto* steps = makeColumn(8);
    const char* keys[] = {"reportIssue.helpStep1", "reportIssue.helpStep2", "reportIssue.helpStep3"};
    for (int i = 0; i < 3; ++i) {
        auto* row = makeRow(8);
        auto* badge = new ScreenBox(
            [](const DSColors& c, bool) { return frame(withOpacity(c.primary(), 0.1), std::nullopt, -1); }, card);
        badge->setOnClick({});
        badge->setFixedSize(24, 24);
        auto* badgeRow = makeRow(0);
        badge->setLayout(badgeRow);
        auto* number = makeText(QLocale().toString(i + 1), DSFont::caption(), token(&DSColors::primary), badge, 1);
        number->setTextAlignment(Qt::AlignCenter);
        badgeRow->addWidget(number, 0, Qt::AlignCenter);
        row->addWidget(badge);
        row->addWidget(makeText(l10n(keys[i]), DSFont::body(), token(&DSColors::textSecondary), card), 1);
        steps->addLayout(row);
    }
    column->addLayout(steps);
    return card;
}

void ReportIssueView::applyEditorColors()
{
    for (QWidget* editor : std::initializer_list<QWidget*>{name_, email_, description_}) colorEditor(editor, 1.0);
    for (DetailField* f : {&steps_, &expected_, &useCase_, &tried_}) colorEditor(f->editor, 0.6);
}

void ReportIssueView::refresh()
{
    showDestination();
    const ReportIssueState& s = controller_->state();
    syncing_ = true;
    if (name_->text() != s.userName) name_->setText(s.userName);
    if (email_->text() != s.userEmail) email_->setText(s.userEmail);
    if (description_->toPlainText() != s.description) description_->setPlainText(s.description);
    const std::pair<DetailField*, const QString*> details[] = {
        {&steps_, &s.steps}, {&expected_, &s.expectedBehavior}, {&useCase_, &s.useCase}, {&tried_, &s.whatYouTried}};
    for (const auto& [field, text] : details)
        if (field->editor->toPlainText() != *text) field->editor->setPlainText(*text);
    syncing_ = false;

    for (int i = 0; i < 4; ++i) {
        const IssueCategory category = kIssueCategories[i];
        const bool selected = s.selectedCategory == category;
        CategoryTile& t = tiles_[i];
        t.tile->setFrame([category, selected](const DSColors& c, bool) {
            FrameSpec f =
                selected ? frame(withOpacity(accentOf(category, c), 0.08), withOpacity(accentOf(category, c), 0.3), 8)
                         : frame(c.background(), c.border(), 8);
            f.borderWidth = selected ? 2 : 1;
            return f;
        });
        t.circle->setFrame([category, selected](const DSColors& c, bool) {
            return frame(selected ? withOpacity(accentOf(category, c), 0.15) : c.background(), std::nullopt, -1);
        });
        t.symbol->setColorRole(selected ? ColorRole([category](const DSColors& c) { return accentOf(category, c); })
                                        : token(&DSColors::textSecondary));
        t.title->setColorRole(selected ? token(&DSColors::textPrimary) : token(&DSColors::textSecondary));
    }

    const auto outline = [](Field& field, const std::optional<QString>& message, bool filled, double radius) {
        field.box->setFrame([hasMessage = message.has_value(), filled, radius](const DSColors& c, bool) {
            const QColor border = hasMessage ? c.error() : filled ? withOpacity(c.primary(), 0.5) : c.border();
            return frame(c.background(), border, radius);
        });
        field.message->setVisible(message.has_value());
        if (message) field.messageText->setText(*message);
    };
    outline(nameField_, nameError(s), !s.userName.isEmpty(), 6);
    outline(emailField_, emailError(s), isEmailFilled(s.userEmail), 6);
    outline(descriptionField_, descriptionError(s), !s.description.isEmpty(), 8);
    descriptionTitle_->setText(issueCategoryDescriptionTitle(s.selectedCategory));
    description_->setPlaceholderText(issueCategoryDescriptionPlaceholder(s.selectedCategory));

    steps_.block->setVisible(s.selectedCategory == IssueCategory::bug);
    expected_.block->setVisible(s.selectedCategory == IssueCategory::bug);
    useCase_.block->setVisible(s.selectedCategory == IssueCategory::feature);
    tried_.block->setVisible(s.selectedCategory == IssueCategory::question);

    if (attach_->isOn() != s.attachDiagnostic) attach_->setOn(s.attachDiagnostic);
    badge_->setVisible(s.attachDiagnostic && s.selectedCategory == IssueCategory::bug);
    panel_->setVisible(s.attachDiagnostic);

    const std::optional<QString> hint = s.isSubmitting ? std::nullopt : requiredHint(s);
    hint_->setVisible(hint.has_value());
    if (hint) hintText_->setText(*hint);
    const bool full = isFormValid(s) && !s.isSubmitting;
    send_->setFrame([full](const DSColors& c, bool) {
        return frame(full ? c.primary() : withOpacity(c.primary(), 0.3), std::nullopt, 8);
    });
    send_->setClickEnabled(!s.isSubmitting);
    send_->setCursor(s.isSubmitting ? Qt::ArrowCursor : Qt::PointingHandCursor);
    spinner_->setVisible(s.isSubmitting);
    sendSymbol_->setVisible(!s.isSubmitting);
    sendText_->setText(l10n(s.isSubmitting ? "reportIssue.sending" : "reportIssue.sendReport"));

    showAlerts();
    if (s.showBundlePreview && !preview_) showPreview();
}

void ReportIssueView::showPreview()
{
    preview_ = new BundlePreviewSheet(*services_, this);
    preview_->setAttribute(Qt::WA_DeleteOnClose);
    connect(preview_, &QDialog::finished, this, [this] { controller_->setShowBundlePreview(false); });
    preview_->open();
}

void ReportIssueView::showAlerts()
{
    const ReportIssueState& s = controller_->state();
    if (s.showSuccessAlert && !successAlert_) {
        const QString message =
            s.usedFallback ? l10n("reportIssue.fallbackMessage")
                           : L10n::format(QStringLiteral("reportIssue.successMessage"), {L10n::arg(s.userEmail)});
        // A message handed to the mail program is prepared, not sent: the user still sends it there.
        const QString title = l10n(s.usedFallback ? "reportIssue.messagePrepared" : "reportIssue.reportSent");
        auto* alert = new QMessageBox(QMessageBox::Information, title, title, QMessageBox::NoButton, this);
        alert->setObjectName(QStringLiteral("successAlert"));
        alert->setInformativeText(message);
        alert->addButton(l10n("actions.ok"), QMessageBox::AcceptRole);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        connect(alert, &QMessageBox::finished, this, [this] { controller_->confirmSuccess(); });
        showTextsAsPlain(alert);
        successAlert_ = alert;
        alert->open();
    }
    if (s.showErrorAlert && s.mailHandoffFailed && !errorAlert_) {
        // No mail program took the report: the form keeps its content, and the prepared text and the address can be
        // copied to send it another way.
        auto* alert = new QMessageBox(QMessageBox::Warning, l10n("reportIssue.notHandedOver"),
                                      l10n("reportIssue.notHandedOver"), QMessageBox::NoButton, this);
        alert->setObjectName(QStringLiteral("handoffAlert"));
        QString info = s.errorMessage;
        if (!s.handoffAddress.isEmpty())
            info += QStringLiteral("\n\n") +
                    L10n::format(QStringLiteral("reportIssue.supportAddressIs"), {L10n::arg(s.handoffAddress)});
        alert->setInformativeText(info);
        alert->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPushButton* copyText = alert->addButton(l10n("reportIssue.copyReportText"), QMessageBox::ActionRole);
        copyText->setObjectName(QStringLiteral("copyReportTextButton"));
        QPushButton* copyAddress = nullptr;
        if (!s.handoffAddress.isEmpty()) {
            copyAddress = alert->addButton(l10n("reportIssue.copyAddress"), QMessageBox::ActionRole);
            copyAddress->setObjectName(QStringLiteral("copyAddressButton"));
        }
        QPushButton* ok = alert->addButton(l10n("actions.ok"), QMessageBox::AcceptRole);
        alert->setEscapeButton(ok);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        const QString text = s.handoffText;
        const QString address = s.handoffAddress;
        connect(alert, &QMessageBox::buttonClicked, this, [copyText, copyAddress, text, address](QAbstractButton* b) {
            if (b == copyText) QGuiApplication::clipboard()->setText(text);
            if (copyAddress && b == copyAddress) QGuiApplication::clipboard()->setText(address);
        });
        connect(alert, &QMessageBox::finished, this, [this] {
            if (controller_->state().showErrorAlert) controller_->dismissError();
        });
        showTextsAsPlain(alert);
        errorAlert_ = alert;
        alert->open();
    }
    if (s.showErrorAlert && !errorAlert_) {
        auto* alert = new QMessageBox(QMessageBox::Warning, l10n("reportIssue.failedToSend"),
                                      l10n("reportIssue.failedToSend"), QMessageBox::NoButton, this);
        alert->setObjectName(QStringLiteral("errorAlert"));
        alert->setInformativeText(s.errorMessage);
        // Both as actions, so they stay in this order: "Try Again", then "Use E-mail Instead".
        QPushButton* retry = alert->addButton(l10n("reportIssue.tryAgain"), QMessageBox::ActionRole);
        QPushButton* mail = alert->addButton(l10n("reportIssue.useEmailInstead"), QMessageBox::ActionRole);
        alert->setEscapeButton(retry);
        retry->setObjectName(QStringLiteral("tryAgainButton"));
        mail->setObjectName(QStringLiteral("useEmailButton"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        connect(alert, &QMessageBox::buttonClicked, this, [this, mail](QAbstractButton* button) {
            if (button == mail)
                controller_->useEmailInstead();
            else
                controller_->dismissError();
        });
        connect(alert, &QMessageBox::rejected, this, [this] {
            if (controller_->state().showErrorAlert) controller_->dismissError();
        });
        showTextsAsPlain(alert);
        errorAlert_ = alert;
        alert->open();
    }
}

}  // namespace tc
