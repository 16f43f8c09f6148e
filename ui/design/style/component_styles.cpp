#include "ui/design/style/component_styles.h"

#include "core/l10n.h"

#include "ui/design/style/contrast.h"

namespace tc {

ShadowSpec cardShadow(ColorScheme scheme)
{
    const double opacity = scheme == ColorScheme::dark ? 0.2 : 0.04;
    return ShadowSpec{withOpacity(DSColors::black(), opacity), 3, 0, 1};
}

FillStyle selectedRowStyle(ColorScheme scheme)
{
    const DSColors c(scheme);
    return {inkOn(c.primary()), c.primary()};
}

FillStyle proceedButtonStyle(ColorScheme scheme)
{
    const DSColors c(scheme);
    return {inkOn(c.warning()), c.warning()};
}

SwitchStyle switchStyle(ColorScheme scheme, bool on, bool enabled)
{
    const DSColors c(scheme);
    const QColor track = on ? c.primary() : readableInk(c.textTertiary(), pageBackdrops(c), kLargeTextContrast);
    // A white knob wherever it stands out from the track, else the ink that does.
    const QColor white = DSColors::white();
    SwitchStyle s{track, contrastRatio(white, track) >= kLargeTextContrast ? white : inkOn(track)};
    if (!enabled) {
        s.track = withOpacity(s.track, 0.45);
        s.knob = withOpacity(s.knob, 0.45);
    }
    return s;
}

BadgeStyle badgeStyle(DSBadgeVariant variant, ColorScheme scheme)
{
    const DSColors c(scheme);
    const bool dark = scheme == ColorScheme::dark;
    switch (variant) {
    case DSBadgeVariant::defaultVariant:
        return {dark ? DSColors::lightTextPrimary() : DSColors::white(), c.primary(), std::nullopt};
    // White or dark text, whichever reads on the fill (white on the light green of the dark appearance did not).
    case DSBadgeVariant::secondary: return {inkOn(c.textTertiary(), c.onSecondary()), c.textTertiary(), std::nullopt};
    case DSBadgeVariant::outline: return {c.textPrimary(), QColor(Qt::transparent), c.border()};
    case DSBadgeVariant::destructive: return {inkOn(c.error(), DSColors::white()), c.error(), std::nullopt};
    case DSBadgeVariant::success: return {inkOn(c.success(), DSColors::white()), c.success(), std::nullopt};
    case DSBadgeVariant::warning: return {DSColors::black(), c.warning(), std::nullopt};
    }
    return {c.textPrimary(), c.surface(), std::nullopt};
}

ButtonMetrics buttonMetrics(DSButtonSize size)
{
    switch (size) {
    case DSButtonSize::sm: return {32, 12, true, DSFont::caption(), 12, 0.6, 12};
    case DSButtonSize::md: return {36, 16, true, DSFont::bodyMedium(), 14, 0.7, 14};
    case DSButtonSize::lg: return {44, 24, true, DSFont::bodyMedium(), 14, 0.7, 14};
    case DSButtonSize::icon: return {36, 8, false, DSFont::bodyMedium(), 14, 0.7, 14};
    }
    return {36, 16, true, DSFont::bodyMedium(), 14, 0.7, 14};
}

ButtonStyle buttonStyle(DSButtonVariant variant, ColorScheme scheme, ButtonState state)
{
    const DSColors c(scheme);
    const bool dark = scheme == ColorScheme::dark;
    const QColor clear(Qt::transparent);
    ButtonStyle s{c.textPrimary(), clear, std::nullopt, state.disabled ? 0.5 : 1.0, !(state.disabled || state.loading),
                  state.loading};
    const bool h = state.hovered;
    switch (variant) {
    case DSButtonVariant::primary:
        s.text = dark ? DSColors::lightTextPrimary() : DSColors::white();
        s.fill = h ? withOpacity(c.primary(), 0.9) : c.primary();
        break;
    case DSButtonVariant::secondary:
        s.text = inkOn(c.textTertiary(), c.onSecondary());
        s.fill = h ? withOpacity(c.textTertiary(), 0.8) : c.textTertiary();
        break;
    // Hovered, the accent fill takes the ink that reads on it.
    case DSButtonVariant::outline:
        s.fill = h ? c.accent() : clear;
        if (h) s.text = inkOn(c.accent());
        s.border = c.outlineBorder();
        break;
    case DSButtonVariant::ghost:
        s.fill = h ? c.accent() : clear;
        if (h) s.text = inkOn(c.accent());
        break;
    case DSButtonVariant::destructive:
        s.text = inkOn(c.error(), DSColors::white());
        s.fill = h ? withOpacity(c.error(), 0.9) : c.error();
        break;
    case DSButtonVariant::link: s.text = c.primary(); break;
    }
    // A filled button's label reads on its fill as it stands on the page or a card, hovered (a lighter, partly
    // transparent fill) too.
    if (s.fill.alpha() > 0)
        s.text =
            readableInk(s.text, {composite(s.fill, c.surface()), composite(s.fill, c.background())}, kTextContrast);
    return s;
}

BannerStyle bannerStyle(DSBannerLevel level, bool useRedStyling, ColorScheme scheme)
{
    const DSColors c(scheme);
    const bool dark = scheme == ColorScheme::dark;
    switch (level) {
    case DSBannerLevel::normal:
        return {QStringLiteral("checkmark.circle.fill"), c.success(), dark ? 0.1 : 0.05, dark ? 0.3 : 0.2};
    case DSBannerLevel::monitoring:
        return {QStringLiteral("circle.fill"), c.warning(), dark ? 0.08 : 0.04, dark ? 0.2 : 0.15};
    case DSBannerLevel::attention:
        return {QStringLiteral("exclamationmark.circle.fill"), useRedStyling ? c.error() : c.warning(),
                dark ? 0.1 : 0.05, dark ? 0.3 : 0.2};
    }
    return {QStringLiteral("checkmark.circle.fill"), c.success(), 0.05, 0.2};
}

DSBadgeVariant signalBadgeVariant(DSSignalStateLevel level)
{
    switch (level) {
    case DSSignalStateLevel::normal:
    case DSSignalStateLevel::quiet:
    case DSSignalStateLevel::light: return DSBadgeVariant::success;
    case DSSignalStateLevel::active:
    case DSSignalStateLevel::moderate: return DSBadgeVariant::secondary;
    case DSSignalStateLevel::elevated:
    case DSSignalStateLevel::busy:
    case DSSignalStateLevel::heavy: return DSBadgeVariant::warning;
    case DSSignalStateLevel::constrained: return DSBadgeVariant::destructive;
    }
    return DSBadgeVariant::secondary;
}

QColor signalStateColor(DSSignalStateLevel level, const DSColors& c)
{
    switch (signalBadgeVariant(level)) {
    case DSBadgeVariant::success: return c.success();
    case DSBadgeVariant::warning: return c.warning();
    case DSBadgeVariant::destructive: return c.error();
    default: return c.textSecondary();
    }
}

SignalCardStyle signalCardStyle(DSSignalStateLevel level, ColorScheme scheme, bool hovered, bool emphasized)
{
    const DSColors c(scheme);
    const bool dark = scheme == ColorScheme::dark;
    if (emphasized) {
        const QColor state = signalStateColor(level, c);
        return {withOpacity(state, dark ? 0.08 : 0.04), withOpacity(state, dark ? 0.5 : 0.4), 1.5,
                ShadowSpec{withOpacity(state, dark ? 0.3 : 0.15), 8, 0, 2}};
    }
    if (hovered) return {c.surfaceSecondary(), c.outlineBorder(), 1.0, ShadowSpec{QColor(Qt::transparent), 0, 0, 0}};
    return {c.surface(), c.border(), 1.0, ShadowSpec{QColor(Qt::transparent), 0, 0, 0}};
}

QColor statusTypeColor(StatusType status, const DSColors& c)
{
    switch (status) {
    case StatusType::success: return c.success();
    case StatusType::warning: return c.warning();
    case StatusType::error: return c.error();
    case StatusType::neutral: return c.textSecondary();
    }
    return c.textSecondary();
}

SmallBadgeContent trendBadgeContent(const Trend& trend, const DSColors& c)
{
    switch (trend.direction) {
    case TrendDirection::up: return {QStringLiteral("arrow.up.right"), trend.text, c.success(), 2};
    case TrendDirection::down: return {QStringLiteral("arrow.down.right"), trend.text, c.error(), 2};
    case TrendDirection::neutral: return {QStringLiteral("arrow.right"), trend.text, c.textSecondary(), 2};
    }
    return {QStringLiteral("arrow.right"), trend.text, c.textSecondary(), 2};
}

SmallBadgeContent baselineBadgeContent(BaselineIndicator indicator, const DSColors& c)
{
    switch (indicator) {
    case BaselineIndicator::unknown:
        return {QStringLiteral("chart.line.flattrend.xyaxis"), L10n::string(QStringLiteral("ds.baseline.measuring")), c.textSecondary(), 4};
    case BaselineIndicator::normal:
        return {QStringLiteral("checkmark.circle.fill"), L10n::string(QStringLiteral("ds.baseline.normal")), c.success(), 4};
    case BaselineIndicator::elevated:
        return {QStringLiteral("arrow.up.circle.fill"), L10n::string(QStringLiteral("ds.baseline.higher")), c.warning(), 4};
    case BaselineIndicator::high:
        return {QStringLiteral("exclamationmark.triangle.fill"), L10n::string(QStringLiteral("ds.baseline.muchHigher")), c.error(),
                4};
    case BaselineIndicator::low:
        return {QStringLiteral("arrow.down.circle.fill"), L10n::string(QStringLiteral("ds.baseline.lower")), c.primary(), 4};
    }
    return {QStringLiteral("chart.line.flattrend.xyaxis"), L10n::string(QStringLiteral("ds.baseline.measuring")), c.textSecondary(), 4};
}

StatFooter statCardFooter(bool hasBaseline, bool hasSubtitle)
{
    if (hasBaseline) return StatFooter::baseline;
    if (hasSubtitle) return StatFooter::subtitle;
    return StatFooter::none;
}

}  // namespace tc
