#include "ui/screens/dashboard/app_rows.h"

#include "core/l10n.h"
#include "ui/design/painting.h"
#include "ui/screens/common/app_icons.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

namespace {
const QString kDash = QStringLiteral("—");

ColorRole usageColor(const QString& text)
{
    return text == kDash ? token(&DSColors::textTertiary) : token(&DSColors::textSecondary);
}

FrameFn rowFrame()
{
    return [](const DSColors& c, bool hovered) {
        return frame(hovered ? c.surfaceSecondary() : c.surface(), std::nullopt, 0);
    };
}

// The row's vertical stack: content with 16/12 margins, then the divider (hidden unless asked).
QVBoxLayout* rowStack(ScreenBox* row, int dividerInset, QWidget** divider)
{
    row->setHoverAnimation(0);
    auto* stack = makeColumn(0);
    row->setLayout(stack);
    auto* content = makeColumn(8, QMargins(16, 12, 16, 12));
    stack->addLayout(content);
    auto* holder = new QWidget(row);
    holder->setObjectName(QStringLiteral("rowDividerHolder"));
    auto* holderRow = makeRow(0, QMargins(dividerInset, 0, 0, 0));
    holder->setLayout(holderRow);
    auto* line = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, holder);
    line->setObjectName(QStringLiteral("rowDivider"));
    line->setFixedHeight(1);
    holderRow->addWidget(line);
    stack->addWidget(holder);
    *divider = holder;
    return content;
}

DSText* usageText(const QFont& font, const char* name, QWidget* parent)
{
    auto* t = makeText({}, font, token(&DSColors::textSecondary), parent);
    t->setSingleLine();
    t->setTextAlignment(Qt::AlignRight);
    t->setObjectName(QString::fromLatin1(name));
    return t;
}

QVBoxLayout* usageColumn(DSText* memory, DSText* cpu)
{
    auto* column = makeColumn(2);
    column->addWidget(memory, 0, Qt::AlignRight);
    column->addWidget(cpu, 0, Qt::AlignRight);
    return column;
}

ColorRole levelRole(ResourceLevel level)
{
    return [level](const DSColors& c) { return levelColor(level, c); };
}
}  // namespace

QString appRowKey(const AppUsageRow& row)
{
    if (row.pid) return QStringLiteral("pid:%1").arg(*row.pid);
    if (row.bundleIdentifier) return QStringLiteral("id:") + *row.bundleIdentifier;
    return QStringLiteral("name:") + row.name;
}

QWidget* makeLevelBadge(ResourceLevel level, QWidget* parent)
{
    auto* badge = new ScreenBox(
        [level](const DSColors& c, bool) { return frame(withOpacity(levelColor(level, c), 0.15), std::nullopt, -1); },
        parent);
    badge->setObjectName(QStringLiteral("levelBadge"));
    auto* row = makeRow(3, QMargins(4, 2, 4, 2));
    badge->setLayout(row);
    if (level == ResourceLevel::critical)
        row->addWidget(new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 8, levelRole(level), badge));
    auto* label = makeText(levelBadgeLabel(level), DSFont::system(9, QFont::DemiBold), levelRole(level), badge);
    label->setSingleLine();
    label->setObjectName(QStringLiteral("levelLabel"));
    row->addWidget(label);
    return badge;
}

AppRowView::AppRowView(const AppUsageRow& app, bool heavy, AppIconCache* icons, QWidget* parent)
    : ScreenBox(rowFrame(), parent), heavy_(heavy)
{
    setObjectName(heavy ? QStringLiteral("heavyAppRow") : QStringLiteral("appRow"));
    QVBoxLayout* content = rowStack(this, heavy ? 16 : 52, &divider_);
    line_ = makeRow(12);
    line_->addWidget(new AppIconView(app.bundleIdentifier, icons, heavy ? 32 : 24, this), 0, Qt::AlignVCenter);

    auto* names = makeColumn(2);
    auto* nameLine = makeRow(8);
    name_ = makeText({}, DSFont::bodyMedium(), token(&DSColors::textPrimary), this, 1);
    name_->setObjectName(QStringLiteral("appName"));
    nameLine->addWidget(name_);
    auto* badge = new ScreenBox({}, this);
    badge->setObjectName(QStringLiteral("levelBadge"));
    auto* badgeRow = makeRow(3, QMargins(4, 2, 4, 2));
    badge->setLayout(badgeRow);
    badgeSymbol_ =
        new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 8, token(&DSColors::textSecondary), badge);
    badgeRow->addWidget(badgeSymbol_);
    badgeLabel_ = makeText({}, DSFont::system(9, QFont::DemiBold), token(&DSColors::textSecondary), badge);
    badgeLabel_->setSingleLine();
    badgeLabel_->setObjectName(QStringLiteral("levelLabel"));
    badgeRow->addWidget(badgeLabel_);
    badge_ = badge;
    nameLine->addWidget(badge_);
    nameLine->addStretch(1);
    names->addLayout(nameLine);
    uptime_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), this, 1);
    uptime_->setObjectName(QStringLiteral("runningFor"));
    names->addWidget(uptime_);
    line_->addLayout(names, 1);

    memory_ = usageText(heavy ? DSFont::bodyMedium() : DSFont::caption(), "memoryText", this);
    cpu_ = usageText(DSFont::small(), "cpuText", this);
    line_->addLayout(usageColumn(memory_, cpu_));
    content->addLayout(line_);
    if (heavy) {
        hint_ = makeText({}, DSFont::small(), token(&DSColors::textSecondary), this);
        hint_->setObjectName(QStringLiteral("hintLine"));
        hint_->setContentsMargins(visualMargins(QGuiApplication::layoutDirection(), QMargins(44, 0, 0, 0)));
        content->addWidget(hint_);
    }
    onHoverChanged = [this](bool) { syncQuitVisibility(); };
}

