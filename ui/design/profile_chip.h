#pragma once

#include "ui/design/primitives.h"
#include "ui/design/style/security_models.h"

#include <QObject>

#include <optional>

namespace tc {

// What the profile chip reads: the current profile's symbol and display name, and the profile's
// evaluation of a telemetry domain against the latest readings. The shell implements it over the profile
// manager and the dashboard store and emits `changed` when either announces a change.
class DSProfileChipSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString profileIcon() const = 0;
    virtual QString profileDisplayName() const = 0;
    // The localised evaluation of `domain` (a telemetry domain's raw value), or none.
    virtual std::optional<QString> evaluation(const QString& domain) const = 0;

signals:
    void changed();
};

// The small tinted chip that names the profile a screen is judged by and, for a domain, what the profile
// makes of its reading. A click asks the navigation for the profiles screen.
class DSProfileChip : public DSClickable {
    Q_OBJECT
public:
    DSProfileChip(const std::optional<QString>& domain, DSProfileChipSource* source, QWidget* parent = nullptr);

    ProfileChipTexts texts() const { return texts_; }
    DSText* nameLabel() const { return name_; }
    DSText* evaluationLabel() const { return evaluation_; }
    DSSymbol* symbol() const { return symbol_; }

protected:
    void activate() override;
    std::optional<FrameSpec> frameFor(bool hovered) const override;

private:
    void rebuild();

    std::optional<QString> domain_;
    DSProfileChipSource* source_;
    ProfileChipTexts texts_;
    DSSymbol* symbol_;
    DSText* name_;
    DSText* evaluation_;
};

}  // namespace tc
