#pragma once

// The how-it-works explainer: a title, a subtitle and six collapsible sections (privacy, metrics, storage,
// network, thresholds, profiles), at most one open, privacy open at first. The metrics and thresholds
// sections follow the current profile; an open section is built again when the profile or the appearance
// changes. Nothing is stored.

#include "ui/screens/common/screen_environment.h"
#include "ui/screens/common/screen_frame.h"

#include <optional>
#include <vector>

namespace tc {

namespace howitworks {
class ExpandableSection;
}

class HowItWorksView : public ScreenPage {
    Q_OBJECT
public:
    explicit HowItWorksView(const ScreenEnvironment& env, QWidget* parent = nullptr);

    std::optional<QString> expandedSection() const { return expanded_; }
    // The toggle of section `id` (the header's action).
    void toggle(const QString& id);
    howitworks::ExpandableSection* section(const QString& id) const;

protected:
    void refresh() override;

private:
    QWidget* buildContent(const QString& id, QWidget* parent);
    QWidget* privacyContent(QWidget* parent);
    QWidget* metricsContent(QWidget* parent);
    QWidget* storageContent(QWidget* parent);
    QWidget* networkContent(QWidget* parent);
    QWidget* thresholdsContent(QWidget* parent);
    QWidget* profilesContent(QWidget* parent);

    ScreenEnvironment env_;
    std::optional<QString> expanded_;
    std::vector<std::pair<QString, howitworks::ExpandableSection*>> sections_;
};

}  // namespace tc
