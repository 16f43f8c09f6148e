#include "core/property_list_reader.h"

#include "core/small_file.h"

#include <QLocale>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>

namespace tc::plist {

namespace {

constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

// What a binary list may decode in all: each decoded string costs its length plus a fixed overhead. A binary list
// can reference one string object any number of times, so without this a small file could ask for gigabytes.
constexpr quint64 kDecodeBudget = 16 * 1024 * 1024;
constexpr quint64 kStringOverhead = 16;

// ---- XML form -------------------------------------------------------------------------------------------------

// Skips the current element with everything inside it.
void skipElement(QXmlStreamReader& xml) { xml.skipCurrentElement(); }

std::optional<Value> readXmlValue(QXmlStreamReader& xml)
{
    const QStringView name = xml.name();
    if (name == u"string") return Value::ofText(xml.readElementText());
    if (name == u"integer") {
        bool ok = false;
        const qint64 v = xml.readElementText().trimmed().toLongLong(&ok, 10);
        if (!ok) return std::nullopt;
        return Value::ofInteger(v);
    }
    if (name == u"real") {
        bool ok = false;
        const double v = xml.readElementText().trimmed().toDouble(&ok);
        if (!ok) return std::nullopt;
        return Value::ofReal(v);
    }
    if (name == u"true" || name == u"false") {
        const bool v = name == u"true";
        skipElement(xml);
        return Value::ofBoolean(v);
    }
    if (name == u"array") {
        // One level only: string elements are collected, anything else (a nested container included) is skipped
        // unread and makes the whole array `other`.
        QStringList strings;
        bool allStrings = true;
        while (xml.readNextStartElement()) {
            if (allStrings && xml.name() == u"string") {
                strings.append(xml.readElementText());
            } else {
                allStrings = false;
                skipElement(xml);
            }
        }
        if (xml.hasError()) return std::nullopt;
        return allStrings ? Value::ofStrings(std::move(strings)) : Value::other();
    }
    skipElement(xml);
    return Value::other();
}

std::optional<Dictionary> parseXml(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    // Find <plist>, then its one top element.
    while (xml.readNextStartElement()) {
        if (xml.name() != u"plist") return std::nullopt;
        if (!xml.readNextStartElement()) return std::nullopt;
        if (xml.name() != u"dict") return std::nullopt;
        Dictionary out;
        while (xml.readNextStartElement()) {
            if (xml.name() != u"key") return std::nullopt;
            const QString key = xml.readElementText();
            if (!xml.readNextStartElement()) return std::nullopt;
            auto value = readXmlValue(xml);
            if (!value) return std::nullopt;
            out.insert_or_assign(key, std::move(*value));
        }
        if (xml.hasError()) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

// ---- Binary form ----------------------------------------------------------------------------------------------

class Binary {
public:
    explicit Binary(const QByteArray& bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData())), size_(static_cast<quint64>(bytes.size()))
    {}

    std::optional<Dictionary> parse()
    {
        if (size_ < 8 + 32 || std::memcmp(data_, "bplist00", 8) != 0) return std::nullopt;
        const unsigned char* trailer = data_ + size_ - 32;
        offsetSize_ = trailer[6];
        refSize_ = trailer[7];
        const quint64 numObjects = be(trailer + 8, 8);
        const quint64 top = be(trailer + 16, 8);
        const quint64 tableOffset = be(trailer + 24, 8);
        if (!validWidth(offsetSize_) || !validWidth(refSize_)) return std::nullopt;
        const quint64 objectsEnd = size_ - 32;
        if (numObjects == 0 || top >= numObjects || tableOffset < 8 || tableOffset > objectsEnd) return std::nullopt;
        if (numObjects > (objectsEnd - tableOffset) / offsetSize_) return std::nullopt;
        numObjects_ = numObjects;
        tableOffset_ = tableOffset;

        const auto topOffset = objectOffset(top);
        if (!topOffset) return std::nullopt;
        quint64 pos = *topOffset;
        const unsigned char marker = data_[pos];
        if ((marker >> 4) != 0xD) return std::nullopt;
        const auto count = lengthOf(marker, pos);
        if (!count) return std::nullopt;
        const quint64 n = count->first;
        pos = count->second;
        if (n > (tableOffset_ - pos) / (2 * refSize_)) return std::nullopt;  // refs must lie before the table
        Dictionary out;
        for (quint64 i = 0; i < n; ++i) {
            const quint64 keyRef = be(data_ + pos + i * refSize_, refSize_);
            const quint64 valueRef = be(data_ + pos + (n + i) * refSize_, refSize_);
            auto key = scalarAt(keyRef);
            if (!key || key->kind != Value::Kind::text) return std::nullopt;
            auto value = valueAt(valueRef);
            if (!value) return std::nullopt;
            out.insert_or_assign(key->text, std::move(*value));
        }
        return out;
    }

private:
    static bool validWidth(unsigned w) { return w == 1 || w == 2 || w == 4 || w == 8; }

    static quint64 be(const unsigned char* p, unsigned width)
    {
        quint64 v = 0;
        for (unsigned i = 0; i < width; ++i) v = (v << 8) | p[i];
        return v;
    }

    // The offset of object `ref`, checked to lie inside the object area.
    std::optional<quint64> objectOffset(quint64 ref) const
    {
        if (ref >= numObjects_) return std::nullopt;
        const quint64 offset = be(data_ + tableOffset_ + ref * offsetSize_, offsetSize_);
        if (offset < 8 || offset >= tableOffset_) return std::nullopt;
        return offset;
    }

    // Bytes available from `pos` to the start of the offset table.
    quint64 room(quint64 pos) const { return pos <= tableOffset_ ? tableOffset_ - pos : 0; }

    // The count of a marker at `pos` (low nibble, or a following integer when it is 0xF) and where the payload
    // starts.
    std::optional<std::pair<quint64, quint64>> lengthOf(unsigned char marker, quint64 pos) const
    {
        const unsigned nibble = marker & 0x0F;
        if (nibble != 0x0F) return std::make_pair(quint64(nibble), pos + 1);
        if (room(pos + 1) < 1) return std::nullopt;
        const unsigned char intMarker = data_[pos + 1];
        if ((intMarker >> 4) != 0x1) return std::nullopt;
        const unsigned width = 1u << (intMarker & 0x0F);
        if (width > 8 || room(pos + 2) < width) return std::nullopt;
        return std::make_pair(be(data_ + pos + 2, width), pos + 2 + width);
    }

    // Charges `cost` to the decode budget; false once the budget is spent.
    bool charge(quint64 cost)
    {
        if (cost > budget_) return false;
        budget_ -= cost;
        return true;
    }

    // A value of the top dictionary: an array is read one level deep (see stringArrayAt), anything else as a scalar.
    std::optional<Value> valueAt(quint64 ref)
    {
        const auto offset = objectOffset(ref);
        if (!offset) return std::nullopt;
        const unsigned char marker = data_[*offset];
        if ((marker >> 4) == 0xA) return stringArrayAt(*offset, marker);
        return scalarAt(ref);
    }

    // The array whose marker is at `pos`: a stringArray when every element is a string, else `other`. Elements are
    // read as scalars only, so a container inside (this array or the top dictionary included) is never followed.
    // Every element reference is checked; a damaged one refuses the whole list.
    std::optional<Value> stringArrayAt(quint64 pos, unsigned char marker)
    {
        const auto count = lengthOf(marker, pos);
        if (!count) return std::nullopt;
        const quint64 n = count->first;
        const quint64 refs = count->second;
        if (n > room(refs) / refSize_) return std::nullopt;  // refs must lie before the table
        QStringList strings;
        bool allStrings = true;
        for (quint64 i = 0; i < n; ++i) {
            const quint64 ref = be(data_ + refs + i * refSize_, refSize_);
            if (!allStrings) {
                if (!objectOffset(ref)) return std::nullopt;
                continue;
            }
            auto element = scalarAt(ref);
            if (!element) return std::nullopt;
            if (element->kind == Value::Kind::text) {
                strings.append(std::move(element->text));
            } else {
                allStrings = false;
                strings.clear();
            }
        }
        return allStrings ? Value::ofStrings(std::move(strings)) : Value::other();
    }

    std::optional<Value> scalarAt(quint64 ref)
    {
        const auto offset = objectOffset(ref);
        if (!offset) return std::nullopt;
        const quint64 pos = *offset;
        const unsigned char marker = data_[pos];
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08) return Value::ofBoolean(false);
            if (marker == 0x09) return Value::ofBoolean(true);
            return Value::other();
        case 0x1: {
            const unsigned width = 1u << (marker & 0x0F);
            if (width > 8 || room(pos + 1) < width) return std::nullopt;
            const quint64 raw = be(data_ + pos + 1, width);
            // 8-byte integers are signed; narrower ones are unsigned.
            qint64 v = 0;
            if (width == 8)
                std::memcpy(&v, &raw, sizeof v);
            else
                v = static_cast<qint64>(raw);
            return Value::ofInteger(v);
        }
        case 0x2: {
            const unsigned width = 1u << (marker & 0x0F);
            if (room(pos + 1) < width) return std::nullopt;
            if (width == 4) {
                const auto raw = static_cast<quint32>(be(data_ + pos + 1, 4));
                float f = 0;
                std::memcpy(&f, &raw, sizeof f);
                return Value::ofReal(static_cast<double>(f));
            }
            if (width == 8) {
                const quint64 raw = be(data_ + pos + 1, 8);
                double d = 0;
                std::memcpy(&d, &raw, sizeof d);
                return Value::ofReal(d);
            }
            return std::nullopt;
        }
        case 0x5: {
            const auto len = lengthOf(marker, pos);
            if (!len || room(len->second) < len->first) return std::nullopt;
            if (!charge(len->first + kStringOverhead)) return std::nullopt;
            return Value::ofText(QString::fromLatin1(reinterpret_cast<const char*>(data_ + len->second),
                                                     static_cast<qsizetype>(len->first)));
        }
        case 0x6: {
            const auto len = lengthOf(marker, pos);
            if (!len || len->first > room(len->second) / 2) return std::nullopt;
            if (!charge(len->first + kStringOverhead)) return std::nullopt;
            QString s;
            s.reserve(static_cast<qsizetype>(len->first));
            for (quint64 i = 0; i < len->first; ++i) {
                s.append(QChar(static_cast<char16_t>(be(data_ + len->second + 2 * i, 2))));
            }
            return Value::ofText(s);
        }
        default: return Value::other();  // dates, data, containers: not followed
        }
    }

