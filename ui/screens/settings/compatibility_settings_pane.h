#pragma once

// The compatibility settings pane: the measured run's length, the memory share of a language model, the
// default quantisation and context length, and the two opt-ins. Each control writes its setting at once
// (through the screen writer) and follows changes made elsewhere; a stored value that is none of a
// control's choices stays stored and shows as no selection.

#include "ui/screens/settings/compatibility_settings_model.h"
#include "ui/screens/settings/system_pane.h"

class QCheckBox;
class QComboBox;
class QSlider;

namespace tc {

class DSSettingSegments;
class DSText;
class ScreenWriter;
class UserDefaults;

class CompatibilitySettingsPane final : public SystemPane {
    Q_OBJECT
public:
    // `defaults` may be null (the pane says the settings are unavailable); `writes` may be null (nothing is
    // stored).
    CompatibilitySettingsPane(UserDefaults* defaults, ScreenWriter* writes, QWidget* parent = nullptr);

    const compat_settings::Values& values() const { return values_; }

protected:
    void refresh() override;

private:
    void store(std::function<void(UserDefaults&)> write);
    void storeFactor(int sliderValue);

    UserDefaults* defaults_;
    ScreenWriter* writes_;
    compat_settings::Values values_;
    DSSettingSegments* durations_ = nullptr;
    QSlider* factor_ = nullptr;
    DSText* percent_ = nullptr;
    QComboBox* quant_ = nullptr;
    QComboBox* context_ = nullptr;
    QCheckBox* hub_ = nullptr;
    QCheckBox* aiFill_ = nullptr;
};

}  // namespace tc
