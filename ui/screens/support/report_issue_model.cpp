#include "ui/screens/support/report_issue_model.h"

#include <QUrl>
#include "ui/screens/common/screen_shorthands.h"

#include "core/l10n.h"
#include "reporting/mailto.h"
#include "reporting/support_settings.h"

#include <QPointer>
#include <QStringDecoder>
#include <QStringList>

namespace tc {

namespace {

bool isBlankChar(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029) ||
           c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85);
}

}  // namespace

const IssueCategoryInfo& issueCategoryInfo(IssueCategory category)
{
    static const IssueCategoryInfo infos[] = {
        {"bug", "reportIssue.category.bug", "reportIssue.describeBug", "reportIssue.bugPlaceholder",
         "reportIssue.short.bug", "ladybug.fill"},
        {"feature", "reportIssue.category.feature", "reportIssue.describeIdea", "reportIssue.featurePlaceholder",
         "reportIssue.short.feature", "lightbulb.fill"},
        {"question", "reportIssue.category.question", "reportIssue.needHelpWith", "reportIssue.questionPlaceholder",
         "reportIssue.short.question", "questionmark.circle.fill"},
        {"other", "reportIssue.category.other", "reportIssue.tellUsMore", "reportIssue.otherPlaceholder",
         "reportIssue.short.other", "ellipsis.circle.fill"},
    };
    return infos[static_cast<int>(category)];
}

QString issueCategoryTitle(IssueCategory category) { return l10n(issueCategoryInfo(category).titleKey); }

QString issueCategoryDescriptionTitle(IssueCategory category)
{
    return l10n(issueCategoryInfo(category).descriptionTitleKey);
}

QString issueCategoryDescriptionPlaceholder(IssueCategory category)
{
    return l10n(issueCategoryInfo(category).descriptionPlaceholderKey);
}

QString trimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlankChar(text[start])) ++start;
    while (end > start && isBlankChar(text[end - 1])) --end;
    return text.mid(start, end - start);
}

bool isBlank(const QString& text)
{
    for (const QChar c : text)
        if (!isBlankChar(c) && !isLineBreak(c)) return false;
    return true;
}

bool isWellFormedEmail(const QString& address)
{
    const QString text = trimBlanks(address);
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || text.size() > 254) return false;
    const QString local = text.left(at);
    const QString domain = text.mid(at + 1);
    // The local part: printable, no blank, none of the characters that only a quoted form may hold, no empty dot
    // part.
    if (local.size() > 64 || local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.')) ||
        local.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : local) {
        if (c.isSpace() || c.category() == QChar::Other_Control || QStringLiteral("@<>()[],;:\\\"").contains(c))
            return false;
    }
    // The domain: at least two dot-separated labels of letters, digits and inner hyphens (international names in
    // their ASCII form), the last one not all digits.
    const QByteArray ace = QUrl::toAce(domain);
    if (ace.isEmpty() || ace.size() > 253) return false;
    const QList<QByteArray> labels = ace.split('.');
    if (labels.size() < 2) return false;
    for (const QByteArray& label : labels) {
        if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-')) return false;
        for (const char c : label) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            if (!ok) return false;
        }
    }
    const QByteArray& top = labels.last();
    return std::any_of(top.begin(), top.end(), [](char c) { return !(c >= '0' && c <= '9'); });
}

std::optional<QString> emailDomain(const QString& address)
{
    const QString text = trimBlanks(address).toLower();
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at < 0) return std::nullopt;
    const QString domain = text.mid(at + 1);
    if (domain.isEmpty()) return std::nullopt;
    return domain;
}

std::optional<QString> nameError(const ReportIssueState& state)
{
    if (!state.hasEditedName) return std::nullopt;
    if (trimBlanks(state.userName).isEmpty()) return l10n("reportIssue.enterName");
    return std::nullopt;
}

std::optional<QString> emailError(const ReportIssueState& state)
{
    if (!state.hasEditedEmail) return std::nullopt;
    const QString trimmed = trimBlanks(state.userEmail);
    if (trimmed.isEmpty()) return l10n("reportIssue.enterEmail");
    if (!trimmed.contains(QLatin1Char('@'))) return l10n("reportIssue.invalidEmailMissingAt");
    if (!isWellFormedEmail(trimmed)) return l10n("reportIssue.invalidEmail");
    return std::nullopt;
}

