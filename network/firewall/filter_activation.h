#pragma once

// What the firewall's manager needs of the system: submit activation and deactivation requests for the
// filter program and hear back through four callbacks, and load and save the filter's configuration.
//
// On Linux the filter is a root service installed and enabled behind a polkit prompt (ServiceFilterActivation,
// service_activation.h). UnavailableFilterActivation answers every request with a failure, so the firewall
// shows `error` with the reason. Tests use FakeFilterActivation.

#include "core/looked_up_text.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tc {

enum class ExtensionRequestKind { activation, deactivation };

struct ExtensionRequestError {
    QString domain;
    qint64 code = 0;
    LookedUpText description;  // english() for the firewall log, shown() for the screen
    // Set when the error comes from the extension installer itself: its name for the code.
    std::optional<QString> installerCodeName;
};

// The request callbacks; the activation backend calls them on the main thread.
class FilterActivationDelegate {
public:
    virtual ~FilterActivationDelegate();
    // result 0: completed, 1: completes after a reboot.
    virtual void requestFinished(ExtensionRequestKind kind, qint64 result) = 0;
    virtual void requestFailed(ExtensionRequestKind kind, const ExtensionRequestError& error) = 0;
    virtual void requestNeedsUserApproval(ExtensionRequestKind kind) = 0;
    // An installed filter of `existingVersion` would be replaced by `newVersion`: true to replace.
    virtual bool replaceExtension(const QString& existingVersion, const QString& newVersion) = 0;
};

// The filter's configuration as the system keeps it.
struct FilterConfiguration {
    bool hasProviderConfiguration = false;
    bool socketFiltering = false;
    bool packetFiltering = false;
    QString localizedDescription;
    bool enabled = false;
    bool operator==(const FilterConfiguration&) const = default;
};

class FilterActivation {
public:
    virtual ~FilterActivation();
    virtual void submit(ExtensionRequestKind kind, const QString& bundleIdentifier,
                        FilterActivationDelegate* delegate) = 0;
    // Completions may come on any thread.
    virtual void
    loadConfiguration(std::function<void(FilterConfiguration, std::optional<LookedUpText> error)> done) = 0;
    virtual void saveConfiguration(const FilterConfiguration& configuration,
                                   std::function<void(std::optional<LookedUpText> error)> done) = 0;
};

// Every request fails with "unavailable" (on the main thread, after the call returns).
class UnavailableFilterActivation : public FilterActivation {
public:
    // "The firewall filter is not available on this system."
    static LookedUpText reason() { return LookedUpText("firewall.activation.unavailable"); }
    void submit(ExtensionRequestKind kind, const QString& bundleIdentifier,
                FilterActivationDelegate* delegate) override;
    void loadConfiguration(std::function<void(FilterConfiguration, std::optional<LookedUpText>)> done) override;
    void saveConfiguration(const FilterConfiguration&, std::function<void(std::optional<LookedUpText>)> done) override;
};

}  // namespace tc
