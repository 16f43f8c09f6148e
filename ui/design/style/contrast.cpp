#include "ui/design/style/contrast.h"

#include "ui/design/style/action_models.h"
#include "ui/design/style/appearance.h"
#include "ui/design/style/component_styles.h"

#include <algorithm>
#include <cmath>

namespace tc {

namespace {

double channel(double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

double ratioOfLuminances(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

// The least ratio of `ink` over each backdrop.
double worstRatio(const QColor& ink, const std::vector<QColor>& backdrops)
{
    double worst = 21;
    for (const QColor& b : backdrops) worst = std::min(worst, contrastRatio(ink, b));
    return worst;
}

// `ink` at HSL lightness `l`, hue, saturation and alpha kept.
QColor atLightness(const QColor& ink, double l)
{
    const QColor hsl = ink.toHsl();
    QColor out = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), float(std::clamp(l, 0.0, 1.0)), ink.alphaF());
    return out.toRgb();
}

// The lightness nearest to ink's own, towards `target` (0 or 1), at which ink reaches `bound`; none when even
// `target` does not.
std::optional<QColor> shadeTowards(const QColor& ink, const std::vector<QColor>& backdrops, double bound, double target)
{
    const QColor end = atLightness(ink, target);
    if (worstRatio(end, backdrops) < bound) return std::nullopt;
    double from = ink.toHsl().lightnessF();  // fails
    double to = target;                      // reaches
    for (int i = 0; i < 24; ++i) {
        const double mid = (from + to) / 2;
        if (worstRatio(atLightness(ink, mid), backdrops) >= bound)
            to = mid;
        else
            from = mid;
    }
    return atLightness(ink, to);
}

const QColor& nearBlack()
{
    static const QColor c(0x12, 0x12, 0x12);
    return c;
}

}  // namespace

double relativeLuminance(const QColor& color)
{
    const QColor c = color.toRgb();
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor composite(const QColor& top, const QColor& under)
{
    const QColor t = top.toRgb();
    const QColor u = under.toRgb();
    const double a = std::clamp(double(t.alphaF()), 0.0, 1.0);
    return QColor::fromRgbF(float(t.redF() * a + u.redF() * (1 - a)), float(t.greenF() * a + u.greenF() * (1 - a)),
                            float(t.blueF() * a + u.blueF() * (1 - a)));
}

double contrastRatio(const QColor& ink, const QColor& backdrop)
{
    const QColor base = backdrop.toRgb();  // taken as opaque
    return ratioOfLuminances(relativeLuminance(composite(ink, base)), relativeLuminance(base));
}

bool isLargeText(const QFont& font)
{
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 4.0 / 3.0;
    return px >= 24 || (px >= 18.66 && font.weight() >= QFont::DemiBold);
}

double textContrastBound(const QFont& font) { return isLargeText(font) ? kLargeTextContrast : kTextContrast; }

QColor readableInk(const QColor& ink, const std::vector<QColor>& backdrops, double bound)
{
    if (backdrops.empty() || worstRatio(ink, backdrops) >= bound) return ink;
    // The side the ink stands on: lighter or darker than the backdrops on the whole.
    double backdropLuminance = 0;
    for (const QColor& b : backdrops) backdropLuminance += relativeLuminance(b);
    backdropLuminance /= double(backdrops.size());
    const double own = relativeLuminance(composite(ink, backdrops.front()));
    const double first = own > backdropLuminance ? 1.0 : 0.0;
    for (const QColor& tried : {ink, QColor(ink.red(), ink.green(), ink.blue())}) {  // its own alpha, then opaque
        if (auto shade = shadeTowards(tried, backdrops, bound, first)) return *shade;
        if (auto shade = shadeTowards(tried, backdrops, bound, 1.0 - first)) return *shade;
    }
    // Backdrops on both sides that no shade satisfies: the extreme that does best.
    return worstRatio(Qt::white, backdrops) >= worstRatio(nearBlack(), backdrops) ? QColor(Qt::white) : nearBlack();
}

QColor inkOnOwnTint(const QColor& tint, double fillOpacity, const std::vector<QColor>& under, double bound)
{
    std::vector<QColor> fills;
    for (const QColor& u : under) fills.push_back(composite(withOpacity(tint, fillOpacity), u));
    return readableInk(tint, fills, bound);
}

QColor inkOn(const QColor& fill)
{
    return contrastRatio(Qt::white, fill) >= contrastRatio(nearBlack(), fill) ? QColor(Qt::white) : nearBlack();
}

QColor inkOn(const QColor& fill, const QColor& preferred)
{
    return contrastRatio(preferred, fill) >= kTextContrast ? preferred : inkOn(fill);
}

std::vector<QColor> pageBackdrops(const DSColors& c) { return {c.background(), c.surface(), c.surfaceSecondary()}; }

std::vector<ContrastPair> designContrastPairs(ColorScheme scheme)
{
    const DSColors c(scheme);
    std::vector<ContrastPair> pairs;
    const auto add = [&](const QString& name, const QColor& ink, const QColor& backdrop, double bound) {
        pairs.push_back({name, ink, composite(backdrop, c.background()), bound});
    };

    // Text in every token colour, as text draws it, on each backdrop of the page.
    const struct {
        const char* name;
        const QColor& (DSColors::*token)() const;
    } inks[] = {{"textPrimary", &DSColors::textPrimary},
                {"textSecondary", &DSColors::textSecondary},
                {"textTertiary", &DSColors::textTertiary},
                {"primary", &DSColors::primary},
                {"accent", &DSColors::accent},
                {"success", &DSColors::success},
                {"warning", &DSColors::warning},
                {"error", &DSColors::error}};
    const std::vector<QColor> page = pageBackdrops(c);
    const char* pageNames[] = {"background", "surface", "surfaceSecondary"};
    for (const auto& ink : inks) {
        for (double opacity : {1.0, 0.8}) {
            const QColor asked = withOpacity((c.*ink.token)(), opacity);
            for (std::size_t i = 0; i < page.size(); ++i) {
                add(QStringLiteral("text %1 at %2 on %3")
                        .arg(QLatin1String(ink.name))
                        .arg(opacity)
                        .arg(QLatin1String(pageNames[i])),
                    readableInk(asked, page, kTextContrast), page[i], kTextContrast);
            }
        }
    }

    // The platform widgets' palette.
    const QPalette p = dsPalette(scheme);
    add(QStringLiteral("palette text"), p.color(QPalette::Text), p.color(QPalette::Base), kTextContrast);
    add(QStringLiteral("palette window text"), p.color(QPalette::WindowText), p.color(QPalette::Window), kTextContrast);
    add(QStringLiteral("palette button text"), p.color(QPalette::ButtonText), p.color(QPalette::Button), kTextContrast);
    add(QStringLiteral("palette placeholder"), p.color(QPalette::PlaceholderText), p.color(QPalette::Base),
        kTextContrast);
    add(QStringLiteral("palette selection"), p.color(QPalette::HighlightedText), p.color(QPalette::Highlight),
        kTextContrast);
    add(QStringLiteral("palette tooltip"), p.color(QPalette::ToolTipText), p.color(QPalette::ToolTipBase),
        kTextContrast);
    add(QStringLiteral("palette link"), p.color(QPalette::Link), p.color(QPalette::Base), kTextContrast);

    // Badges and buttons: their text on their fill.
    for (DSBadgeVariant v : {DSBadgeVariant::defaultVariant, DSBadgeVariant::secondary, DSBadgeVariant::outline,
                             DSBadgeVariant::destructive, DSBadgeVariant::success, DSBadgeVariant::warning}) {
        const BadgeStyle s = badgeStyle(v, scheme);
        const QColor fill = s.fill.alpha() == 0 ? c.surface() : s.fill;
        add(QStringLiteral("badge %1").arg(int(v)), s.text, fill, kTextContrast);
    }
    for (DSButtonVariant v : {DSButtonVariant::primary, DSButtonVariant::secondary, DSButtonVariant::outline,
                              DSButtonVariant::ghost, DSButtonVariant::destructive, DSButtonVariant::link}) {
        for (bool hovered : {false, true}) {
            const ButtonStyle s = buttonStyle(v, scheme, ButtonState{hovered, false, false});
            const QColor fill = composite(s.fill, c.surface());
            add(QStringLiteral("button %1%2").arg(int(v)).arg(hovered ? QStringLiteral(" hovered") : QString()), s.text,
                fill, kTextContrast);
        }
    }

    // Safety badges: label and symbol on the badge's tint, over each backdrop of the page.
    const struct {
        DSSafetyTier tier;
        const char* name;
    } tiers[] = {{DSSafetyTier::safe, "safe"}, {DSSafetyTier::review, "review"}, {DSSafetyTier::dangerous, "manual"}};
    const double badgeOpacity = safetyBadgeMetrics(false, scheme).backgroundOpacity;
    for (const auto& t : tiers) {
        const QColor tint = safetyTierInfo(t.tier, c).tint;
        for (std::size_t i = 0; i < page.size(); ++i) {
            const QColor fill = composite(withOpacity(tint, badgeOpacity), page[i]);
            add(QStringLiteral("safety badge %1 label on %2").arg(QLatin1String(t.name), QLatin1String(pageNames[i])),
                safetyBadgeInk(t.tier, scheme, page, kTextContrast), fill, kTextContrast);
            add(QStringLiteral("safety badge %1 symbol on %2").arg(QLatin1String(t.name), QLatin1String(pageNames[i])),
                safetyBadgeInk(t.tier, scheme, page, kLargeTextContrast), fill, kLargeTextContrast);
        }
    }

    // Tinted chips and banners: a text in the tint's own colour on that tint (impact and state chips, tinted
    // buttons), and the banners' texts and symbol on each level's tint, as texts and symbols draw them.
    for (const auto& ink : inks) {
        for (double opacity : {0.1, 0.15, 0.2}) {
            const QColor tint = (c.*ink.token)();
            for (std::size_t i = 0; i < page.size(); ++i) {
                add(QStringLiteral("%1 on its own tint at %2 on %3")
                        .arg(QLatin1String(ink.name))
                        .arg(opacity)
                        .arg(QLatin1String(pageNames[i])),
                    inkOnOwnTint(tint, opacity, page, kTextContrast), composite(withOpacity(tint, opacity), page[i]),
                    kTextContrast);
            }
        }
    }
    const struct {
        DSBannerLevel level;
        bool red;
        const char* name;
    } banners[] = {{DSBannerLevel::normal, false, "success"},
                   {DSBannerLevel::monitoring, false, "monitoring"},
                   {DSBannerLevel::attention, false, "warning"},
                   {DSBannerLevel::attention, true, "error"}};
    for (const auto& b : banners) {
        const BannerStyle s = bannerStyle(b.level, b.red, scheme);
        std::vector<QColor> tinted;
        for (const QColor& under : page) tinted.push_back(composite(withOpacity(s.status, s.fillOpacity), under));
        for (std::size_t i = 0; i < tinted.size(); ++i) {
            const QString on =
                QStringLiteral(" on the %1 banner over %2").arg(QLatin1String(b.name), QLatin1String(pageNames[i]));
            add(QStringLiteral("title") + on, readableInk(c.textPrimary(), tinted, kTextContrast), tinted[i],
                kTextContrast);
            add(QStringLiteral("subtitle") + on, readableInk(c.textSecondary(), tinted, kTextContrast), tinted[i],
                kTextContrast);
            add(QStringLiteral("status text") + on, readableInk(s.status, tinted, kTextContrast), tinted[i],
                kTextContrast);
            add(QStringLiteral("status icon") + on, readableInk(s.status, tinted, kLargeTextContrast), tinted[i],
                kLargeTextContrast);
        }
    }

    // Switches, on and off: the knob on the track, the track on each backdrop of the page.
    for (bool on : {false, true}) {
        const SwitchStyle sw = switchStyle(scheme, on, true);
        const QString state = on ? QStringLiteral("on") : QStringLiteral("off");
        add(QStringLiteral("switch knob ") + state, sw.knob, sw.track, kLargeTextContrast);
        for (std::size_t i = 0; i < page.size(); ++i)
            add(QStringLiteral("switch track %1 on %2").arg(state, QLatin1String(pageNames[i])), sw.track, page[i],
                kLargeTextContrast);
    }

    // A selected row and the confirming button of an action sheet.
    const FillStyle selected = selectedRowStyle(scheme);
    add(QStringLiteral("selected row"), selected.ink, selected.fill, kTextContrast);
    const FillStyle proceed = proceedButtonStyle(scheme);
    add(QStringLiteral("proceed button"), proceed.ink, proceed.fill, kTextContrast);
    return pairs;
}

}  // namespace tc
