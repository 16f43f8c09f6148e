#pragma once

// Shorthands the screens' sources share: a localised text whose key is a literal, and a widget named for tests and
// style sheets as it is made.

#include "core/l10n.h"

#include <QString>

namespace tc {

inline QString l10n(const char* key) { return L10n::string(QString::fromLatin1(key)); }

template <class T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace tc
