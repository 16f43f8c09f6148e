#include "telemetry/smc/chip_detection.h"

#include <utility>

namespace tc {

ChipType detectChipType(const QString& brandText, const QString& modelText)
{
    const QString brand = brandText.toLower();
    if (!brand.contains(QStringLiteral("apple"))) {
        if (brand.contains(QStringLiteral("xeon"))) return ChipType::intelXeon;
        if (brand.contains(QStringLiteral("intel"))) return ChipType::intelCore;
        return ChipType::unknown;
    }
    const QString model = modelText.toLower();
    static const std::pair<const char*, ChipType> rows[] = {
        {"m5 ultra", ChipType::m5Max},
        {"m5 max", ChipType::m5Max},
        {"m5 pro", ChipType::m5Pro},
        {"m5", ChipType::m5},
        {"m4 max", ChipType::m4Max},
        {"m4 pro", ChipType::m4Pro},
        {"m4", ChipType::m4},
        {"m3 max", ChipType::m3Max},
        {"m3 pro", ChipType::m3Pro},
        {"m3", ChipType::m3},
        {"m2 ultra", ChipType::m2Ultra},
        {"m2 max", ChipType::m2Max},
        {"m2 pro", ChipType::m2Pro},
        {"m2", ChipType::m2},
        {"m1 ultra", ChipType::m1Ultra},
        {"m1 max", ChipType::m1Max},
        {"m1 pro", ChipType::m1Pro},
        {"m1", ChipType::m1},
    };
    for (const auto& [text, chip] : rows) {
        if (brand.contains(QLatin1StringView(text))) return chip;
    }
    if (model.contains(QStringLiteral("mac14")) || model.contains(QStringLiteral("mac15"))) return ChipType::m3;
    if (model.contains(QStringLiteral("mac13"))) return ChipType::m2;
    return ChipType::m1;
}

}  // namespace tc
