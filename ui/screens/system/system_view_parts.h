#pragma once

// The building blocks shared by the system screen's sections: section cards, titles, dividers, tinted notes,
// status badges and label-value rows.

#include "core/l10n.h"
#include "ui/design/painting.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_frame.h"

#include <QBoxLayout>

namespace tc::system_parts {

inline QString t(const char* key) { return L10n::string(QString::fromLatin1(key)); }

inline QWidget* box(QBoxLayout* layout, QWidget* parent = nullptr)
{
    auto* w = new QWidget(parent);
    w->setLayout(layout);
    return w;
}

// The card frame of the screen's sections: surface, border, radius 8, padding 16.
inline ScreenBox* sectionCard(QBoxLayout* layout, QWidget* parent, int radius = 8, int padding = 16)
{
    auto* card =
        new ScreenBox([radius](const DSColors& c, bool) { return frame(c.surface(), c.border(), radius); }, parent);
    card->setHoverAnimation(-1);
    layout->setContentsMargins(padding, padding, padding, padding);
    card->setLayout(layout);
    return card;
}

inline QWidget* divider(QWidget* parent)
{
    auto* line = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, parent);
    line->setFixedHeight(1);
    return line;
}

inline DSText* sectionTitle(const char* key, QWidget* parent)
{
    return makeText(t(key), DSFont::bodySemibold(), token(&DSColors::textPrimary), parent);
}

// A tinted note: symbol and text on the primary (or warning) colour at 0.1 dark / 0.05 light.
inline QWidget* tintedNote(const QString& symbol, const QColor& (DSColors::*tint)() const, DSText** textOut,
                           QWidget* parent, const QColor& (DSColors::*textColor)() const = &DSColors::textSecondary)
{
    auto* row = makeRow(8, QMargins(8, 8, 8, 8));
    auto* note = new ScreenBox(
        [tint](const DSColors& c, bool) {
            return frame(withOpacity((c.*tint)(), c.isDark() ? 0.1 : 0.05), std::nullopt, 6);
        },
        parent);
    note->setHoverAnimation(-1);
    note->setLayout(row);
    row->addWidget(
        new DSSymbol(symbol, 12, token(tint == &DSColors::warning ? &DSColors::warning : &DSColors::primary), note), 0,
        Qt::AlignTop);
    *textOut = makeText({}, DSFont::caption(), token(textColor), note);
    row->addWidget(*textOut, 1);
    return note;
}

inline QWidget* statusBadge(ScreenBox** dot, DSText** label, QWidget* parent)
{
    auto* row = makeRow(4);
    auto* w = box(row, parent);
    *dot = makeDot(8, token(&DSColors::success), w);
    *label = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), w);
    (*label)->setSingleLine();
    row->addWidget(*dot, 0, Qt::AlignVCenter);
    row->addWidget(*label);
    return w;
}

inline void tintDot(ScreenBox* dot, ColorRole color)
{
    dot->setFrame([color](const DSColors& c, bool) { return frame(color(c), std::nullopt, -1); });
}

// A label on the left and a value on the right.
inline QHBoxLayout* labelValue(const QString& label, DSText* value, QWidget* parent)
{
    auto* row = makeRow(8);
    row->addWidget(makeText(label, DSFont::body(), token(&DSColors::textSecondary), parent), 1);
    row->addWidget(value, 0, Qt::AlignRight);
    return row;
}

}  // namespace tc::system_parts
