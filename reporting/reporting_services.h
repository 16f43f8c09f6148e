#pragma once

// The application's support services: the settings read once from the standard defaults, the sign-in client
// (keychain-backed), the backend sign-in and the support e-mail service. Made on first use (main thread) and kept
// until the process ends.

#include "reporting/auth_client.h"
#include "reporting/backend_auth_manager.h"
#include "reporting/support_email_service.h"
#include "reporting/support_settings.h"

namespace tc {

struct ReportingServices {
    SupportSettings settings;
    HttpAuthClient* authClient = nullptr;
    BackendAuthManager* auth = nullptr;
    SupportEmailService* email = nullptr;

    static ReportingServices& shared();
};

}  // namespace tc
