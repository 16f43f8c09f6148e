#include "tests/support/fixed_scheme_source.h"

namespace tc {

void FixedSchemeSource::setScheme(EffectiveScheme scheme)
{
    if (scheme == scheme_) return;
    scheme_ = scheme;
    emit schemeChanged();
}

}  // namespace tc
