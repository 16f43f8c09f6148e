#pragma once

// The problem-report form without widgets: its state, the four categories, the checks of the name, e-mail and
// description, the subject and report text, the missing-fields hint, the e-mail fallback's body and address, and
// the controller that submits a report (bundle collected off the UI thread, then the support service) and applies
// the result. Everything runs on the main thread; the services behind it come through ReportIssueServices, so
// tests drive it with fakes.

#include "core/diagnostics/diagnostic_bundle.h"
#include "reporting/support_email_service.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace tc {

enum class IssueCategory { bug, feature, question, other };

inline constexpr std::array<IssueCategory, 4> kIssueCategories{IssueCategory::bug, IssueCategory::feature,
                                                               IssueCategory::question, IssueCategory::other};

struct IssueCategoryInfo {
    const char* rawValue;
    const char* titleKey;
    const char* descriptionTitleKey;
    const char* descriptionPlaceholderKey;
    const char* shortTitleKey;
    const char* symbol;
};
const IssueCategoryInfo& issueCategoryInfo(IssueCategory category);
// The localised texts.
QString issueCategoryTitle(IssueCategory category);
QString issueCategoryDescriptionTitle(IssueCategory category);
QString issueCategoryDescriptionPlaceholder(IssueCategory category);

// Removes spaces and tabs (Unicode space separators and the tab) at both ends; line breaks stay.
QString trimBlanks(const QString& text);
// Trimmed, and also without line breaks at both ends: what must be non-empty for a required text.
bool isBlank(const QString& text);

// A well-formed address (trimmed): a local part of at most 64 printable characters without blanks, the specials
// that need quoting ("@<>()[],;:\\ and the double quote) or an empty dot part, then "@" and a domain of at least
// two dot-separated labels of letters, digits and inner hyphens (international names in their ASCII form), the
// last not all digits. Any provider's address passes.
bool isWellFormedEmail(const QString& address);
// The text after the last "@" of the trimmed, lower-cased address; none without "@" or with nothing after it.
std::optional<QString> emailDomain(const QString& address);

struct ReportIssueState {
    QString userName;
    QString userEmail;
    QString description;
    QString steps;
    QString expectedBehavior;
    QString useCase;
    QString whatYouTried;
    bool attachDiagnostic = true;
    IssueCategory selectedCategory = IssueCategory::bug;
    bool isSubmitting = false;
    bool showBundlePreview = false;
    bool showSuccessAlert = false;
    bool showErrorAlert = false;
    QString errorMessage;
    bool usedFallback = false;
    // The e-mail fallback could not hand the report to a mail program (none is set up to take it, or no support
    // address is set up): the failure alert says so and offers the prepared text and the address to copy; the form
    // keeps its content.
    bool mailHandoffFailed = false;
    QString handoffText;     // the prepared message: "To:" (when there is an address), "Subject:", then the body
    QString handoffAddress;  // the support address; empty when none is set up
    bool hasEditedName = false;
    bool hasEditedEmail = false;
    bool hasEditedDescription = false;
};

// The inline messages (localised), none while the field is unedited or passes.
std::optional<QString> nameError(const ReportIssueState& state);
std::optional<QString> emailError(const ReportIssueState& state);
std::optional<QString> descriptionError(const ReportIssueState& state);
// The e-mail part of the validity rule: a well-formed address.
bool isEmailValid(const QString& address);
bool isFormValid(const ReportIssueState& state);
// The outline's "filled" condition of the e-mail field.
bool isEmailFilled(const QString& address);
// The missing-fields hint ("reportIssue.required" filled with the missing items), none when the form is valid.
std::optional<QString> requiredHint(const ReportIssueState& state);

// The report text: "Type: <title>", the description and the selected category's details, joined by "\n".
QString buildReportText(const ReportIssueState& state);
// "[<title>] Tesmir v<version>".
QString reportSubject(const ReportIssueState& state, const QString& version);
// The e-mail fallback's body: the report text, "---" and the system lines, and the paperclip line when the
// diagnostics are attached.
QString fallbackBody(const ReportIssueState& state, const DiagnosticBundle& bundle);

