#include "lan/builtin_oui_table.h"

#include <array>

namespace tc {

namespace {

struct BuiltInOUIRowData {
    const char* prefix;
    const char* vendor;
    LANDeviceType type;
};

struct BuiltInOUIShortfall {
    const char* vendor;
    LANDeviceType type;
    int missing;
};

#include "lan/builtin_oui_rows.inc"

}  // namespace

const BuiltInOUITable& builtInOUITable()
{
    static const BuiltInOUITable table = [] {
        BuiltInOUITable map;
        map.reserve(std::size(kBuiltInOUIRowData));
        for (const BuiltInOUIRowData& row : kBuiltInOUIRowData)
            map.emplace(QString::fromLatin1(row.prefix), BuiltInOUIEntry{QString::fromUtf8(row.vendor), row.type});
        return map;
    }();
    return table;
}

std::vector<BuiltInOUIRow> builtInOUIRows()
{
    std::vector<BuiltInOUIRow> rows;
    rows.reserve(std::size(kBuiltInOUIRowData));
    for (const BuiltInOUIRowData& row : kBuiltInOUIRowData)
        rows.push_back({QString::fromLatin1(row.prefix), QString::fromUtf8(row.vendor), row.type});
    return rows;
}

std::vector<BuiltInOUIShortfallRow> builtInOUIShortfalls()
{
    std::vector<BuiltInOUIShortfallRow> rows;
    for (const BuiltInOUIShortfall& row : kBuiltInOUIShortfalls)
        rows.push_back({QString::fromUtf8(row.vendor), row.type, row.missing});
    return rows;
}

QString builtInOUIRegistryVersion() { return QString::fromUtf8(kBuiltInOUIRegistryVersion); }

}  // namespace tc