    const unsigned char* data_;
    quint64 size_;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
    quint64 numObjects_ = 0;
    quint64 tableOffset_ = 0;
    quint64 budget_ = kDecodeBudget;
};

}  // namespace

std::optional<Dictionary> parseTopDictionary(const QByteArray& bytes)
{
    if (bytes.startsWith("bplist00")) return Binary(bytes).parse();
    return parseXml(bytes);
}

std::optional<Dictionary> readTopDictionary(const QString& path)
{
    const auto bytes = readSmallRegularFile(path, kMaxFileSize);
    if (!bytes) return std::nullopt;
    return parseTopDictionary(*bytes);
}

std::optional<QString> stringValue(const Dictionary& dictionary, const QString& key)
{
    const auto it = dictionary.find(key);
    if (it == dictionary.end()) return std::nullopt;
    const Value& v = it->second;
    switch (v.kind) {
    case Value::Kind::text: return v.text;
    case Value::Kind::integer: return QString::number(v.integer);
    case Value::Kind::real:
        if (!std::isfinite(v.real)) return std::nullopt;
        return QString::number(v.real, 'g', QLocale::FloatingPointShortest);
    case Value::Kind::boolean: return v.boolean ? QStringLiteral("1") : QStringLiteral("0");
    case Value::Kind::stringArray:
    case Value::Kind::other: break;
    }
    return std::nullopt;
}

std::optional<QStringList> stringArrayValue(const Dictionary& dictionary, const QString& key)
{
    const auto it = dictionary.find(key);
    if (it == dictionary.end() || it->second.kind != Value::Kind::stringArray) return std::nullopt;
    return it->second.strings;
}

}  // namespace tc::plist
