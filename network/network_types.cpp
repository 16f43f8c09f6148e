#include "network/network_types.h"

namespace tc {

QString destinationCategoryWord(DestinationCategory category)
{
    switch (category) {
    case DestinationCategory::apple: return QStringLiteral("Apple");
    case DestinationCategory::cloud: return QStringLiteral("Cloud");
    case DestinationCategory::cdn: return QStringLiteral("CDN");
    case DestinationCategory::developer: return QStringLiteral("Developer");
    case DestinationCategory::social: return QStringLiteral("Social");
    case DestinationCategory::analytics: return QStringLiteral("Analytics");
    case DestinationCategory::unknown: break;
    }
    return QStringLiteral("Other");
}

}  // namespace tc