void AppRowView::fill(const AppUsageRow& app, bool showDivider, QuitRequest onQuit)
{
    app_ = app;
    onQuit_ = std::move(onQuit);
    const ResourceLevel level = app.resourceLevel;
    name_->setText(app.name);
    const bool showBadge = heavy_ || level != ResourceLevel::normal;
    badge_->setVisible(showBadge);
    static_cast<ScreenBox*>(badge_)->setFrame(
        [level](const DSColors& c, bool) { return frame(withOpacity(levelColor(level, c), 0.15), std::nullopt, -1); });
    badgeSymbol_->setVisible(level == ResourceLevel::critical);
    badgeSymbol_->setColorRole(levelRole(level));
    badgeLabel_->setText(levelBadgeLabel(level));
    badgeLabel_->setColorRole(levelRole(level));
    uptime_->setVisible(bool(app.uptime));
    if (app.uptime) uptime_->setText(L10n::format(QStringLiteral("apps.runningFor"), {L10n::arg(*app.uptime)}));
    memory_->setText(app.memoryText);
    cpu_->setText(app.cpuText);
    if (heavy_) {
        memory_->setColorRole(token(&DSColors::textPrimary));
        cpu_->setColorRole(token(&DSColors::textSecondary));
        hint_->setText(L10n::string(heavyHintKey(app)));
    } else {
        memory_->setColorRole(usageColor(app.memoryText));
        cpu_->setColorRole(usageColor(app.cpuText));
    }
    divider_->setVisible(showDivider);

    // The quit capsule is made the first time the row may offer a quit, then kept.
    if (onQuit_ && !quit_) {
        quit_ = new ScreenBox({}, this);
        quit_->setObjectName(QStringLiteral("quitButton"));
        quitRow_ = makeRow(2);
        quit_->setLayout(quitRow_);
        quitSymbol_ = new DSSymbol(QStringLiteral("xmark.circle.fill"), 12, token(&DSColors::textSecondary), quit_);
        quitRow_->addWidget(quitSymbol_);
        quitText_ = makeText(L10n::string(QStringLiteral("actions.quit")), DSFont::small(),
                             token(&DSColors::textSecondary), quit_);
        quitText_->setSingleLine();
        quitRow_->addWidget(quitText_);
        QSizePolicy policy = quit_->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        quit_->setSizePolicy(policy);
        quit_->setOnClick([this] {
            if (onQuit_) onQuit_(app_);
        });
        line_->addWidget(quit_, 0, Qt::AlignVCenter);
    }
    if (quit_) {
        const bool critical = level == ResourceLevel::critical;
        strongQuit_ = heavy_ || level == ResourceLevel::heavy || critical;
        ColorRole color = token(&DSColors::textSecondary);
        ColorRole fill = fixedColor(Qt::transparent);
        if (heavy_) {
            const auto c = critical ? &DSColors::error : &DSColors::warning;
            color = token(c);
            fill = tokenAt(c, 0.1);
        } else if (critical) {
            color = token(&DSColors::error);
            fill = tokenAt(&DSColors::error, 0.1);
        }
        quit_->setFrame([fill](const DSColors& c, bool) { return frame(fill(c), std::nullopt, -1); });
        quitSymbol_->setColorRole(color);
        quitText_->setColorRole(color);
        quitText_->setVisible(strongQuit_);
        quitRow_->setContentsMargins(heavy_        ? QMargins(8, 4, 8, 4)
                                     : strongQuit_ ? QMargins(8, 2, 8, 2)
                                                   : QMargins(4, 2, 4, 2));
        quit_->setToolTip(L10n::format(QStringLiteral("apps.quitApp"), {L10n::arg(app.name)}));
        syncQuitVisibility();
    }
}

void AppRowView::syncQuitVisibility()
{
    if (quit_) quit_->setVisible(onQuit_ && (strongQuit_ || isHovered()));
}

ProcessRowView::ProcessRowView(QWidget* parent) : ScreenBox(rowFrame(), parent)
{
    setObjectName(QStringLiteral("processRow"));
    QVBoxLayout* content = rowStack(this, 52, &divider_);
    auto* line = makeRow(12);
    auto* gear = new DSSymbol(QStringLiteral("gearshape"), 14, token(&DSColors::textSecondary), this);
    gear->setFrameWidth(24);
    line->addWidget(gear, 0, Qt::AlignVCenter);
    name_ = makeText({}, DSFont::body(), token(&DSColors::textPrimary), this, 1);
    line->addWidget(name_, 1, Qt::AlignVCenter);
    memory_ = usageText(DSFont::caption(), "memoryText", this);
    cpu_ = usageText(DSFont::small(), "cpuText", this);
    line->addLayout(usageColumn(memory_, cpu_));
    pid_ = makeText({}, DSFont::small(), token(&DSColors::textTertiary), this, 1);
    pid_->setTextAlignment(Qt::AlignRight);
    pid_->setFixedWidth(60);
    line->addWidget(pid_, 0, Qt::AlignVCenter);
    content->addLayout(line);
}

void ProcessRowView::fill(const ProcessUsageRow& process, bool showDivider)
{
    name_->setText(process.name);
    memory_->setText(process.memoryText);
    memory_->setColorRole(usageColor(process.memoryText));
    cpu_->setText(process.cpuText);
    cpu_->setColorRole(usageColor(process.cpuText));
    pid_->setText(L10n::format(QStringLiteral("apps.pidLabel"), {L10n::arg(qint64(process.pid))}));
    divider_->setVisible(showDivider);
}

}  // namespace tc
