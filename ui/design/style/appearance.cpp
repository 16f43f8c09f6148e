#include "ui/design/style/appearance.h"

namespace tc {

DSAppearance& DSAppearance::shared() {
    static DSAppearance* instance = new DSAppearance();  // lives until the process ends
    return *instance;
}

void DSAppearance::setScheme(ColorScheme scheme) {
    if (scheme == scheme_) return;
    scheme_ = scheme;
    emit schemeChanged(scheme_);
}

DSNavigation& DSNavigation::shared() {
    static DSNavigation* instance = new DSNavigation();
    return *instance;
}

}  // namespace tc
