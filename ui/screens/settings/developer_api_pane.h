#pragma once

// The developer API pane: the switch that starts and stops the loopback server with its status line, the
// port with its Apply button, the endpoints with a test request to the running server (127.0.0.1 only,
// never through a proxy) and the prompt for an AI assistant, copied to the clipboard.

#include "ui/screens/settings/system_pane.h"

#include <optional>

class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;

namespace tc {

class DevAPIServer;
class DSButton;
class DSSwitch;
class DSText;

class DeveloperAPIPane final : public SystemPane {
    Q_OBJECT
public:
    // `server` may be null (the pane says the developer API is unavailable).
    explicit DeveloperAPIPane(DevAPIServer* server, QWidget* parent = nullptr);

    // The switch's action: stores the flag, then starts or stops the server.
    void setServerEnabled(bool enabled);
    // The Apply button's action (nothing unless the port text reads as a whole number).
    void applyPort();
    // The test button's action.
    void runTest();
    // The copy button's action.
    void copyPrompt();

    bool testing() const { return testing_; }
    const std::optional<QString>& testResult() const { return testResult_; }
    bool copied() const { return copied_; }

protected:
    void refresh() override;

private:
    void testFinished(QNetworkReply* reply);

    DevAPIServer* server_;
    QNetworkAccessManager* network_ = nullptr;
    std::optional<QString> testResult_;
    bool testing_ = false;
    bool copied_ = false;

    DSSwitch* switch_ = nullptr;
    DSText* status_ = nullptr;
    QLineEdit* port_ = nullptr;
    DSButton* apply_ = nullptr;
    QWidget* endpointsCard_ = nullptr;
    QWidget* assistantCard_ = nullptr;
    DSButton* test_ = nullptr;
    DSText* openAPI_ = nullptr;
    QPlainTextEdit* result_ = nullptr;
    DSButton* copy_ = nullptr;
    DSButton* copiedButton_ = nullptr;
};

}  // namespace tc
