#include "tests/support/text_fit.h"

#include "ui/design/primitives.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTextLayout>

#include <optional>

namespace tc::test {
namespace {

QString describe(const QWidget* w, const QString& text)
{
    return QStringLiteral("%1 %2 \"%3\" (%4 px)")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName(), text)
        .arg(w->width());
}

double longestWord(const QFontMetricsF& fm, const QString& text) { return longestUnbreakableRun(text, fm); }

int linesAt(const QString& text, const QFont& font, int width, QTextOption::WrapMode wrap)
{
    int lines = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(wrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    return lines;
}

// True when the lines at `width` break inside a word (or, in a script without spaces, between two characters a
// line may not break between): a word wider, as laid out, than the room.
bool breaksInsideAWord(const QString& text, const QFont& font, int width)
{
    return linesAt(text, font, width, QTextOption::WrapAtWordBoundaryOrAnywhere) >
           linesAt(text, font, width, QTextOption::WordWrap);
}

std::optional<QString> labelCut(const QLabel* label)
{
    QString text = label->text();
    if (text.isEmpty()) return std::nullopt;
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    const int room = label->contentsRect().width();
    const QFontMetricsF fm(label->font());
    if (label->wordWrap()) {
        if (longestWord(fm, text) > room + 1) return describe(label, text);
        if (breaksInsideAWord(text, label->font(), room)) return describe(label, text);
        if (label->hasHeightForWidth() && label->height() + 1 < label->heightForWidth(label->width()))
            return describe(label, text);
        return std::nullopt;
    }
    double natural = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) natural = std::max(natural, fm.horizontalAdvance(line));
    if (natural <= room + 1) return std::nullopt;
    if (text.contains(QChar(0x2026)) && !label->toolTip().isEmpty()) return std::nullopt;
    return describe(label, text);
}

std::optional<QString> dsTextCut(const DSText* text)
{
    const QString shown = text->displayedText();
    if (shown.isEmpty()) return std::nullopt;
    const int width = text->width();
    const QFontMetricsF fm(text->textFont());
    // Elided: a line limit left lines out, or one line is longer than the width.
    bool elided = false;
    if (text->maxLines() > 0) {
        DSText whole(shown, text->textFont(), token(&DSColors::textPrimary));
        elided = whole.lineCountForWidth(width) > text->maxLines() ||
                 (text->maxLines() == 1 && fm.horizontalAdvance(shown) > width + 1);
    } else {
        elided = longestWord(fm, shown) > width + 1;
    }
    if (elided) return text->toolTip().isEmpty() ? std::optional(describe(text, shown)) : std::nullopt;
    if (text->maxLines() != 1 && breaksInsideAWord(shown, text->textFont(), width)) return describe(text, shown);
    if (text->height() + 1 < text->heightForWidth(width)) return describe(text, shown);
    return std::nullopt;
}

}  // namespace

std::vector<QString> cutTexts(QWidget* page, int right)
{
    std::vector<QString> cut;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || w->width() <= 0) continue;
        const QPoint at = w->mapTo(page, QPoint(0, 0));
        if (at.x() + w->width() > right + 1)
            cut.push_back(QStringLiteral("past the edge: %1 ends at %2")
                              .arg(describe(w, QString()))
                              .arg(at.x() + w->width()));
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (auto c = labelCut(label)) cut.push_back(*c);
        } else if (const auto* text = qobject_cast<const DSText*>(w)) {
            if (auto c = dsTextCut(text)) cut.push_back(*c);
        }
    }
    return cut;
}

}  // namespace tc::test