// The services behind the form. Every answer comes back on the main thread.
class ReportIssueServices {
public:
    virtual ~ReportIssueServices();
    // Collects a fresh diagnostic bundle off the UI thread.
    virtual void collectBundle(std::function<void(std::shared_ptr<const DiagnosticBundle>)> done) = 0;
    // Zips the bundle in the private temporary folder off the UI thread; the archive's path or none.
    virtual void exportZip(std::shared_ptr<const DiagnosticBundle> bundle,
                           std::function<void(std::optional<QString>)> done) = 0;
    // Shows the file in the file manager (off the UI thread; the outcome is not awaited).
    virtual void reveal(const QString& path) = 0;
    // Hands the address to its default handler (the desktop's mail program for a "mailto:") and reports on the main
    // thread why that failed; none when a program took it.
    virtual void openUrl(const QUrl& url, std::function<void(std::optional<QString> failure)> done) = 0;
    virtual void send(const QString& name, const QString& email, const QString& reason, const QString& message,
                      const std::optional<QString>& diagnosticInfo, std::function<void(SendEmailResult)> done) = 0;
    // The backend is configured (both endpoints set and acceptable).
    virtual bool isConfigured() const = 0;
    // The fallback's recipient; empty for none.
    virtual QString fallbackAddress() const = 0;
    // The host of the support service the report is sent to, when one is configured and known.
    virtual std::optional<QString> serviceHost() const { return std::nullopt; }
};

// Where a report goes, said at the top of the form before anything is written: the support service (by its host),
// the mail program with the support address, or nowhere, with what the user can do then (copy the text; the
// setting that takes an address). `warning` for nowhere.
struct ReportDestination {
    QString text;
    bool warning = false;
    friend bool operator==(const ReportDestination&, const ReportDestination&) = default;
};
ReportDestination reportDestination(bool configured, const std::optional<QString>& serviceHost,
                                    const QString& fallbackAddress);

// The form's behaviour over its state. `changed` follows every change of the state.
class ReportIssueController : public QObject {
    Q_OBJECT
public:
    // `services` must outlive the controller.
    explicit ReportIssueController(ReportIssueServices& services, QObject* parent = nullptr);

    const ReportIssueState& state() const { return state_; }

    // Field edits (the edited flags are set on every change).
    void setUserName(const QString& text);
    void setUserEmail(const QString& text);
    void setDescription(const QString& text);
    void setSteps(const QString& text);
    void setExpectedBehavior(const QString& text);
    void setUseCase(const QString& text);
    void setWhatYouTried(const QString& text);
    void setAttachDiagnostic(bool on);
    // Selects the category and empties the four detail texts, also when it was selected already.
    void selectCategory(IssueCategory category);
    // The send button: marks the three fields edited; with a valid form and no submission running, starts one.
    // True when a submission started.
    bool pressSend();
    // The preview sheet: shown / closed.
    void setShowBundlePreview(bool shown);
    // The success alert's OK: closes it and resets the form.
    void confirmSuccess();
    // The failure alert: "Try again" only closes it; "Use e-mail instead" closes it and opens the fallback with a
    // fresh bundle.
    void dismissError();
    void useEmailInstead();

    // The submission's steps (public for tests).
    void submitReport();
    void handleSendResult(const SendEmailResult& result, std::shared_ptr<const DiagnosticBundle> bundle);
    void openEmailFallback(std::shared_ptr<const DiagnosticBundle> bundle);
    void resetForm();

    // The mailto address of the fallback for this state and bundle; none when it cannot be formed.
    std::optional<QUrl> fallbackUrl(const DiagnosticBundle& bundle) const;

signals:
    void changed();

private:
    void finishFallback(std::shared_ptr<const DiagnosticBundle> bundle);
    void emitChanged() { emit changed(); }

    ReportIssueServices& services_;
    ReportIssueState state_;
    bool fallbackRunning_ = false;
};

}  // namespace tc

namespace tc {
// The bundle's JSON as the preview and the request carry it; none when it cannot be encoded or is not UTF-8.
std::optional<QString> bundleJsonText(const DiagnosticBundle& bundle);
}  // namespace tc
