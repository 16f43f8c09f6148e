#include "ui/screens/settings/settings_section.h"

#include "core/l10n.h"
#include "ui/design/ds_widget.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/common/screen_frame.h"

#include <QVBoxLayout>

namespace tc {

SettingsSection::SettingsSection(const QString& titleKey, SettingsCardForm form, int spacing, bool centred,
                                 const QString& descriptionKey, QWidget* parent)
    : QWidget(parent)
{
    auto* column = makeColumn(12);
    setLayout(column);
    auto* title = makeText(L10n::format(titleKey, {}), DSFont::bodySemibold(), token(&DSColors::textPrimary), this);
    title->setObjectName("settingsSectionTitle");
    column->addWidget(title);

    card_ = new ScreenBox(
        [](const DSColors& c, bool) { return std::optional<FrameSpec>(frame(c.surface(), c.border(), 8)); }, this);
    card_->setObjectName("settingsSectionCard");
    const bool inset = form == SettingsCardForm::inset;
    auto* inner = makeColumn(inset ? spacing : 0, inset ? QMargins(16, 16, 16, 16) : QMargins());
    if (centred) inner->setAlignment(Qt::AlignHCenter);
    card_->setLayout(inner);
    content_ = inner;
    column->addWidget(card_);

    if (!descriptionKey.isEmpty()) {
        auto* description =
            makeText(L10n::format(descriptionKey, {}), DSFont::small(), token(&DSColors::textSecondary), this);
        description->setObjectName("settingsSectionDescription");
        column->addWidget(description);
    }
}

}  // namespace tc
