#pragma once

// The pieces shared by the network screen's table pages (applications, destinations, devices): row frames, the
// symbol and block buttons, dividers, cell texts, the sortable column headers and the rule-save error line.

#include "core/l10n.h"
#include "ui/design/containers.h"
#include "ui/design/primitives.h"
#include "ui/screens/common/screen_shorthands.h"
#include "ui/screens/network/network_pages.h"

namespace tc::network_table_parts {

inline FrameFn rowFrame()
{
    return [](const DSColors& c, bool hovered) -> std::optional<FrameSpec> {
        return frame(hovered ? c.surfaceSecondary() : c.surface(), std::nullopt, 0);
    };
}

// A plain-style button of one symbol.
class SymbolButton : public ScreenBox {
public:
    SymbolButton(const QString& symbol, double size, QWidget* parent) : ScreenBox({}, parent)
    {
        auto* row = makeRow(0);
        symbol_ = new DSSymbol(symbol, size, token(&DSColors::textSecondary), this);
        row->addWidget(symbol_, 0, Qt::AlignCenter);
        setLayout(row);
        setCursor(Qt::PointingHandCursor);
    }
    DSSymbol* symbol() const { return symbol_; }

private:
    DSSymbol* symbol_;
};

// The block button at the end of an applications or destinations row.
class BlockButton : public SymbolButton {
public:
    explicit BlockButton(QWidget* parent) : SymbolButton(QStringLiteral("hand.raised"), 12, parent)
    {
        setObjectName(QStringLiteral("blockButton"));
        setFixedWidth(44);
    }
    void fill(bool blocked, bool rowHovered, bool enabled, const QString& tooltip)
    {
        const BlockMarker marker = blockMarkerIcon(blocked, rowHovered);
        symbol()->setSymbolName(marker.symbol);
        symbol()->setColorRole(marker.errorTint ? token(&DSColors::error)
                                                : tokenAt(&DSColors::textTertiary, marker.opacity));
        setClickEnabled(enabled);
        setToolTip(tooltip);
        blocked_ = blocked;
    }
    bool blocked() const { return blocked_; }

private:
    bool blocked_ = false;
};

inline QWidget* divider(QWidget* parent)
{
    auto* line = new DSBox(token(&DSColors::border), std::nullopt, 0, parent);
    line->setFixedHeight(1);
    return line;
}

inline DSText* cellText(const QFont& font, ColorRole color, QWidget* parent, int width = 0)
{
    auto* text = makeText({}, font, color, parent, 1);
    if (width > 0) text->setFixedWidth(width);
    return text;
}

template <class Column>
SortHeaderView* addHeader(QHBoxLayout* row, QWidget* parent, const QString& captionKey, Column column, int width,
                          bool stretch, std::vector<std::pair<Column, SortHeaderView*>>& headers)
{
    auto* header = new SortHeaderView(L10n::string(captionKey), L10n::string(tooltipKey(column)), parent);
    header->setObjectName(QStringLiteral("sortHeader.") + rawValue(column));
    if (stretch) {
        header->setMinimumWidth(width);
        row->addWidget(header, 1);
    } else {
        header->setFixedWidth(width);
        row->addWidget(header);
    }
    headers.emplace_back(column, header);
    return header;
}

inline void showRuleResult(TableTabParts& parts, const RuleSaveResult& result)
{
    parts.error->setVisible(!result.ok());
    parts.error->setText(result.message.shown());
}

}  // namespace tc::network_table_parts
