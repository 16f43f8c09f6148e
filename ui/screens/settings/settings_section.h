#pragma once

// One titled section of the settings window: the title, a card holding the pane's content, and an optional
// description under the card. Every pane of the settings window is made of these.

#include <QString>
#include <QWidget>

class QBoxLayout;

namespace tc {

class ScreenBox;

// How the card holds its content.
enum class SettingsCardForm {
    // The content spans the width, at the leading edge, 16 in on every side.
    inset,
    // The rows bring their own insets and dividers; no inset, no spacing of the card's own.
    rows,
};

class SettingsSection : public QWidget {
    Q_OBJECT
public:
    // `spacing` is the room between the card's children (ignored by the row form); `centred` centres them
    // horizontally. An empty description key shows none.
    SettingsSection(const QString& titleKey, SettingsCardForm form, int spacing, bool centred,
                    const QString& descriptionKey = {}, QWidget* parent = nullptr);

    // The card's content: add widgets and layouts here.
    QBoxLayout* content() const { return content_; }
    ScreenBox* card() const { return card_; }

private:
    ScreenBox* card_ = nullptr;
    QBoxLayout* content_ = nullptr;
};

}  // namespace tc
