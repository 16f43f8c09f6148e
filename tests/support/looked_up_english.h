#pragma once

// The English form of a record's looked-up text, for comparing it with the English the log and reports keep.

#include "core/looked_up_text.h"

#include <QString>

#include <optional>

namespace tc::test {

inline QString englishOf(const LookedUpText& text) { return text.english(); }

// None when the record holds no text.
inline std::optional<QString> englishOf(const std::optional<LookedUpText>& text)
{
    if (!text) return std::nullopt;
    return text->english();
}

}  // namespace tc::test
