#pragma once

// The six settings of the compatibility checks as the settings pane edits them: keys, defaults, the choices
// of each control, their labels and the selection a stored value gives (none when it is not a choice).

#include "compatibility/compat_records.h"

#include <QString>

#include <vector>

namespace tc {

class UserDefaults;

namespace compat_settings {

inline constexpr const char* kMeasureDurationKey = "compat.measureDurationSeconds";
inline constexpr const char* kWiredFactorKey = "compat.wiredMemoryFactor";
inline constexpr const char* kDefaultQuantKey = "compat.defaultQuant";
inline constexpr const char* kDefaultContextKey = "compat.defaultContext";
inline constexpr const char* kAllowHuggingFaceKey = "compat.allowHuggingFace";
inline constexpr const char* kAllowAIFillKey = "compat.allowAIFill";

// The stored values; a missing key (or a value of another type) gives its default.
struct Values {
    qint64 measureDuration = 10;
    double wiredFactor = 0.7;
    QString quant = QStringLiteral("Q4");
    qint64 context = 8192;
    bool allowAIFill = false;
    bool allowHuggingFace = false;

    bool operator==(const Values&) const = default;
};
Values read(const UserDefaults& defaults);

// The slider's ends.
inline constexpr double kWiredFactorMin = 0.5;
inline constexpr double kWiredFactorMax = 0.92;

const std::vector<qint64>& durations();  // 5, 10, 30
const std::vector<qint64>& contexts();   // 2048 ... 131072
// The quantisations in order, as stored and shown ("Q4" ... "FP16").
const std::vector<QString>& quantOptions();

// The position of `value` among the choices; -1 when it is none of them.
int indexOf(const std::vector<qint64>& choices, qint64 value);
int indexOf(const std::vector<QString>& choices, const QString& value);

// The segment label of a duration: "compat.settings.measure.seconds" with the decimal text of the seconds.
QString durationLabel(qint64 seconds);
// A context length: 1024 or more as the whole number of K ("2K", "128K"), smaller values as they are.
QString contextLabel(qint64 value);
// The factor × 100 with the fraction dropped, then "%" (0.7 gives "70%"); "—" for a factor that is not a
// finite number or whose percentage does not fit a whole number.
QString percentText(double factor);

}  // namespace compat_settings
}  // namespace tc
