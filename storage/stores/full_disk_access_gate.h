#pragma once

// The Full Disk Access answer as the storage stores use it: the cached flag, a probe that may run off the main
// thread, and the prompt.

#include <QString>

#include <functional>
#include <optional>

namespace tc {

class FullDiskAccessGate {
public:
    virtual ~FullDiskAccessGate();
    // The cached answer; none before the first probe. Main thread.
    virtual std::optional<bool> cached() const = 0;
    // A probe to run off the main thread (it blocks briefly and touches no state). Made on the main thread.
    virtual std::function<bool()> prober() const = 0;
    // Keeps a probe's answer as the cached one. Main thread.
    virtual void remember(bool granted) = 0;
    // True with access; otherwise raises the prompt with `reason` (unless it was dismissed shortly before) and
    // returns false without waiting for the user. Main thread.
    virtual bool ensure(const QString& reason) = 0;
};

// The permissions manager of the application.
class PermissionsFullDiskAccessGate final : public FullDiskAccessGate {
public:
    std::optional<bool> cached() const override;
    std::function<bool()> prober() const override;
    void remember(bool granted) override;
    bool ensure(const QString& reason) override;

    static PermissionsFullDiskAccessGate& shared();
};

}  // namespace tc
