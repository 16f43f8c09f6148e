#include "ui/screens/common/security_inputs.h"

namespace tc {

DSSecurityStatus toDSSecurityStatus(const SecurityStatus& status, const QDateTime& now)
{
    DSSecurityStatus ds;
    for (const SecurityFeature& f : status.features) {
        DSSecurityFeature d;
        d.id = f.id.toString(QUuid::WithoutBraces);
        d.humanName = f.shownName();
        d.humanDescription = f.shownDescription();
        d.networkProtection = f.check == SecurityCheck::networkProtection;
        d.category = f.category == SecurityCategory::malwareProtection ? DSSecurityCategory::malwareProtection
                                                                       : DSSecurityCategory::systemProtection;
        d.icon = f.icon;
        d.state = f.state == FeatureState::active     ? DSFeatureState::active
                  : f.state == FeatureState::inactive ? DSFeatureState::inactive
                                                      : DSFeatureState::unknown;
        switch (f.freshnessStatus) {
        case FreshnessStatus::current: d.freshness = DSFreshness::current; break;
        case FreshnessStatus::recent: d.freshness = DSFreshness::recent; break;
        case FreshnessStatus::older: d.freshness = DSFreshness::older; break;
        case FreshnessStatus::unknown: d.freshness = DSFreshness::unknown; break;
        }
        d.technicalName = f.technicalName;
        d.shownTechnicalName = f.shownTechnicalName();
        d.version = f.version;
        d.lastUpdatedRelative = f.lastUpdatedRelativeText(now);
        if (const QString note = f.technicalNote.shown(); !note.isEmpty()) d.technicalNote = note;
        d.stateLabel = f.shownStateText();
        ds.features.push_back(std::move(d));
    }
    switch (status.overallStatus) {
    case SecurityOverallStatus::protected_: ds.overallStatus = DSSecurityOverall::protectedStatus; break;
    case SecurityOverallStatus::attention: ds.overallStatus = DSSecurityOverall::attention; break;
    case SecurityOverallStatus::atRisk: ds.overallStatus = DSSecurityOverall::atRisk; break;
    case SecurityOverallStatus::unknown: ds.overallStatus = DSSecurityOverall::unknown; break;
    }
    ds.summaryText = status.shownSummaryText();
    return ds;
}

}  // namespace tc
