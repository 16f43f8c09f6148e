#include "ui/screens/common/failure_note.h"

#include "core/l10n.h"

namespace tc {

FailureNote::FailureNote(QWidget* parent)
    : ScreenBox(
          [](const DSColors& c, bool) { return frame(withOpacity(c.error(), 0.1), withOpacity(c.error(), 0.3), 6); },
          parent)
{
    setObjectName(QStringLiteral("failureNote"));
    setHoverAnimation(-1);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);  // as tall as its texts, never stretched
    auto* row = makeRow(8, QMargins(12, 10, 12, 10));
    setLayout(row);
    row->addWidget(new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 14, token(&DSColors::error), this), 0,
                   Qt::AlignTop);
    auto* texts = makeColumn(2);
    what_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this);
    what_->setObjectName(QStringLiteral("failureWhat"));
    why_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this);
    why_->setObjectName(QStringLiteral("failureWhy"));
    texts->addWidget(what_);
    texts->addWidget(why_);
    row->addLayout(texts, 1);
    close_ = new ScreenBox({}, this);
    close_->setObjectName(QStringLiteral("failureClose"));
    close_->setHoverAnimation(-1);
    close_->setAccessibleName(L10n::string(QStringLiteral("actions.close")));
    auto* closeRow = makeRow(0);
    close_->setLayout(closeRow);
    closeRow->addWidget(new DSSymbol(QStringLiteral("xmark"), 11, token(&DSColors::textSecondary), close_));
    close_->setOnClick([this] { clear(); });
    row->addWidget(close_, 0, Qt::AlignTop);
    setVisible(false);
}

void FailureNote::showFailure(const QString& what, const QString& why)
{
    what_->setText(what);
    why_->setText(why);
    why_->setVisible(!why.isEmpty());
    setAccessibleName(why.isEmpty() ? what : what + QStringLiteral(": ") + why);
    setVisible(true);
}

void FailureNote::clear() { setVisible(false); }

QString FailureNote::what() const { return isHidden() ? QString() : what_->text(); }
QString FailureNote::why() const { return isHidden() ? QString() : why_->text(); }

}  // namespace tc
