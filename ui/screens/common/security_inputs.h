#pragma once

// The security checks' status as the design system's security section takes it.

#include "core/security/security_records.h"
#include "ui/design/style/security_models.h"

#include <QDateTime>

namespace tc {

// Every feature (id, texts, category, icon, state, freshness, technical name, version, note and the
// last update relative to `now`), the overall verdict and the summary sentence. The names, descriptions, state words
// and the summary are the interface language's.
DSSecurityStatus toDSSecurityStatus(const SecurityStatus& status, const QDateTime& now);

}  // namespace tc
