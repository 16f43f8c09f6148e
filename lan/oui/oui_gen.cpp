// Build step: makes the built-in vendor table and the shipped oui.txt from the IEEE registry's oui.csv.
//
//   tc_oui_gen <oui.csv> <vendors.txt> <registry version> <out table .inc> <out oui.txt>
//
// Fails (exit 1, message on stderr) on an unreadable input, a malformed vendor row, a vendor name outside
// the product's list, a type that is not one of the eight device types, a prefix used twice or a missing
// reference row. A vendor with fewer registry matches than its count takes all of them; the shortfall is
// printed and recorded in the table.

#include "lan/oui/oui_csv.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <cstdio>
#include <map>
#include <set>
#include <vector>

namespace {

const QStringList kVendors = {"Apple",
                              "Samsung",
                              "Google",
                              "Google/Nest",
                              "Amazon",
                              "Ring",
                              "Sonos",
                              "Roku",
                              "Sony",
                              "LG",
                              "Microsoft",
                              "Nintendo",
                              "TP-Link",
                              "Netgear",
                              "Linksys",
                              "Cisco",
                              "ASUS",
                              "HP",
                              "Canon",
                              "Epson",
                              "Brother",
                              "Espressif (IoT)",
                              "Philips Hue",
                              "Raspberry Pi",
                              "Intel",
                              "Dell",
                              "Huawei",
                              "Xiaomi",
                              "OnePlus",
                              "Vizio",
                              "TCL",
                              "AVM Fritz!Box",
                              "Telekom Speedport",
                              "Arris",
                              "Ubiquiti",
                              "Hisense"};

const QStringList kTypes = {"router", "apple", "smartHome", "gaming", "tv", "printer", "mobile", "pc"};

struct Reference {
    const char* prefix;
    const char* vendor;
    const char* type;
};
const Reference kReferenceRows[] = {
    {"00:03:93", "Apple", "apple"},           {"00:04:1f", "Sony", "tv"},
    {"00:eb:2d", "Sony", "gaming"},           {"00:03:ff", "Microsoft", "pc"},
    {"28:18:78", "Microsoft", "gaming"},      {"b8:27:eb", "Raspberry Pi", "pc"},
    {"00:17:88", "Philips Hue", "smartHome"}, {"24:0a:c4", "Espressif (IoT)", "smartHome"},
    {"00:04:0e", "AVM Fritz!Box", "router"},  {"00:1a:2a", "Telekom Speedport", "router"}};

struct VendorRow {
    QString vendor, type;
    int count = 0;
    QStringList pinned;    // the first prefix, then the further ones
    QStringList patterns;  // lower-cased starts of organisation names
    QStringList prefixes;  // the result
};

int fail(const QString& message)
{
    std::fprintf(stderr, "tc_oui_gen: %s\n", qPrintable(message));
    return 1;
}

bool isPrefix(const QString& p)
{
    if (p.size() != 8 || p.at(2) != u':' || p.at(5) != u':') return false;
    for (int i : {0, 1, 3, 4, 6, 7})
        if (!QStringLiteral("0123456789abcdef").contains(p.at(i))) return false;
    return true;
}

QString cString(const QString& s)
{
    QString out;
    for (QChar c : s) {
        if (c == u'"' || c == u'\\') out += u'\\';
        out += c;
    }
    return u'"' + out + u'"';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6)
        return fail(QStringLiteral("usage: tc_oui_gen <oui.csv> <vendors.txt> <version> <table.inc> <oui.txt>"));
    QFile csvFile(QString::fromLocal8Bit(argv[1]));
    QFile vendorFile(QString::fromLocal8Bit(argv[2]));
    const QString version = QString::fromLocal8Bit(argv[3]);
    if (!csvFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(csvFile.fileName()));
    if (!vendorFile.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(vendorFile.fileName()));

    // The registry in our own form, exactly as an import of the same file would store it.
    const QString converted = tc::convertIEEEOUICSV(QString::fromUtf8(csvFile.readAll()));
    std::map<QString, QString> registry;  // "aa:bb:cc" -> organisation name, ascending
    tc::forEachLine(converted, [&](QStringView line) {
        const qsizetype tab = line.indexOf(u'\t');
        const QString key = line.left(tab).toString();
        registry[key.mid(0, 2) + u':' + key.mid(2, 2) + u':' + key.mid(4, 2)] = line.mid(tab + 1).toString();
    });

