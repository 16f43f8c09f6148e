#pragma once

// The leaf widgets the components are built from: text, symbol and spinner.

#include "ui/design/ds_widget.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

class QTimer;

namespace tc {

// A text in a design-system font and token colour. It wraps at word boundaries (height for width) unless
// it is limited to one line; a line limit cuts the text with an ellipsis at the end of the last line.
class DSText : public DSWidget {
    Q_OBJECT
public:
    DSText(const QString& text, const QFont& font, ColorRole color, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The colour now in force.
    QColor color() const { return color_(colors()); }
    // The colour the text is drawn in: color(), or the shade of it nearest to it that reads on what the text
    // stands on (backdropsBehind()) at the ratio its size needs.
    QColor paintedColor() const;
    void setColorRole(ColorRole color);
    const QFont& textFont() const { return font_; }

    // 0 = no limit (the default). 1 = one line, cut at the end. A text cut short carries the whole text as its
    // tooltip (unless it was given a tooltip of its own).
    void setMaxLines(int lines);
    int maxLines() const { return maxLines_; }
    // One line at its natural width that the layout does not narrow (short labels: sizes, counts, states).
    void setSingleLine();
    // Horizontal alignment of the lines (left by default).
    void setTextAlignment(Qt::Alignment alignment);
    // Shows the text in upper case (QLocale::toUpper) with the given letter tracking.
    void setUpperCase(bool upper, double tracking = 0);
    // The text as drawn (upper-cased when asked).
    QString displayedText() const { return shown_; }
    // The lines drawn at a width (after the limit), for tests.
    int lineCountForWidth(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // Shows the whole text as the tooltip while the lines at the present width cut it short.
    void updateCutTip();

    QString text_;
    QString cutTip_;  // the tooltip this text set itself (empty when none)
    QString shown_;
    QFont font_;
    ColorRole color_;
    int maxLines_ = 0;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool upper_ = false;
};

// The width of the longest piece of `text` a line cannot break inside: a word, or in a script written without
// spaces (Chinese, Japanese, Korean, Thai) the stretch between two line-break opportunities.
double longestUnbreakableRun(const QString& text, const QFontMetricsF& fm);
// The same, measured as the lines lay the runs out (wider than QFontMetricsF's measure in joined scripts).
double longestUnbreakableRun(const QString& text, const QFont& font);

// A symbol at a point size in a token colour, centred in a square (or in a frame of a fixed width).
class DSSymbol : public DSWidget {
    Q_OBJECT
public:
    DSSymbol(const QString& name, double pointSize, ColorRole color, QWidget* parent = nullptr);

    QString symbolName() const { return name_; }
    void setSymbolName(const QString& name);
    QColor color() const { return color_(colors()); }
    // The colour the symbol is drawn in: color(), or the shade of it nearest to it that stands out 3:1 from what
    // the symbol stands on.
    QColor paintedColor() const;
    void setColorRole(ColorRole color);
    double pointSize() const { return pointSize_; }
    // A frame of a fixed width (height follows the symbol); 0 = the symbol's own square.
    void setFrameWidth(int width);
    // A square frame of a fixed side around the symbol.
    void setFrameSide(int side);
    void setRotation(double degrees);
    double rotation() const { return rotation_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double pointSize_;
    ColorRole color_;
    int frameWidth_ = 0;
    int frameSide_ = 0;
    double rotation_ = 0;
};

// An indeterminate circular progress indicator drawn at a side and a scale.
class DSSpinner : public DSWidget {
    Q_OBJECT
public:
    DSSpinner(int side, double scale, ColorRole color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(side_, side_); }
    // Draws the spinner into `rect` of a painter (for widgets that paint their content themselves).
    static void paintSpinner(QPainter& p, const QRectF& rect, double scale, const QColor& color, int phase);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int side_;
    double scale_;
    ColorRole color_;
    int phase_ = 0;
    QTimer* timer_;
};

}  // namespace tc
