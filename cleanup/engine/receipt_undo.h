#pragma once

// A receipt's Undo: puts back what its action put in the Trash, each item from its Trash record
// (restoreFromTrash(), platform/trash_restore.h), and says in a receipt of its own what came back and what could
// not, naming each item and why.

#include "cleanup/model/action_receipt.h"

#include <functional>

namespace tc {

// Puts back the items of receipt.trashed in order. The answer's items are those items, processed when put back,
// failed with the reason otherwise; its impact counts them (itemsRestored, itemsFailed), its status is success,
// partialSuccess or failed, it offers no Undo of its own. A receipt whose Undo has nothing to put back (no item
// recorded) answers failed with one item naming the action and why. `cancelled` (may be empty) is asked between
// items: the items not tried are left in the Trash and the answer is cancelled. Blocking: never on the main thread.
ActionReceipt undoTrashMoves(const ActionReceipt& receipt, const QDateTime& now,
                             const std::function<bool()>& cancelled = {});

}  // namespace tc
