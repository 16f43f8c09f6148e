#pragma once

#include "app/shell/appearance.h"

namespace tc {

// A desktop preference set by hand.
class FixedSchemeSource : public SystemSchemeSource {
    Q_OBJECT
public:
    explicit FixedSchemeSource(EffectiveScheme scheme = EffectiveScheme::light, QObject* parent = nullptr)
        : SystemSchemeSource(parent), scheme_(scheme)
    {}
    EffectiveScheme scheme() const override { return scheme_; }
    void setScheme(EffectiveScheme scheme);

private:
    EffectiveScheme scheme_;
};

}  // namespace tc