    std::vector<VendorRow> rows;
    int lineNo = 0;
    for (const QString& line : QString::fromUtf8(vendorFile.readAll()).split(u'\n')) {
        ++lineNo;
        if (line.trimmed().isEmpty() || line.startsWith(u'#')) continue;
        const QStringList cols = line.split(u'|');
        if (cols.size() != 6) return fail(QStringLiteral("vendors line %1: six columns expected").arg(lineNo));
        VendorRow row;
        row.vendor = cols.at(0);
        row.type = cols.at(1);
        bool ok = false;
        row.count = cols.at(2).toInt(&ok);
        if (!kVendors.contains(row.vendor))
            return fail(QStringLiteral("vendors line %1: unknown vendor name \"%2\"").arg(lineNo).arg(row.vendor));
        if (!kTypes.contains(row.type))
            return fail(QStringLiteral("vendors line %1: invalid type \"%2\"").arg(lineNo).arg(row.type));
        if (!ok || row.count <= 0) return fail(QStringLiteral("vendors line %1: bad count").arg(lineNo));
        row.pinned.append(cols.at(3));
        row.pinned.append(cols.at(5).split(u';', Qt::SkipEmptyParts));
        for (const QString& p : row.pinned)
            if (!isPrefix(p)) return fail(QStringLiteral("vendors line %1: bad prefix \"%2\"").arg(lineNo).arg(p));
        if (row.pinned.size() > row.count)
            return fail(QStringLiteral("vendors line %1: more pinned prefixes than the count").arg(lineNo));
        for (const QString& p : cols.at(4).split(u';', Qt::SkipEmptyParts)) row.patterns.append(p.toLower());
        rows.push_back(row);
    }

    // Pinned prefixes first, across all rows, so that no row's registry matches take another's pin.
    std::set<QString> taken;
    for (const VendorRow& row : rows)
        for (const QString& p : row.pinned)
            if (!taken.insert(p).second) return fail(QStringLiteral("prefix %1 pinned twice").arg(p));

    QStringList shortfalls;
    for (VendorRow& row : rows) {
        row.prefixes = row.pinned;
        for (const auto& [prefix, organisation] : registry) {
            if (row.prefixes.size() >= row.count) break;
            if (taken.count(prefix)) continue;
            const QString lower = organisation.toLower();
            for (const QString& pattern : row.patterns) {
                if (lower.startsWith(pattern)) {
                    row.prefixes.append(prefix);
                    taken.insert(prefix);
                    break;
                }
            }
        }
        if (row.prefixes.size() < row.count) {
            const int missing = row.count - int(row.prefixes.size());
            std::fprintf(stderr, "tc_oui_gen: %s (%s): %d of %d prefixes in the registry, %d short\n",
                         qPrintable(row.vendor), qPrintable(row.type), int(row.prefixes.size()), row.count, missing);
            shortfalls.append(
                QStringLiteral("    {%1, LANDeviceType::%2, %3},\n").arg(cString(row.vendor), row.type).arg(missing));
        }
    }

    // Checks on the result: unique keys and the reference rows.
    std::map<QString, const VendorRow*> byPrefix;
    for (const VendorRow& row : rows)
        for (const QString& p : row.prefixes)
            if (!byPrefix.emplace(p, &row).second) return fail(QStringLiteral("prefix %1 occurs twice").arg(p));
    for (const Reference& ref : kReferenceRows) {
        const auto it = byPrefix.find(QString::fromLatin1(ref.prefix));
        if (it == byPrefix.end() || it->second->vendor != QString::fromUtf8(ref.vendor) ||
            it->second->type != QString::fromLatin1(ref.type))
            return fail(QStringLiteral("reference row %1 missing").arg(QString::fromLatin1(ref.prefix)));
    }

    QString table;
    table += QStringLiteral("// Generated by tc_oui_gen from ieee-data %1 (oui.csv). Do not edit.\n").arg(version);
    table += QStringLiteral("inline constexpr const char* kBuiltInOUIRegistryVersion = %1;\n").arg(cString(version));
    table += QStringLiteral("inline constexpr BuiltInOUIRowData kBuiltInOUIRowData[] = {\n");
    int total = 0;
    for (const VendorRow& row : rows) {
        for (const QString& p : row.prefixes) {
            table += QStringLiteral("    {\"%1\", %2, LANDeviceType::%3},\n").arg(p, cString(row.vendor), row.type);
            ++total;
        }
    }
    table += QStringLiteral("};\n");
    table += QStringLiteral("inline constexpr std::array<BuiltInOUIShortfall, %1> kBuiltInOUIShortfalls{{\n%2}};\n")
                 .arg(shortfalls.size())
                 .arg(shortfalls.join(QString()));

    QFile tableOut(QString::fromLocal8Bit(argv[4]));
    if (!tableOut.open(QIODevice::WriteOnly | QIODevice::Truncate) || tableOut.write(table.toUtf8()) < 0)
        return fail(QStringLiteral("cannot write %1").arg(tableOut.fileName()));
    QFile ouiOut(QString::fromLocal8Bit(argv[5]));
    if (!ouiOut.open(QIODevice::WriteOnly | QIODevice::Truncate) || ouiOut.write(converted.toUtf8()) < 0)
        return fail(QStringLiteral("cannot write %1").arg(ouiOut.fileName()));
    std::fprintf(stderr, "tc_oui_gen: %d rows, %d registry entries\n", total, int(registry.size()));
    return 0;
}
