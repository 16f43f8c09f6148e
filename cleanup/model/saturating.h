#pragma once

// Overflow-safe 64-bit sums for byte totals: a sum beyond the range sticks at the range's end.

#include <QtGlobal>

#include <limits>

namespace tc {

inline qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return r;
}

}  // namespace tc
