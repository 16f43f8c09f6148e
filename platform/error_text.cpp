#include "platform/error_text.h"

#include <cstring>

namespace tc {

QString errnoDescription(int errorNumber)
{
    const char* text = strerrordesc_np(errorNumber);
    if (!text) return QStringLiteral("Unknown error ") + QString::number(errorNumber);
    return QString::fromUtf8(text);
}

}  // namespace tc
