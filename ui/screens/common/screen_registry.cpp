#include "ui/screens/common/screen_registry.h"

namespace tc {

void ScreenRegistry::add(DetailScreen screen, ScreenMaker make)
{
    if (!make || has(screen)) {
        rejected_.push_back(screen);
        return;
    }
    makers_.emplace(screen, std::move(make));
}

QWidget* ScreenRegistry::make(DetailScreen screen, const ScreenEnvironment& env, QWidget* parent) const
{
    const auto it = makers_.find(screen);
    return it == makers_.end() ? nullptr : it->second(env, parent);
}

std::vector<DetailScreen> ScreenRegistry::screens() const
{
    std::vector<DetailScreen> out;
    for (const auto& [screen, make] : makers_) out.push_back(screen);
    return out;
}

const ScreenRegistry& ScreenRegistry::all()
{
    static const ScreenRegistry registry = [] {
        ScreenRegistry r;
        registerAllScreenAreas(r);
        return r;
    }();
    return registry;
}

}  // namespace tc
