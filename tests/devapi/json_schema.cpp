#include "tests/devapi/json_schema.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace tc::test {

namespace {

const QSet<QString>& annotationKeywords()
{
    static const QSet<QString> keywords{
        QStringLiteral("$schema"),
        QStringLiteral("$id"),
        QStringLiteral("$comment"),
        QStringLiteral("$defs"),
        QStringLiteral("$anchor"),
        QStringLiteral("$dynamicAnchor"),
        QStringLiteral("title"),
        QStringLiteral("description"),
        QStringLiteral("default"),
        QStringLiteral("examples"),
        QStringLiteral("deprecated"),
        QStringLiteral("readOnly"),
        QStringLiteral("writeOnly"),
        QStringLiteral("format"),
        QStringLiteral("contentMediaType"),
        QStringLiteral("contentEncoding"),
        // Read together with "if".
        QStringLiteral("then"),
        QStringLiteral("else"),
    };
    return keywords;
}

bool hasType(const QJsonValue& value, const QString& type)
{
    if (type == QLatin1String("object")) return value.isObject();
    if (type == QLatin1String("array")) return value.isArray();
    if (type == QLatin1String("string")) return value.isString();
    if (type == QLatin1String("boolean")) return value.isBool();
    if (type == QLatin1String("null")) return value.isNull();
    if (type == QLatin1String("number")) return value.isDouble();
    if (type == QLatin1String("integer")) {
        const double d = value.toDouble();
        return value.isDouble() && std::isfinite(d) && std::floor(d) == d;
    }
    return false;
}

QString child(const QString& where, const QString& name)
{
    QString escaped = name;
    escaped.replace(QLatin1Char('~'), QStringLiteral("~0")).replace(QLatin1Char('/'), QStringLiteral("~1"));
    return where + QLatin1Char('/') + escaped;
}

bool matches(const QString& pattern, const QString& text)
{
    static QHash<QString, QRegularExpression> cache;
    auto it = cache.find(pattern);
    if (it == cache.end()) it = cache.insert(pattern, QRegularExpression(pattern));
    return it->match(text).hasMatch();
}

}  // namespace

JsonSchema::JsonSchema(QJsonObject root) : root_(std::move(root)) { collectAnchors(root_); }

void JsonSchema::collectAnchors(const QJsonValue& schema)
{
    if (schema.isArray()) {
        for (const QJsonValue& element : schema.toArray()) collectAnchors(element);
        return;
    }
    if (!schema.isObject()) return;
    const QJsonObject object = schema.toObject();
    if (const QJsonValue anchor = object.value(QStringLiteral("$dynamicAnchor")); anchor.isString())
        dynamicAnchors_.insert(anchor.toString(), object);
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != QLatin1String("const") && it.key() != QLatin1String("enum")) collectAnchors(it.value());
    }
}

QJsonValue JsonSchema::resolve(const QString& reference) const
{
    if (!reference.startsWith(QLatin1Char('#'))) return {};
    QJsonValue at = root_;
    const QString pointer = reference.mid(1);
    if (pointer.isEmpty()) return at;
    for (QString token : pointer.mid(1).split(QLatin1Char('/'))) {
        token.replace(QStringLiteral("~1"), QStringLiteral("/")).replace(QStringLiteral("~0"), QStringLiteral("~"));
        if (!at.isObject() || !at.toObject().contains(token)) return {};
        at = at.toObject().value(token);
    }
    return at;
}

QStringList JsonSchema::validate(const QJsonValue& instance) const
{
    QStringList errors;
    QSet<QString> evaluated;
    check(root_, instance, QString(), evaluated, &errors);
    for (const QString& keyword : unsupported_) errors.append(QStringLiteral("unsupported keyword ") + keyword);
    return errors;
}

