#include "ui/screens/settings/system_pane.h"

#include "core/l10n.h"
#include "ui/design/primitives.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_frame.h"

#include <QTimer>
#include <QVBoxLayout>

namespace tc {

SystemPane::SystemPane(int spacing, QWidget* parent) : QWidget(parent), parts_(makeColumn(spacing))
{
    setLayout(parts_);
}

void SystemPane::requestRefresh()
{
    if (queued_) return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (queued_) refreshNow();
    });
}

void SystemPane::refreshNow()
{
    queued_ = false;
    refresh();
}

QString paneText(const char* key) { return L10n::format(QString::fromLatin1(key), {}); }

ColorRole tintRole(StatusTint tint)
{
    return [tint](const DSColors& c) { return tintColor(tint, c); };
}

DSText* makeUnavailableText(QWidget* parent)
{
    auto* text =
        makeText(paneText("settings.paneUnavailable"), DSFont::small(), token(&DSColors::textSecondary), parent);
    text->setObjectName(QStringLiteral("paneUnavailable"));
    return text;
}

}  // namespace tc
