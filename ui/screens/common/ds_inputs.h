#pragma once

// The design system's input records filled from the cleanup engine's records.

#include "cleanup/model/action_receipt.h"
#include "cleanup/model/quick_win.h"
#include "ui/design/style/action_models.h"

namespace tc {

DSQuickWin toDSQuickWin(const QuickWin& win);
DSActionPreflight toDSPreflight(const ActionPreflight& preflight);
DSReceipt toDSReceipt(const ActionReceipt& receipt);

}  // namespace tc