bool JsonSchema::check(const QJsonValue& schema, const QJsonValue& instance, const QString& where,
                       QSet<QString>& evaluated, QStringList* errors) const
{
    if (schema.isBool()) {
        if (!schema.toBool() && errors) errors->append(where + QStringLiteral(": not allowed here"));
        return schema.toBool();
    }
    if (!schema.isObject()) {
        unsupported_.insert(QStringLiteral("(a schema that is neither an object nor a boolean)"));
        return false;
    }
    const QJsonObject s = schema.toObject();
    bool ok = true;
    QSet<QString> local;
    const auto fail = [&](const QString& what) {
        ok = false;
        if (errors) errors->append((where.isEmpty() ? QStringLiteral("/") : where) + QStringLiteral(": ") + what);
    };
    const auto inPlace = [&](const QJsonValue& sub, QStringList* report) {
        QSet<QString> names;
        const bool passed = check(sub, instance, where, names, report);
        if (passed) local.unite(names);
        return passed;
    };
    const QJsonObject object = instance.toObject();

    for (auto it = s.begin(); it != s.end(); ++it) {
        const QString& key = it.key();
        const QJsonValue value = it.value();
        if (annotationKeywords().contains(key) || key == QLatin1String("unevaluatedProperties")) continue;
        if (key == QLatin1String("$ref") || key == QLatin1String("$dynamicRef")) {
            const QString reference = value.toString();
            const QJsonValue target =
                key == QLatin1String("$ref") ? resolve(reference) : dynamicAnchors_.value(reference.mid(1));
            if (target.isUndefined()) {
                unsupported_.insert(key + QStringLiteral(" ") + reference);
                ok = false;
            } else if (!inPlace(target, errors)) {
                ok = false;
            }
        } else if (key == QLatin1String("type")) {
            bool any = false;
            if (value.isArray()) {
                for (const QJsonValue& type : value.toArray()) any = any || hasType(instance, type.toString());
            } else {
                any = hasType(instance, value.toString());
            }
            if (!any)
                fail(QStringLiteral("not of type ") + (value.isArray() ? QStringLiteral("[...]") : value.toString()));
        } else if (key == QLatin1String("const")) {
            if (instance != value) fail(QStringLiteral("not the constant value"));
        } else if (key == QLatin1String("enum")) {
            if (!value.toArray().contains(instance)) fail(QStringLiteral("not one of the enumerated values"));
        } else if (key == QLatin1String("required")) {
            if (!instance.isObject()) continue;
            for (const QJsonValue& name : value.toArray()) {
                if (!object.contains(name.toString()))
                    fail(QStringLiteral("misses required member ") + name.toString());
            }
        } else if (key == QLatin1String("properties")) {
            if (!instance.isObject()) continue;
            const QJsonObject properties = value.toObject();
            for (auto p = properties.begin(); p != properties.end(); ++p) {
                if (!object.contains(p.key())) continue;
                QSet<QString> ignored;
                if (!check(p.value(), object.value(p.key()), child(where, p.key()), ignored, errors)) ok = false;
                local.insert(p.key());
            }
        } else if (key == QLatin1String("patternProperties")) {
            if (!instance.isObject()) continue;
            const QJsonObject patterns = value.toObject();
            for (auto p = patterns.begin(); p != patterns.end(); ++p) {
                for (auto member = object.begin(); member != object.end(); ++member) {
                    if (!matches(p.key(), member.key())) continue;
                    QSet<QString> ignored;
                    if (!check(p.value(), member.value(), child(where, member.key()), ignored, errors)) ok = false;
                    local.insert(member.key());
                }
            }
        } else if (key == QLatin1String("additionalProperties")) {
            if (!instance.isObject()) continue;
            const QJsonObject properties = s.value(QStringLiteral("properties")).toObject();
            const QJsonObject patterns = s.value(QStringLiteral("patternProperties")).toObject();
            for (auto member = object.begin(); member != object.end(); ++member) {
                if (properties.contains(member.key())) continue;
                bool patterned = false;
                for (auto p = patterns.begin(); p != patterns.end() && !patterned; ++p)
                    patterned = matches(p.key(), member.key());
                if (patterned) continue;
                QSet<QString> ignored;
                if (!check(value, member.value(), child(where, member.key()), ignored, errors)) ok = false;
                local.insert(member.key());
            }
        } else if (key == QLatin1String("propertyNames")) {
            if (!instance.isObject()) continue;
            for (const QString& name : object.keys()) {
                QSet<QString> ignored;
                if (!check(value, name, child(where, name), ignored, errors)) ok = false;
            }
        } else if (key == QLatin1String("items")) {
            if (!instance.isArray()) continue;
            const QJsonArray array = instance.toArray();
            for (qsizetype i = 0; i < array.size(); ++i) {
                QSet<QString> ignored;
                if (!check(value, array[i], child(where, QString::number(i)), ignored, errors)) ok = false;
            }
        } else if (key == QLatin1String("minItems") || key == QLatin1String("maxItems")) {
            if (!instance.isArray()) continue;
            const qsizetype size = instance.toArray().size();
            if (key == QLatin1String("minItems") ? size < value.toInteger() : size > value.toInteger())
                fail(key + QStringLiteral(" ") + QString::number(value.toInteger()));
        } else if (key == QLatin1String("minProperties") || key == QLatin1String("maxProperties")) {
            if (!instance.isObject()) continue;
            const qsizetype size = object.size();
            if (key == QLatin1String("minProperties") ? size < value.toInteger() : size > value.toInteger())
                fail(key + QStringLiteral(" ") + QString::number(value.toInteger()));
        } else if (key == QLatin1String("pattern")) {
            if (instance.isString() && !matches(value.toString(), instance.toString()))
                fail(QStringLiteral("does not match ") + value.toString());
        } else if (key == QLatin1String("allOf")) {
            for (const QJsonValue& sub : value.toArray()) {
                if (!inPlace(sub, errors)) ok = false;
            }
        } else if (key == QLatin1String("anyOf")) {
            bool any = false;
            for (const QJsonValue& sub : value.toArray()) any = inPlace(sub, nullptr) || any;
            if (!any) fail(QStringLiteral("matches none of anyOf"));
        } else if (key == QLatin1String("oneOf")) {
            int passed = 0;
            QSet<QString> names;
            for (const QJsonValue& sub : value.toArray()) {
                QSet<QString> these;
                if (check(sub, instance, where, these, nullptr)) {
                    ++passed;
                    names = these;
                }
            }
            if (passed == 1) {
                local.unite(names);
            } else {
                fail(QStringLiteral("matches %1 of oneOf, not exactly one").arg(passed));
            }
        } else if (key == QLatin1String("not")) {
            QSet<QString> ignored;
            if (check(value, instance, where, ignored, nullptr)) fail(QStringLiteral("matches what \"not\" forbids"));
        } else if (key == QLatin1String("if")) {
            const bool condition = inPlace(value, nullptr);
            const QJsonValue branch = s.value(condition ? QStringLiteral("then") : QStringLiteral("else"));
            if (!branch.isUndefined() && !inPlace(branch, errors)) ok = false;
        } else if (key == QLatin1String("dependentSchemas")) {
            if (!instance.isObject()) continue;
            const QJsonObject dependents = value.toObject();
            for (auto d = dependents.begin(); d != dependents.end(); ++d) {
                if (object.contains(d.key()) && !inPlace(d.value(), errors)) ok = false;
            }
        } else {
            unsupported_.insert(key);
            ok = false;
        }
    }

    // Last: it sees what every other keyword (and every passing in-place subschema) evaluated.
    if (const QJsonValue unevaluated = s.value(QStringLiteral("unevaluatedProperties"));
        !unevaluated.isUndefined() && instance.isObject()) {
        for (auto member = object.begin(); member != object.end(); ++member) {
            if (local.contains(member.key())) continue;
            QSet<QString> ignored;
            if (!check(unevaluated, member.value(), child(where, member.key()), ignored, errors)) ok = false;
            local.insert(member.key());
        }
    }
    if (ok) evaluated.unite(local);
    return ok;
}

}  // namespace tc::test
