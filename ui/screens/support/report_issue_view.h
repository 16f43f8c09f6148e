#pragma once

// The problem-report form: header, form card (category tiles, contact fields, description, the selected
// category's detail fields, diagnostics switch and panel, send area), the what-happens-next card, the bundle
// preview sheet and the success and failure alerts. The behaviour is ReportIssueController's.

#include "ui/screens/common/screen_frame.h"
#include "ui/screens/support/report_issue_model.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

#include <array>
#include <memory>

class QLineEdit;

class QPlainTextEdit;

namespace tc {

class DSSpinner;
class DSSwitch;
struct ScreenEnvironment;

// The sheet that shows the diagnostic bundle as JSON, 600 by 500; "status.loading" until the bundle arrives.
class BundlePreviewSheet : public QDialog {
    Q_OBJECT
public:
    BundlePreviewSheet(ReportIssueServices& services, QWidget* parent = nullptr);
    QString bundleJSON() const;

private:
    QPlainTextEdit* text_;
};

class ReportIssueView : public ScreenPage {
    Q_OBJECT
public:
    // `services` must outlive the view; null: the form collects an empty bundle and can neither send nor open mail.
    ReportIssueView(const ScreenEnvironment& env, ReportIssueServices* services, QWidget* parent = nullptr);
    ~ReportIssueView() override;

    ReportIssueController& controller() { return *controller_; }
    QMessageBox* successAlert() const { return successAlert_; }
    QMessageBox* errorAlert() const { return errorAlert_; }
    BundlePreviewSheet* previewSheet() const { return preview_; }

protected:
    void refresh() override;

private:
    struct DetailField {
        QWidget* block = nullptr;
        QPlainTextEdit* editor = nullptr;
    };
    struct CategoryTile {
        ScreenBox* tile = nullptr;
        ScreenBox* circle = nullptr;
        DSSymbol* symbol = nullptr;
        DSText* title = nullptr;
    };
    struct Field {
        ScreenBox* box = nullptr;
        QWidget* message = nullptr;
        DSText* messageText = nullptr;
    };

    QWidget* makeHeader();
    QWidget* makeCard();
    QWidget* makeCategorySection(QWidget* parent);
    QWidget* makeContactSection(QWidget* parent);
    QWidget* makeDescriptionSection(QWidget* parent);
    DetailField makeDetailField(QWidget* parent, const char* titleKey, const char* symbol, const char* noteKey,
                                const char* placeholderKey, int minHeight,
                                void (ReportIssueController::*set)(const QString&));
    QWidget* makeDiagnosticsSection(QWidget* parent);
    QWidget* makeSendArea(QWidget* parent);
    QWidget* makeHelpCard();
    void showDestination();
    Field makeMessageRow(QWidget* parent);
    void applyEditorColors();
    void showAlerts();
    void showPreview();

    std::unique_ptr<ReportIssueServices> ownServices_;
    ReportIssueServices* services_;
    ReportIssueController* controller_;
    bool syncing_ = false;

    DSText* destination_ = nullptr;  // where the report goes, at the top
    QWidget* helpCard_ = nullptr;    // what happens next: only where the report reaches someone

    std::array<CategoryTile, 4> tiles_;
    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    Field nameField_;
    Field emailField_;
    Field descriptionField_;
    DSText* descriptionTitle_ = nullptr;
    DetailField steps_;
    DetailField expected_;
    DetailField useCase_;
    DetailField tried_;
    DSSwitch* attach_ = nullptr;
    QWidget* badge_ = nullptr;
    QWidget* panel_ = nullptr;
    QWidget* hint_ = nullptr;
    DSText* hintText_ = nullptr;
    ScreenBox* send_ = nullptr;
    DSSpinner* spinner_ = nullptr;
    DSSymbol* sendSymbol_ = nullptr;
    DSText* sendText_ = nullptr;
    QPointer<QMessageBox> successAlert_;
    QPointer<QMessageBox> errorAlert_;
    QPointer<BundlePreviewSheet> preview_;
};

}  // namespace tc
