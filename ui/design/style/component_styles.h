#pragma once

// Style decisions of the basic components (badge, button, banner, signal card, statistic card), as pure
// functions of their inputs and the appearance.

#include "ui/design/style/tokens.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

namespace tc {

// A drop shadow: colour (opacity included), blur radius and offsets in points.
struct ShadowSpec {
    QColor color;
    double radius = 0;
    double dx = 0;
    double dy = 0;
    bool isVisible() const { return radius > 0 || dx != 0 || dy != 0; }
};

// The soft card shadow of cards, tables and statistic cards: black at 0.04 (light) / 0.2 (dark), radius 3, y 1.
ShadowSpec cardShadow(ColorScheme scheme);

// An ink on a fill (a selected row, a confirming button).
struct FillStyle {
    QColor ink;
    QColor fill;
};
// The selected row of a list of choices (the settings categories): primary, with the ink that reads on it.
FillStyle selectedRowStyle(ColorScheme scheme);
// The confirming button of an action sheet: warning, with the ink that reads on it.
FillStyle proceedButtonStyle(ColorScheme scheme);

// ---- Switch ----
// An on/off switch (both switch widgets): its track and its knob. On, the track is primary; off, a grey that
// stands out from every page backdrop by 3:1; the knob is white where it stands out from the track by 3:1, else the
// near-black ink. Disabled, both are dimmed (an inactive control need not stand out).
struct SwitchStyle {
    QColor track;
    QColor knob;
};
SwitchStyle switchStyle(ColorScheme scheme, bool on, bool enabled);

// ---- Badge ----
enum class DSBadgeVariant { defaultVariant, secondary, outline, destructive, success, warning };

struct BadgeStyle {
    QColor text;                   // text and symbol
    QColor fill;                   // opaque, or transparent for outline
    std::optional<QColor> border;  // outline only, 1 pt
};
BadgeStyle badgeStyle(DSBadgeVariant variant, ColorScheme scheme);

// ---- Button ----
enum class DSButtonVariant { primary, secondary, outline, ghost, destructive, link };
enum class DSButtonSize { sm, md, lg, icon };

struct ButtonMetrics {
    int height;
    int horizontalInset;
    bool showsTitle;
    QFont titleFont;
    int symbolSize;
    double spinnerScale;
    int spinnerSide;
};
ButtonMetrics buttonMetrics(DSButtonSize size);

struct ButtonState {
    bool hovered = false;
    bool disabled = false;
    bool loading = false;
};

struct ButtonStyle {
    QColor text;
    QColor fill;                   // for the given hover state
    std::optional<QColor> border;  // outline only, 1 pt in outlineBorder
    double opacity;                // 0.5 when disabled, else 1 (loading stays opaque)
    bool enabled;                  // false when disabled or loading
    bool showsSpinner;             // loading
};
ButtonStyle buttonStyle(DSButtonVariant variant, ColorScheme scheme, ButtonState state);

// ---- System banner ----
enum class DSBannerLevel { normal, monitoring, attention };

struct BannerStyle {
    QString symbol;
    QColor status;  // symbol colour, full strength
    double fillOpacity;
    double borderOpacity;
};
BannerStyle bannerStyle(DSBannerLevel level, bool useRedStyling, ColorScheme scheme);

// ---- Signal card ----
enum class DSSignalStateLevel { normal, active, elevated, constrained, quiet, busy, light, moderate, heavy };

DSBadgeVariant signalBadgeVariant(DSSignalStateLevel level);
QColor signalStateColor(DSSignalStateLevel level, const DSColors& colors);

struct SignalCardStyle {
    QColor background;
    QColor stroke;
    double strokeWidth;
    ShadowSpec shadow;  // invisible unless emphasised
};
// Emphasis wins over hover.
SignalCardStyle signalCardStyle(DSSignalStateLevel level, ColorScheme scheme, bool hovered, bool emphasized);

// ---- Statistic card ----
enum class StatusType { success, warning, error, neutral };
QColor statusTypeColor(StatusType status, const DSColors& colors);

enum class TrendDirection { up, down, neutral };
struct Trend {
    TrendDirection direction;
    QString text;  // already formatted by the screen
};

enum class BaselineIndicator { unknown, normal, elevated, high, low };

// A small badge: symbol, text and the one colour of both.
struct SmallBadgeContent {
    QString symbol;
    QString text;
    QColor color;
    int spacing;
};
SmallBadgeContent trendBadgeContent(const Trend& trend, const DSColors& colors);
SmallBadgeContent baselineBadgeContent(BaselineIndicator indicator, const DSColors& colors);

enum class StatFooter { baseline, subtitle, none };
// The baseline badge wins over the subtitle.
StatFooter statCardFooter(bool hasBaseline, bool hasSubtitle);

}  // namespace tc