std::optional<QString> descriptionError(const ReportIssueState& state)
{
    if (!state.hasEditedDescription) return std::nullopt;
    if (isBlank(state.description)) return l10n("reportIssue.describeIssue");
    return std::nullopt;
}

bool isEmailValid(const QString& address)
{
    const QString trimmed = trimBlanks(address);
    return !trimmed.isEmpty() && isWellFormedEmail(trimmed);
}

bool isFormValid(const ReportIssueState& state)
{
    return !trimBlanks(state.userName).isEmpty() && isEmailValid(state.userEmail) && !isBlank(state.description);
}

bool isEmailFilled(const QString& address) { return !address.isEmpty() && isWellFormedEmail(address); }

std::optional<QString> requiredHint(const ReportIssueState& state)
{
    QStringList missing;
    if (trimBlanks(state.userName).isEmpty()) missing << l10n("reportIssue.name");
    if (trimBlanks(state.userEmail).isEmpty())
        missing << l10n("reportIssue.email");
    else if (!isEmailValid(state.userEmail))
        missing << l10n("reportIssue.validEmail");
    if (isBlank(state.description)) missing << l10n("reportIssue.description");
    if (missing.isEmpty()) return std::nullopt;
    return L10n::format(QStringLiteral("reportIssue.required"), {L10n::arg(missing.join(QStringLiteral(", ")))});
}

QString buildReportText(const ReportIssueState& state)
{
    QStringList lines;
    lines << QStringLiteral("Type: ") + issueCategoryTitle(state.selectedCategory) << QString()
          << QStringLiteral("Description:") << state.description;
    switch (state.selectedCategory) {
    case IssueCategory::bug:
        lines << QString() << QStringLiteral("Steps to Reproduce:")
              << (state.steps.isEmpty() ? QStringLiteral("Not provided") : state.steps);
        if (!state.expectedBehavior.isEmpty())
            lines << QString() << QStringLiteral("Expected Behavior:") << state.expectedBehavior;
        break;
    case IssueCategory::feature:
        if (!state.useCase.isEmpty()) lines << QString() << QStringLiteral("Use Case:") << state.useCase;
        break;
    case IssueCategory::question:
        if (!state.whatYouTried.isEmpty())
            lines << QString() << QStringLiteral("What I've Tried:") << state.whatYouTried;
        break;
    case IssueCategory::other: break;
    }
    return lines.join(QLatin1Char('\n'));
}

QString reportSubject(const ReportIssueState& state, const QString& version)
{
    return QStringLiteral("[") + issueCategoryTitle(state.selectedCategory) + QStringLiteral("] Tesmir v") + version;
}

QString fallbackBody(const ReportIssueState& state, const DiagnosticBundle& bundle)
{
    QString body = buildReportText(state) + QStringLiteral("\n\n---\n");
    body += QStringLiteral("System: ") + bundle.macOSVersion + QLatin1Char('\n');
    body += QStringLiteral("Hardware: ") + bundle.hardwareModel + QLatin1Char('\n');
    body += QStringLiteral("Tesmir: ") + bundle.tesmirVersion + QStringLiteral(" (build ") + bundle.tesmirBuild +
            QStringLiteral(")\n");
    body += QStringLiteral("Profile: ") + bundle.activeProfileName;
    if (state.attachDiagnostic)
        body += QStringLiteral("\n\n") + QString::fromUtf8("\xF0\x9F\x93\x8E") +
                QStringLiteral(" Diagnostic bundle attached separately");
    return body;
}

