#pragma once

// Fakes of the shell's services for screen tests: they keep the values set and record the requests.

#include "ui/screens/contracts/shell_services.h"

#include <vector>

namespace tc {

class FakeScreenNavigation final : public ScreenNavigation {
public:
    std::optional<SidebarItem> selection() const override { return selection_; }
    void navigate(SidebarItem to) override
    {
        navigated.push_back(to);
        selection_ = to;
    }
    StorageTab storageTab() const override { return tab_; }
    void setStorageTab(StorageTab tab) override
    {
        if (tab == tab_) return;
        tab_ = tab;
        emit storageTabChanged(tab);
    }
    std::optional<SettingsCategory> settingsCategory() const override { return category_; }
    void setSettingsCategory(std::optional<SettingsCategory> category) override
    {
        if (category == category_) return;
        category_ = category;
        emit settingsCategoryChanged(category);
    }

    std::vector<SidebarItem> navigated;  // every navigate() in order

private:
    std::optional<SidebarItem> selection_ = SidebarItem::overview;
    StorageTab tab_ = StorageTab::overview;
    std::optional<SettingsCategory> category_;
};

class FakeAppearanceSetting final : public AppearanceSetting {
public:
    AppearanceMode mode() const override { return mode_; }
    void setMode(AppearanceMode mode) override
    {
        mode_ = mode;
        emit changed();
    }
    EffectiveScheme effectiveScheme() const override
    {
        return mode_ == AppearanceMode::dark ? EffectiveScheme::dark : EffectiveScheme::light;
    }

private:
    AppearanceMode mode_ = AppearanceMode::system;
};

class FakeLoginItemSetting final : public LoginItemSetting {
public:
    bool isEnabled() const override { return enabled_; }
    void setEnabled(bool on) override
    {
        enabled_ = on;
        emit changed();
    }
    void refresh() override { ++refreshes; }
    int refreshes = 0;

private:
    bool enabled_ = false;
};

class FakeUpdateControl final : public UpdateControl {
public:
    bool canCheckForUpdates() const override { return canCheck; }
    bool hasFeed() const override { return feed; }
    void checkForUpdates() override { ++checks; }
    bool automaticChecks() const override { return automatic_; }
    void setAutomaticChecks(bool on) override
    {
        automatic_ = on;
        emit changed();
    }

    bool canCheck = true;
    bool feed = true;
    int checks = 0;

private:
    bool automatic_ = true;
};

class FakeRelaunchControl final : public RelaunchControl {
public:
    bool relaunch() override
    {
        ++relaunches;
        return succeeds;
    }
    bool succeeds = true;
    int relaunches = 0;
};

class FakeTrayModeSetting final : public TrayModeSetting {
public:
    AppMode mode() const override { return mode_; }
    bool setMode(AppMode mode) override
    {
        if (mode == AppMode::menuBar && !available) return false;
        mode_ = mode;
        emit changed();
        return true;
    }
    bool trayAvailable() const override { return available; }
    bool available = true;

private:
    AppMode mode_ = AppMode::window;
};

// All of them, wired into one ShellServices.
struct FakeShell {
    FakeScreenNavigation navigation;
    FakeAppearanceSetting appearance;
    FakeLoginItemSetting loginItem;
    FakeUpdateControl updates;
    FakeRelaunchControl relaunch;
    FakeTrayModeSetting trayMode;

    ShellServices services() { return {&navigation, &appearance, &loginItem, &updates, &relaunch, &trayMode}; }
};

}  // namespace tc
