#pragma once

// What the leftovers screen and its settings sheet both offer: the filter labels, and where a value sits among
// all of them.

#include <QStringList>

#include <array>
#include <cstddef>

namespace tc::leftovers_parts {

QStringList sizeLabels();
QStringList ageLabels();

template <class T, std::size_t N> int indexOf(const std::array<T, N>& all, T value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (all[i] == value) return int(i);
    return -1;
}

}  // namespace tc::leftovers_parts
