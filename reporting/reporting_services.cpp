#include "reporting/reporting_services.h"

#include "core/logger.h"
#include "monitoring/notifications/keychain.h"
#include "platform/clock.h"
#include "platform/defaults.h"

namespace tc {

ReportingServices& ReportingServices::shared()
{
    static ReportingServices* services = [] {
        auto* s = new ReportingServices;
        TesmirLogger& logger = TesmirLogger::shared();
        s->settings = SupportSettings::fromDefaults(UserDefaults::standard(), logger);
        s->authClient = new HttpAuthClient(s->settings, s->settings.isConfigured() ? &Keychain::shared() : nullptr);
        s->auth = new BackendAuthManager(*s->authClient, Clock::system(), logger);
        s->email = new SupportEmailService(s->settings.isConfigured() ? s->settings.endpoint : std::nullopt, *s->auth,
                                           Clock::system(), logger);
        return s;
    }();
    return *services;
}

}  // namespace tc
