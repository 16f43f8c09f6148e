#include "ui/screens/dashboard/app_rows.h"

#include "core/l10n.h"
#include "ui/screens/dashboard/app_icons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tc {

namespace {
const QString kDash = QStringLiteral("—");

ColorRole usageColor(const QString& text)
{
    return text == kDash ? token(&DSColors::textTertiary) : token(&DSColors::textSecondary);
}

// The row frame and its vertical stack: content with 16/12 margins, then the divider when asked.
ScreenBox* makeRowFrame(bool showDivider, int dividerInset, QWidget* parent, QVBoxLayout** content)
{
    auto* row = new ScreenBox(
        [](const DSColors& c, bool hovered) { return frame(hovered ? c.surfaceSecondary() : c.surface(), std::nullopt, 0); },
        parent);
    row->setHoverAnimation(0);
    auto* stack = makeColumn(0);
    row->setLayout(stack);
    *content = makeColumn(8, QMargins(16, 12, 16, 12));
    stack->addLayout(*content);
    if (showDivider) {
        auto* line = new ScreenBox([](const DSColors& c, bool) { return frame(c.border(), std::nullopt, 0); }, row);
        line->setObjectName(QStringLiteral("rowDivider"));
        line->setFixedHeight(1);
        auto* holder = makeRow(0, QMargins(dividerInset, 0, 0, 0));
        holder->addWidget(line);
        stack->addLayout(holder);
    }
    return row;
}

QVBoxLayout* usageColumn(const QString& memory, const QFont& memoryFont, ColorRole memoryColor, const QString& cpu,
                         ColorRole cpuColor, QWidget* parent)
{
    auto* column = makeColumn(2);
    auto* m = makeText(memory, memoryFont, std::move(memoryColor), parent);
    m->setSingleLine();
    m->setTextAlignment(Qt::AlignRight);
    m->setObjectName(QStringLiteral("memoryText"));
    auto* c = makeText(cpu, DSFont::small(), std::move(cpuColor), parent);
    c->setSingleLine();
    c->setTextAlignment(Qt::AlignRight);
    c->setObjectName(QStringLiteral("cpuText"));
    column->addWidget(m, 0, Qt::AlignRight);
    column->addWidget(c, 0, Qt::AlignRight);
    return column;
}

QVBoxLayout* nameColumn(const AppUsageRow& app, bool badgeAlways, QWidget* parent)
{
    auto* column = makeColumn(2);
    auto* line = makeRow(8);
    auto* name = makeText(app.name, DSFont::bodyMedium(), token(&DSColors::textPrimary), parent, 1);
    name->setObjectName(QStringLiteral("appName"));
    line->addWidget(name);
    if (badgeAlways || app.resourceLevel != ResourceLevel::normal)
        line->addWidget(makeLevelBadge(app.resourceLevel, parent));
    line->addStretch(1);
    column->addLayout(line);
    if (app.uptime) {
        auto* uptime = makeText(L10n::format(QStringLiteral("apps.runningFor"), {L10n::arg(*app.uptime)}), DSFont::small(),
                                token(&DSColors::textTertiary), parent, 1);
        uptime->setObjectName(QStringLiteral("runningFor"));
        column->addWidget(uptime);
    }
    return column;
}

// The quit capsule. `withText` adds "actions.quit"; `color` and `fill` give its look.
ScreenBox* quitButton(const AppUsageRow& app, bool withText, ColorRole color, ColorRole fill, const QMargins& margins,
                      QuitRequest onQuit, QWidget* parent)
{
    auto* button = new ScreenBox([fill](const DSColors& c, bool) { return frame(fill(c), std::nullopt, -1); }, parent);
    button->setObjectName(QStringLiteral("quitButton"));
    auto* row = makeRow(2, margins);
    button->setLayout(row);
    row->addWidget(new DSSymbol(QStringLiteral("xmark.circle.fill"), 12, color, button));
    if (withText) {
        auto* text = makeText(L10n::string(QStringLiteral("actions.quit")), DSFont::small(), color, button);
        text->setSingleLine();
        row->addWidget(text);
    }
    button->setToolTip(L10n::format(QStringLiteral("apps.quitApp"), {L10n::arg(app.name)}));
    button->setOnClick([onQuit = std::move(onQuit), app] { onQuit(app); });
    return button;
}
}  // namespace

QWidget* makeLevelBadge(ResourceLevel level, QWidget* parent)
{
    auto* badge = new ScreenBox(
        [level](const DSColors& c, bool) { return frame(withOpacity(levelColor(level, c), 0.15), std::nullopt, -1); },
        parent);
    badge->setObjectName(QStringLiteral("levelBadge"));
    auto* row = makeRow(3, QMargins(4, 2, 4, 2));
    badge->setLayout(row);
    const ColorRole color = [level](const DSColors& c) { return levelColor(level, c); };
    if (level == ResourceLevel::critical)
        row->addWidget(new DSSymbol(QStringLiteral("exclamationmark.triangle.fill"), 8, color, badge));
    auto* label = makeText(levelBadgeLabel(level), DSFont::system(9, QFont::DemiBold), color, badge);
    label->setSingleLine();
    label->setObjectName(QStringLiteral("levelLabel"));
    row->addWidget(label);
    return badge;
}

