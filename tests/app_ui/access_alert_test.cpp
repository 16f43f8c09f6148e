#include "app/ui/fda_prompts.h"
#include "core/permissions/permissions_manager.h"
#include "tests/support/permissions_world.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>

namespace tc {
namespace {

class SwitchProbe final : public FullDiskAccessProbe {
public:
    bool probe() const override { return granted.load(); }
    std::atomic<bool> granted{false};
};

QStringList buttonNames(const QMessageBox* box)
{
    QStringList names;
    for (const QAbstractButton* b : box->buttons()) names << b->text();
    return names;
}

// The file-access alert on Linux, where no settings page grants access: it says what to do, offers only buttons
// that do something ("Check Again" probes again, "Not Now"), and no "Restart" alert follows an activation.
TEST(FileAccessAlert, SaysWhatToDoAndChecksAgainWithNoDeadButton)
{
    auto probe = std::make_shared<SwitchProbe>();
    test::PermissionsWorld world(probe);
    const auto& manager = world.manager;
    ASSERT_TRUE(test::pumpUntil([&] { return !manager->isChecking(); }));

    QWidget window;
    window.show();
    FullDiskAccessPrompts prompts(*manager, [&window] { return &window; });
    manager->ensureFullDiskAccess(QStringLiteral("Reading <b>every</b> folder"));
    ASSERT_TRUE(test::pumpUntil([&] { return prompts.accessAlert() && prompts.accessAlert()->isVisible(); }));
    QPointer<QMessageBox> alert = prompts.accessAlert();
    EXPECT_EQ(buttonNames(alert), QStringList({"Check Again", "Not Now"}));
    EXPECT_TRUE(alert->informativeText().contains("chmod u+rx ~"));
    EXPECT_EQ(alert->text(), "Reading <b>every</b> folder");
    EXPECT_EQ(alert->textFormat(), Qt::PlainText);

    // Still no access: the alert comes back, still saying what to do, and nothing else opens.
    alert->findChild<QPushButton*>(QStringLiteral("checkAgain"))->click();
    ASSERT_TRUE(test::pumpUntil([&] { return prompts.accessAlert() && prompts.accessAlert() != alert; }));
    manager->applicationDidBecomeActive();
    test::pumpFor(50);
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) ++boxes;
    EXPECT_EQ(boxes, 1);

    // Access granted: "Check Again" closes it for good.
    probe->granted = true;
    prompts.accessAlert()->findChild<QPushButton*>(QStringLiteral("checkAgain"))->click();
    test::pumpFor(50);
    EXPECT_FALSE(manager->showFullDiskAccessPrompt());
    EXPECT_FALSE(prompts.accessAlert());
}

}  // namespace
}  // namespace tc
