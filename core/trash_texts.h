#pragma once

// What the user reads when a move to the Trash or a putting back did not happen, in the interface language.
//
// platform/trash.h and platform/trash_restore.h keep their English sentences (TrashMove::reason(),
// RestoreResult::reason()) for the log and the developer API; everything shown on screen (failure lines, receipts,
// job reasons) takes its text from here: one key per refusal.

#include "platform/trash.h"
#include "platform/trash_restore.h"

#include <QString>

namespace tc {

// The shown text of a refusal ("" for none).
QString shownTrashRefusal(TrashRefusal refusal);
QString shownRestoreRefusal(RestoreRefusal refusal);

// Why the move or the putting back did not happen, as shown: the refusal's text, with the system's error text after
// it for a failed rename; "" when it happened.
QString shownReason(const TrashMove& move);
QString shownReason(const RestoreResult& result);

// A reason in both its forms: English for the log, the interface language's text for the screen.
struct LoggedReason {
    QString logged;
    QString shown;
    bool isEmpty() const { return logged.isEmpty() && shown.isEmpty(); }
};

// The English and the shown text of a string table's key; of a move that did not happen (empty when it did); of a
// system error text, which is the same in both.
LoggedReason loggedReason(const char* key);
LoggedReason loggedReason(const TrashMove& move);
LoggedReason loggedReasonOfError(int error);

// A reason followed by the system's error text for errno `error` ("" when error is 0: the reason alone).
QString shownWithError(const QString& reason, int error);

}  // namespace tc
