#pragma once

// Pieces shared by the privacy screen's cards, permission sheet and view: the tint colours, the buttons that open
// a settings address, the permission icon and the capsule badge.

#include "cleanup/engine/quick_win_engine.h"
#include "core/l10n.h"
#include "telemetry/workspace/desktop_tools.h"
#include "ui/design/button.h"
#include "ui/design/painting.h"
#include "ui/design/security_section.h"
#include "ui/design/style/tokens.h"
#include "ui/screens/privacy/privacy_model.h"

#include <QPainter>

#include <memory>

namespace tc::privacy_parts {

inline ColorRole tintRole(PrivacyTint tint)
{
    switch (tint) {
    case PrivacyTint::primary: return token(&DSColors::primary);
    case PrivacyTint::success: return token(&DSColors::success);
    case PrivacyTint::warning: return token(&DSColors::warning);
    case PrivacyTint::error: return token(&DSColors::error);
    case PrivacyTint::textSecondary: break;
    }
    return token(&DSColors::textSecondary);
}

inline QColor tintColor(PrivacyTint tint, const DSColors& c) { return tintRole(tint)(c); }

// The screen's opener: an address that a desktop tool stands for (the firewall's settings program) opens that tool
// where it is installed and is unavailable, saying why, where none is; every other address is `base`'s.
class SettingsToolOpening final : public DSUrlOpening {
public:
    SettingsToolOpening(DSUrlOpening* base, std::shared_ptr<QuickWinEngine> engine)
        : base_(base), engine_(std::move(engine))
    {}
    std::optional<QString> unavailableReason(const std::optional<QString>& address) const override
    {
        const std::optional<DesktopTool> tool = address ? desktopToolForAddress(*address) : std::nullopt;
        if (!tool) return base_->unavailableReason(address);
        if (engine_ && engine_->canOpenSettingsAddress(*address)) return std::nullopt;
        if (*tool == DesktopTool::firewallSettings) return L10n::string(QStringLiteral("privacy.firewallToolMissing"));
        return L10n::string(QStringLiteral("privacy.settingsPageMissing"));
    }
    void open(const QString& address) override
    {
        if (!desktopToolForAddress(address)) {
            base_->open(address);
            return;
        }
        if (engine_) engine_->openSystemSettingsPane(address);
    }

private:
    DSUrlOpening* base_;
    std::shared_ptr<QuickWinEngine> engine_;
};

// A button that opens a settings address, drawn disabled with the reason when the system has no such pane.
inline DSButton* makeOpenButton(const QString& title, const std::optional<QString>& icon, const QString& address,
                                DSButtonVariant variant, DSUrlOpening* opener, std::function<void()> action,
                                QWidget* parent)
{
    auto* button = new DSButton(title, icon, variant, DSButtonSize::sm, std::move(action), parent);
    if (const auto reason = opener->unavailableReason(address)) {
        button->setDisabledState(true);
        button->setToolTip(*reason);
    }
    return button;
}

// A circle of the status colour at 0.15 with the permission symbol.
class PermissionIconWidget : public DSWidget {
public:
    PermissionIconWidget(int diameter, double symbolSize, QWidget* parent)
        : DSWidget(parent), diameter_(diameter), symbolSize_(symbolSize)
    {
        setFixedSize(diameter, diameter);
    }
    void set(const QString& symbol, PrivacyTint tint)
    {
        symbol_ = symbol;
        tint_ = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = tintColor(tint_, colors());
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(color, 0.15));
        p.drawEllipse(QRectF(0, 0, diameter_, diameter_));
        drawSymbol(p, symbol_, QRectF(0, 0, diameter_, diameter_), symbolSize_, color);
    }

private:
    int diameter_;
    double symbolSize_;
    QString symbol_;
    PrivacyTint tint_ = PrivacyTint::textSecondary;
};

// A capsule: text on its colour at 0.15.
class CapsuleBadge : public DSWidget {
public:
    CapsuleBadge(const QFont& font, const QMargins& padding, QWidget* parent) : DSWidget(parent)
    {
        auto* row = makeRow(0, padding);
        setLayout(row);
        text_ = makeText({}, font, token(&DSColors::textSecondary), this, 1);
        text_->setSingleLine();
        row->addWidget(text_);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void set(const QString& text, ColorRole color, double fillOpacity)
    {
        text_->setText(text);
        text_->setColorRole(color);
        color_ = color;
        fillOpacity_ = fillOpacity;
        update();
    }
    DSText* text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(color_(colors()), fillOpacity_));
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }

private:
    DSText* text_;
    ColorRole color_ = token(&DSColors::textSecondary);
    double fillOpacity_ = 0.15;
};

}  // namespace tc::privacy_parts
