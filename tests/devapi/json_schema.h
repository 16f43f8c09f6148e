#pragma once

// A small JSON Schema (draft 2020-12) validator for one self-contained schema document, enough for the published
// schema of OpenAPI 3.1: references inside the document ($ref to "#/..." pointers, $dynamicRef to the document's
// $dynamicAnchor), the applicators (allOf, anyOf, oneOf, not, if/then/else, dependentSchemas, properties,
// patternProperties, additionalProperties, propertyNames, items), unevaluatedProperties with the annotations that
// feed it, and the assertions type, enum, const, required, pattern and the size limits. Annotation keywords are
// ignored; any other keyword is reported as unsupported, so that nothing is skipped without notice.

#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tc::test {

class JsonSchema {
public:
    explicit JsonSchema(QJsonObject root);

    // Empty when `instance` is valid; otherwise one line per failure ("<instance pointer>: <what>").
    QStringList validate(const QJsonValue& instance) const;

private:
    // Validates `instance` against `schema`; on success adds to `evaluated` the property names of `instance` that
    // the schema evaluated (for unevaluatedProperties). Failures are appended to `errors` when it is not null.
    bool check(const QJsonValue& schema, const QJsonValue& instance, const QString& where, QSet<QString>& evaluated,
               QStringList* errors) const;
    QJsonValue resolve(const QString& reference) const;
    void collectAnchors(const QJsonValue& schema);

    QJsonObject root_;
    QHash<QString, QJsonValue> dynamicAnchors_;
    mutable QSet<QString> unsupported_;
};

}  // namespace tc::test
