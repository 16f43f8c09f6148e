#pragma once

// Fakes shared by the store tests.

#include "storage/stores/full_disk_access_gate.h"

#include <QStringList>

namespace tc::test {

class FakeAccessGate final : public FullDiskAccessGate {
public:
    explicit FakeAccessGate(std::optional<bool> cachedAnswer, bool probeAnswer = true)
        : cached_(cachedAnswer), probe_(probeAnswer)
    {}
    std::optional<bool> cached() const override { return cached_; }
    std::function<bool()> prober() const override
    {
        const bool answer = probe_;
        return [answer] { return answer; };
    }
    void remember(bool granted) override { cached_ = granted; }
    bool ensure(const QString& reason) override
    {
        reasons << reason;
        return cached_.value_or(false);
    }
    QStringList reasons;

private:
    std::optional<bool> cached_;
    bool probe_;
};

}  // namespace tc::test
