// What a cleanup shows — the job's outcome line, the receipt's summary and title, why an item stayed or was not put
// back — is read in the interface language, however the text is put together (counts, names, the reasons of the
// Trash). German here: every text below was an English literal once.

#include "cleanup/engine/receipt_undo.h"
#include "cleanup/model/action_receipt.h"
#include "cleanup/model/trash_outcome.h"
#include "tests/support/interface_language.h"

#include <gtest/gtest.h>

using namespace tc;

TEST(ShownInTheInterfaceLanguage, JobOutcomesAndReceiptSummaries)
{
    const test::InterfaceLanguage german("de");
    const struct {
        QString shown;
        QString expected;
    } cases[] = {
        {*failureReasonText(3, 1, {{QStringLiteral("a.txt"), QStringLiteral("kaputt")}}),
         QStringLiteral("Teilweise erledigt: 1 von 3 Objekten fehlgeschlagen: a.txt (kaputt)")},
        {*failureReasonText(1, 1, {}), QStringLiteral("Nichts erledigt: Das Objekt ist fehlgeschlagen")},
        {*failureReasonText(2, 2, {}), QStringLiteral("Nichts erledigt: Alle 2 Objekte sind fehlgeschlagen")},
        {ReceiptImpact{0, 0, 1, 0, 0, 2}.summaryText(),
         QStringLiteral("1 Objekt bereinigt, 2 Objekte wiederhergestellt")},
        {ReceiptImpact{0, 0, 0, 3, 1, 0}.summaryText(), QStringLiteral("3 übersprungen, 1 fehlgeschlagen")},
        {ReceiptImpact{}.summaryText(), QStringLiteral("Keine Änderungen")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected);
}

TEST(ShownInTheInterfaceLanguage, WhyAnUndoPutNothingBack)
{
    const test::InterfaceLanguage german("de");
    ActionReceipt nothingRecorded;
    nothingRecorded.actionTitle = QStringLiteral("Caches");
    const ActionReceipt first = undoTrashMoves(nothingRecorded, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(first.actionTitle, QStringLiteral("Caches rückgängig machen"));
    ASSERT_EQ(first.itemsAffected.size(), 1u);
    EXPECT_EQ(first.itemsAffected[0].reason,
              QStringLiteral("Es ist nicht festgehalten, was in den Papierkorb verschoben wurde, daher kann nichts "
                             "wiederhergestellt werden"));

    // An item whose move left no record: the restore refusal's own text.
    ActionReceipt unknownPlace = nothingRecorded;
    appendTrashed(unknownPlace.trashed, QStringLiteral("a.txt"), std::nullopt);
    const ActionReceipt second = undoTrashMoves(unknownPlace, QDateTime::currentDateTimeUtc());
    ASSERT_EQ(second.itemsAffected.size(), 1u);
    EXPECT_EQ(second.itemsAffected[0].reason,
              QStringLiteral("Wohin es im Papierkorb verschoben wurde, ist nicht festgehalten"));
    EXPECT_EQ(jobFailureReason(second),
              QStringLiteral("Nichts erledigt: Das Objekt ist fehlgeschlagen: a.txt (Wohin es im Papierkorb "
                             "verschoben wurde, ist nicht festgehalten)"));
}
