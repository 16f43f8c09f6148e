#pragma once

// What an action will do (the pre-flight summary the user confirms) and what it did (the receipt), with the
// receipt's undo window and its one-line outcome. In-memory values, kept by the screen that shows them.

#include "cleanup/model/quick_win.h"
#include "platform/trash_restore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <vector>

namespace tc {

struct ActionPreflight {
    QUuid id = QUuid::createUuid();
    QString actionTitle;
    QString description;
    SafetyTier safetyTier = SafetyTier::safe;
    QuickWinImpact estimatedImpact;
    std::vector<AffectedItem> itemsToProcess;
    QStringList warnings;  // as shown (interface language), in order
};

enum class ActionReceiptStatus { success, partialSuccess, failed, cancelled };
enum class ReceiptItemStatus { processed, skipped, failed };

QString rawValue(ActionReceiptStatus v);
QString rawValue(ReceiptItemStatus v);
// Exact raw strings only (the case names); nullopt otherwise.
std::optional<ActionReceiptStatus> actionReceiptStatusFromRaw(const QString& raw);
std::optional<ReceiptItemStatus> receiptItemStatusFromRaw(const QString& raw);

struct ReceiptImpact {
    qint64 bytesFreed = 0;
    qint64 memoryFreed = 0;
    qint64 itemsProcessed = 0;
    qint64 itemsSkipped = 0;
    qint64 itemsFailed = 0;
    qint64 itemsRestored = 0;  // put back from the Trash by an Undo

    friend bool operator==(const ReceiptImpact&, const ReceiptImpact&) = default;

    // Phrases for the figures above zero, in this order, joined with ", ": "<file-style bytes> moved to the Trash"
    // (bytesFreed: files in the Trash free no space until the Trash is emptied), "<memory-style bytes> memory
    // freed", "<n> item(s) cleaned", "<n> item(s) put back", "<n> skipped", "<n> failed"; "No changes" when none is
    // above zero. In the interface language (the English shown here).
    QString summaryText() const;
};

struct ReceiptItem {
    QUuid id = QUuid::createUuid();
    QString name;
    std::optional<QString> path;
    std::optional<qint64> sizeBytes;
    ReceiptItemStatus status = ReceiptItemStatus::processed;
    std::optional<QString> reason = std::nullopt;  // why a failed or skipped item did not move, when known

    friend bool operator==(const ReceiptItem&, const ReceiptItem&) = default;
};

// The outcome of an action. Two receipts are equal when their ids are equal.
struct ActionReceipt {
    QUuid id = QUuid::createUuid();
    QString actionTitle;
    QDateTime executedAt;
    ActionReceiptStatus status = ActionReceiptStatus::success;
    std::vector<ReceiptItem> itemsAffected;  // processing order
    ReceiptImpact totalImpact;
    bool undoAvailable = false;
    std::optional<QDateTime> undoExpiresAt;  // absent: no deadline
    // What the action put in the Trash, in order: what its Undo puts back (cleanup/engine/receipt_undo.h).
    std::vector<TrashedItem> trashed;

    // False without undoAvailable; true without a deadline; else whether now is strictly before the deadline.
    bool canUndo(const QDateTime& now) const;
    // canUndo at the system clock's now.
    bool canUndo() const;

    friend bool operator==(const ActionReceipt& a, const ActionReceipt& b) { return a.id == b.id; }
};

// Why a job whose receipt this is did not succeed, for the job list (interface language, the English shown here): a
// failed receipt "Nothing done: all 2 items failed: a (why); b (why)" ("the item failed" for one), a partial one "Partly done: 1 of 3 items failed:
// c (why)"; the first three failed items are named with their reasons (then "…"). None for a receipt without failures. The job centre asks it
// (job_run_detail.h).
std::optional<QString> jobFailureReason(const ActionReceipt& receipt);

}  // namespace tc