std::optional<QString> bundleJsonText(const DiagnosticBundle& bundle)
{
    const std::optional<QByteArray> bytes = bundle.encodeJSON();
    if (!bytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

ReportIssueServices::~ReportIssueServices() = default;

ReportIssueController::ReportIssueController(ReportIssueServices& services, QObject* parent)
    : QObject(parent), services_(services)
{}

void ReportIssueController::setUserName(const QString& text)
{
    if (text == state_.userName) return;
    state_.userName = text;
    state_.hasEditedName = true;
    emitChanged();
}

void ReportIssueController::setUserEmail(const QString& text)
{
    if (text == state_.userEmail) return;
    state_.userEmail = text;
    state_.hasEditedEmail = true;
    emitChanged();
}

void ReportIssueController::setDescription(const QString& text)
{
    if (text == state_.description) return;
    state_.description = text;
    state_.hasEditedDescription = true;
    emitChanged();
}

void ReportIssueController::setSteps(const QString& text)
{
    if (text == state_.steps) return;
    state_.steps = text;
    emitChanged();
}

void ReportIssueController::setExpectedBehavior(const QString& text)
{
    if (text == state_.expectedBehavior) return;
    state_.expectedBehavior = text;
    emitChanged();
}

void ReportIssueController::setUseCase(const QString& text)
{
    if (text == state_.useCase) return;
    state_.useCase = text;
    emitChanged();
}

void ReportIssueController::setWhatYouTried(const QString& text)
{
    if (text == state_.whatYouTried) return;
    state_.whatYouTried = text;
    emitChanged();
}

void ReportIssueController::setAttachDiagnostic(bool on)
{
    if (on == state_.attachDiagnostic) return;
    state_.attachDiagnostic = on;
    emitChanged();
}

void ReportIssueController::selectCategory(IssueCategory category)
{
    state_.selectedCategory = category;
    state_.steps.clear();
    state_.expectedBehavior.clear();
    state_.useCase.clear();
    state_.whatYouTried.clear();
    emitChanged();
}

bool ReportIssueController::pressSend()
{
    state_.hasEditedName = true;
    state_.hasEditedEmail = true;
    state_.hasEditedDescription = true;
    if (!isFormValid(state_) || state_.isSubmitting) {
        emitChanged();
        return false;
    }
    state_.isSubmitting = true;
    state_.usedFallback = false;
    emitChanged();
    submitReport();
    return true;
}

void ReportIssueController::setShowBundlePreview(bool shown)
{
    if (shown == state_.showBundlePreview) return;
    state_.showBundlePreview = shown;
    emitChanged();
}

void ReportIssueController::confirmSuccess()
{
    state_.showSuccessAlert = false;
    resetForm();
}

void ReportIssueController::dismissError()
{
    state_.showErrorAlert = false;
    state_.mailHandoffFailed = false;
    emitChanged();
}

void ReportIssueController::useEmailInstead()
{
    state_.showErrorAlert = false;
    state_.mailHandoffFailed = false;
    emitChanged();
    openEmailFallback(nullptr);
}

void ReportIssueController::submitReport()
{
    QPointer<ReportIssueController> self(this);
    services_.collectBundle([self](std::shared_ptr<const DiagnosticBundle> bundle) {
        if (!self || !bundle) return;
        const ReportIssueState& s = self->state_;
        const QString text = buildReportText(s);
        std::optional<QString> diagnosticInfo;
        if (s.attachDiagnostic) diagnosticInfo = bundleJsonText(*bundle);
        const QString subject = reportSubject(s, bundle->tesmirVersion);
        self->services_.send(trimBlanks(s.userName), trimBlanks(s.userEmail), subject, text, diagnosticInfo,
                             [self, bundle](SendEmailResult result) {
                                 if (self) self->handleSendResult(result, bundle);
                             });
    });
}

void ReportIssueController::handleSendResult(const SendEmailResult& result,
                                             std::shared_ptr<const DiagnosticBundle> bundle)
{
    state_.isSubmitting = false;
    if (std::holds_alternative<SendEmailResponse>(result)) {
        state_.showSuccessAlert = true;
        emitChanged();
        return;
    }
    const SendEmailError& error = std::get<SendEmailError>(result);
    if (error.kind == SendEmailError::Kind::notAuthenticated && !services_.isConfigured()) {
        emitChanged();
        openEmailFallback(std::move(bundle));
        return;
    }
    state_.errorMessage = error.description();
    state_.showErrorAlert = true;
    emitChanged();
}

std::optional<QUrl> ReportIssueController::fallbackUrl(const DiagnosticBundle& bundle) const
{
    return buildMailtoUrl(services_.fallbackAddress(),
                          {{QStringLiteral("subject"), reportSubject(state_, bundle.tesmirVersion)},
                           {QStringLiteral("body"), fallbackBody(state_, bundle)}});
}

void ReportIssueController::openEmailFallback(std::shared_ptr<const DiagnosticBundle> bundle)
{
    if (fallbackRunning_) return;
    fallbackRunning_ = true;
    if (bundle) {
        finishFallback(std::move(bundle));
        return;
    }
    QPointer<ReportIssueController> self(this);
    services_.collectBundle([self](std::shared_ptr<const DiagnosticBundle> collected) {
        if (self) self->finishFallback(std::move(collected));
    });
}

void ReportIssueController::finishFallback(std::shared_ptr<const DiagnosticBundle> bundle)
{
    QPointer<ReportIssueController> self(this);
    const auto openMail = [self, bundle] {
        if (!self) return;
        const QString address = self->services_.fallbackAddress().trimmed();
        const QString subject = reportSubject(self->state_, bundle ? bundle->tesmirVersion : QString());
        QString text = address.isEmpty() ? QString() : QStringLiteral("To: ") + address + QLatin1Char('\n');
        text += QStringLiteral("Subject: ") + subject + QStringLiteral("\n\n") +
                (bundle ? fallbackBody(self->state_, *bundle) : buildReportText(self->state_));
        const auto fail = [self, text, address](const QString& why) {
            if (!self) return;
            self->fallbackRunning_ = false;
            self->state_.usedFallback = false;
            self->state_.mailHandoffFailed = true;
            self->state_.handoffText = text;
            self->state_.handoffAddress = address;
            self->state_.errorMessage = why;
            self->state_.showErrorAlert = true;
            self->emitChanged();
        };
        // A message without a recipient is no report: nothing is handed over, the text is offered instead.
        if (address.isEmpty()) return fail(l10n("reportIssue.noSupportAddress"));
        const std::optional<QUrl> url = bundle ? self->fallbackUrl(*bundle) : std::nullopt;
        if (!url) return fail(l10n("reportIssue.mailOpenFailed"));
        self->services_.openUrl(*url, [self, fail](std::optional<QString> failure) {
            if (!self) return;
            if (failure) {
                fail(l10n("reportIssue.mailOpenFailed") + QLatin1Char(' ') + *failure);
                return;
            }
            self->fallbackRunning_ = false;
            self->state_.usedFallback = true;
            self->state_.mailHandoffFailed = false;
            self->state_.showSuccessAlert = true;
            self->emitChanged();
        });
    };
    if (!bundle || !state_.attachDiagnostic) {
        openMail();
        return;
    }
    services_.exportZip(bundle, [self, openMail](std::optional<QString> zip) {
        if (!self) return;
        if (zip) self->services_.reveal(*zip);
        openMail();
    });
}

void ReportIssueController::resetForm()
{
    state_.userName.clear();
    state_.userEmail.clear();
    state_.description.clear();
    state_.steps.clear();
    state_.expectedBehavior.clear();
    state_.useCase.clear();
    state_.whatYouTried.clear();
    state_.selectedCategory = IssueCategory::bug;
    state_.attachDiagnostic = true;
    state_.hasEditedName = false;
    state_.hasEditedEmail = false;
    state_.hasEditedDescription = false;
    emitChanged();
}

ReportDestination reportDestination(bool configured, const std::optional<QString>& serviceHost,
                                    const QString& fallbackAddress)
{
    if (configured)
        return {serviceHost ? L10n::format(QStringLiteral("reportIssue.goesTo.service"), {L10n::arg(*serviceHost)})
                            : L10n::string(QStringLiteral("reportIssue.goesTo.serviceUnnamed")),
                false};
    if (!fallbackAddress.isEmpty())
        return {L10n::format(QStringLiteral("reportIssue.goesTo.mail"), {L10n::arg(fallbackAddress)}), false};
    return {L10n::format(QStringLiteral("reportIssue.goesTo.nowhere"),
                         {L10n::arg(QString::fromLatin1(SupportSettings::fallbackAddressKey))}),
            true};
}

}  // namespace tc