ScreenBox* makeAppRowView(const AppUsageRow& app, bool showDivider, AppIconCache* icons, QuitRequest onQuit,
                          QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    ScreenBox* row = makeRowFrame(showDivider, 52, parent, &content);
    row->setObjectName(QStringLiteral("appRow"));
    auto* line = makeRow(12);
    line->addWidget(new AppIconView(app.bundleIdentifier, icons, 24, row), 0, Qt::AlignVCenter);
    line->addLayout(nameColumn(app, false, row), 1);
    line->addLayout(usageColumn(app.memoryText, DSFont::caption(), usageColor(app.memoryText), app.cpuText,
                                usageColor(app.cpuText), row));
    if (onQuit) {
        const bool strong = app.resourceLevel == ResourceLevel::heavy || app.resourceLevel == ResourceLevel::critical;
        const bool critical = app.resourceLevel == ResourceLevel::critical;
        ScreenBox* quit = quitButton(
            app, strong, critical ? token(&DSColors::error) : token(&DSColors::textSecondary),
            critical ? tokenAt(&DSColors::error, 0.1) : fixedColor(Qt::transparent),
            strong ? QMargins(8, 2, 8, 2) : QMargins(4, 2, 4, 2), std::move(onQuit), row);
        QSizePolicy policy = quit->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        quit->setSizePolicy(policy);
        quit->setVisible(strong);
        if (!strong)
            row->onHoverChanged = [quit](bool hovered) { quit->setVisible(hovered); };
        line->addWidget(quit, 0, Qt::AlignVCenter);
    }
    content->addLayout(line);
    return row;
}

ScreenBox* makeHeavyAppRowView(const AppUsageRow& app, bool showDivider, AppIconCache* icons, QuitRequest onQuit,
                               QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    ScreenBox* row = makeRowFrame(showDivider, 16, parent, &content);
    row->setObjectName(QStringLiteral("heavyAppRow"));
    auto* line = makeRow(12);
    line->addWidget(new AppIconView(app.bundleIdentifier, icons, 32, row), 0, Qt::AlignVCenter);
    line->addLayout(nameColumn(app, true, row), 1);
    line->addLayout(usageColumn(app.memoryText, DSFont::bodyMedium(), token(&DSColors::textPrimary), app.cpuText,
                                token(&DSColors::textSecondary), row));
    if (onQuit) {
        const bool critical = app.resourceLevel == ResourceLevel::critical;
        const auto color = critical ? &DSColors::error : &DSColors::warning;
        line->addWidget(quitButton(app, true, token(color), tokenAt(color, 0.1), QMargins(8, 4, 8, 4), std::move(onQuit), row),
                        0, Qt::AlignVCenter);
    }
    content->addLayout(line);
    auto* hint = makeText(L10n::string(heavyHintKey(app)), DSFont::small(), token(&DSColors::textSecondary), row);
    hint->setObjectName(QStringLiteral("hintLine"));
    hint->setContentsMargins(44, 0, 0, 0);
    content->addWidget(hint);
    return row;
}

ScreenBox* makeProcessRowView(const ProcessUsageRow& process, bool showDivider, QWidget* parent)
{
    QVBoxLayout* content = nullptr;
    ScreenBox* row = makeRowFrame(showDivider, 52, parent, &content);
    row->setObjectName(QStringLiteral("processRow"));
    auto* line = makeRow(12);
    auto* gear = new DSSymbol(QStringLiteral("gearshape"), 14, token(&DSColors::textSecondary), row);
    gear->setFrameWidth(24);
    line->addWidget(gear, 0, Qt::AlignVCenter);
    line->addWidget(makeText(process.name, DSFont::body(), token(&DSColors::textPrimary), row, 1), 1, Qt::AlignVCenter);
    line->addLayout(usageColumn(process.memoryText, DSFont::caption(), usageColor(process.memoryText), process.cpuText,
                                usageColor(process.cpuText), row));
    auto* pid = makeText(L10n::format(QStringLiteral("apps.pidLabel"), {L10n::arg(qint64(process.pid))}), DSFont::small(),
                         token(&DSColors::textTertiary), row, 1);
    pid->setTextAlignment(Qt::AlignRight);
    pid->setFixedWidth(60);
    line->addWidget(pid, 0, Qt::AlignVCenter);
    content->addLayout(line);
    return row;
}

}  // namespace tc
