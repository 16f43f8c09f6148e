#pragma once

// What the storage settings sheet, its rows and its add sheet all draw with.

#include "ui/design/style/tokens.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace tc {
class ScreenBox;
}

namespace tc::storage_settings_parts {

QWidget* divider(QWidget* parent);

// A plain button: a text (small) in a colour; inert and dimmed when disabled.
ScreenBox* makeTextButton(const QString& title, ColorRole ink, std::function<void()> action, QWidget* parent,
                          const QString& objectName);

QWidget* cardAround(QWidget* content, QWidget* parent);

}  // namespace tc::storage_settings_parts
