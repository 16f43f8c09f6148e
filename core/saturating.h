#pragma once

// Signed 64-bit arithmetic that stops at the ends of the range instead of overflowing, for figures that may
// come back from stored data of any size.

#include <QtGlobal>

#include <limits>

namespace tc::sat {

inline qint64 add(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (!__builtin_add_overflow(a, b, &out)) return out;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

inline qint64 sub(qint64 a, qint64 b)
{
    qint64 out = 0;
    if (!__builtin_sub_overflow(a, b, &out)) return out;
    return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

}  // namespace tc::sat
