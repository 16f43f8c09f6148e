#include "ui/screens/common/tab_bar.h"

#include "ui/design/painting.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/row_alignment.h"
#include "ui/screens/common/screen_frame.h"

#include <QPainter>

#include <algorithm>

namespace tc {

namespace {

QString keyOf(int id) { return QString::number(id); }

// The 2 px bar under a tab's label: primary at the tab's selection weight (clear when not selected), so the
// button keeps its height.
class TabUnderline : public DSWidget {
public:
    explicit TabUnderline(QWidget* parent) : DSWidget(parent) { setFixedHeight(2); }
    void setWeight(double weight)
    {
        if (weight == weight_) return;
        weight_ = weight;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!(weight_ > 0)) return;
        QColor fill = colors().primary();
        fill.setAlphaF(fill.alphaF() * float(std::min(weight_, 1.0)));
        QPainter(this).fillRect(rect(), fill);
    }

private:
    double weight_ = 0;
};

}  // namespace

ScreenTabBar::ScreenTabBar(std::vector<Tab> tabs, QWidget* parent)
    : QWidget(parent), fade_(new SelectionFade(kSelectionFadeMs, this))
{
    setObjectName(QStringLiteral("tabBar"));
    auto* root = makeColumn(0);
    setLayout(root);
    auto* bar = new DSBox(token(&DSColors::background), std::nullopt, 0, this);
    auto* row = makeRow(16, QMargins(24, 8, 24, 0));
    bar->setLayout(row);
    for (const Tab& tab : tabs) {
        auto* button = new ScreenBox({}, bar);
        button->setObjectName(tab.objectName);
        button->setCursor(Qt::PointingHandCursor);
        auto* column = makeColumn(6);
        button->setLayout(column);
        auto* label = makeRow(6, QMargins(0, 0, 0, 7));
        auto* icon = new DSSymbol(tab.symbol, 12, token(&DSColors::textSecondary), button);
        icon->setObjectName(QStringLiteral("tabIcon"));
        label->addWidget(icon);
        auto* title = makeText(tab.title, DSFont::bodyMedium(), token(&DSColors::textSecondary), button, 1);
        title->setObjectName(QStringLiteral("tabLabel"));
        label->addWidget(title);
        column->addLayout(label);
        auto* underline = new TabUnderline(button);
        underline->setObjectName(QStringLiteral("tabUnderline"));
        column->addWidget(underline);
        const int id = tab.id;
        button->setOnClick([this, id] { emit tabClicked(id); });
        row->addWidget(button);
        buttons_.push_back({id, button});
    }
    row->addStretch(1);
    root->addWidget(bar);
    centerRowItems(bar);

    // Laid over the bar's bottom edge (see resizeEvent), above the buttons.
    line_ = new DSBox(token(&DSColors::border), std::nullopt, 0, this);
    line_->setObjectName(QStringLiteral("tabBarLine"));
    line_->setAttribute(Qt::WA_TransparentForMouseEvents);
    line_->raise();

    connect(fade_, &SelectionFade::changed, this, [this] { paintTabs(); });
    paintTabs();
}

void ScreenTabBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    line_->setGeometry(0, height() - 1, width(), 1);
    line_->raise();
}

void ScreenTabBar::setSelected(int id, bool animated)
{
    selected_ = id;
    fade_->select(keyOf(id), animated);
}

void ScreenTabBar::setTabVisible(int id, bool visible)
{
    if (ScreenBox* box = button(id)) box->setVisible(visible);
}

ScreenBox* ScreenTabBar::button(int id) const
{
    for (const Button& b : buttons_)
        if (b.id == id) return b.box;
    return nullptr;
}

double ScreenTabBar::selectionWeight(int id) const { return fade_->weight(keyOf(id)); }

void ScreenTabBar::paintTabs()
{
    for (const Button& b : buttons_) {
        const double w = fade_->weight(keyOf(b.id));
        const ColorRole ink = [w](const DSColors& c) { return mixColors(c.textSecondary(), c.textPrimary(), w); };
        b.box->findChild<DSSymbol*>(QStringLiteral("tabIcon"))->setColorRole(ink);
        b.box->findChild<DSText*>(QStringLiteral("tabLabel"))->setColorRole(ink);
        static_cast<TabUnderline*>(b.box->findChild<DSWidget*>(QStringLiteral("tabUnderline")))->setWeight(w);
    }
}

}  // namespace tc
