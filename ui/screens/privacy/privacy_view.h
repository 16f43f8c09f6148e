#pragma once

// The privacy screen: header, score card (gauge and three components), the limited-data banner, the grid of
// the nine permissions, the concerns and the recommendations; a permission card opens its detail sheet.
// Buttons that open a settings pane the system does not have are drawn disabled with the reason as tooltip.

#include "ui/design/security_section.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/privacy/privacy_model.h"

#include <QDialog>
#include <QPointer>

#include <map>
#include <memory>

class QGridLayout;
class QLineEdit;

namespace tc {

class AppIconCache;
class DSButton;
class DSUrlOpening;
struct ScreenEnvironment;

// The ring gauge of the privacy score: one accessible element ("privacy.scoreA11y").
class PrivacyScoreGauge : public DSWidget {
    Q_OBJECT
public:
    explicit PrivacyScoreGauge(QWidget* parent = nullptr);
    // None: nothing could be scored (an empty ring and a dash).
    void setScore(std::optional<qint64> score);
    std::optional<qint64> score() const { return score_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<qint64> score_ = 0;
};

// A sub-score: the value in its band colour over its label.
class ScoreComponent : public QWidget {
    Q_OBJECT
public:
    ScoreComponent(const QString& label, QWidget* parent = nullptr);
    // None: not checked (a dash).
    void setValue(std::optional<qint64> value);
    DSText* valueLabel() const { return value_; }

private:
    DSText* value_;
};

// One application row of the detail sheet.
class AppPermissionRow : public QWidget {
    Q_OBJECT
public:
    AppPermissionRow(const PermissionGrants::AppEntry& app, bool isAllowed, AppIconCache* icons,
                     QWidget* parent = nullptr);
};

// One permission tile; a click anywhere calls onTap.
class PermissionCard : public ScreenBox {
    Q_OBJECT
public:
    PermissionCard(AppIconCache* icons, QWidget* parent = nullptr);
    void fill(const PrivacyPermission& permission, std::function<void()> onTap);
    DSText* detailLabel() const { return detail_; }
    QString overflowText() const;
    int shownIcons() const;

private:
    class PermissionIcon* icon_;
    DSText* name_;
    DSText* status_;
    DSText* detail_;
    DSText* allowed_;
    DSText* denied_;
    QWidget* counts_;
    class IconRowWidget* iconRow_;
};

// The sheet of one permission: header with summary, search, granted and denied sections, open-settings.
class PermissionDetailSheet : public QDialog {
    Q_OBJECT
public:
    PermissionDetailSheet(const PrivacyPermission& permission, AppIconCache* icons,
                          std::function<void(const QString&)> onOpenSettings, DSUrlOpening* opener,
                          QWidget* parent = nullptr);
    // New lists of the same permission (a publication while the sheet is open); the query stays.
    void setPermission(const PrivacyPermission& permission);
    const PrivacyPermission& permission() const { return permission_; }
    QLineEdit* searchField() const { return search_; }
    // The section titles and rows now shown (tests).
    QStringList shownTexts() const;

private:
    void rebuildList();

    PrivacyPermission permission_;
    AppIconCache* icons_;
    DSText* summary_;
    QWidget* searchBar_;
    QLineEdit* search_;
    QWidget* list_;
    QVBoxLayout* listLayout_;
};

// A concern: severity-tinted card with its badge, affected applications and action.
class ConcernCard : public ScreenBox {
    Q_OBJECT
public:
    ConcernCard(DSUrlOpening* opener, QWidget* parent = nullptr);
    void fill(const PrivacyConcern& concern);
    DSText* affectedLabel() const { return affected_; }

private:
    DSSymbol* icon_;
    DSText* title_;
    DSText* badge_;
    class SeverityBadge* badgeBox_;
    DSText* description_;
    DSText* affected_;
    QHBoxLayout* actionHolder_;
    DSButton* action_ = nullptr;
    QString actionKey_;
    DSUrlOpening* opener_;
};

// A recommendation on the surface colour with its optional action. An action this system cannot carry out is no
// button: the row says why instead.
class RecommendationRow : public ScreenBox {
    Q_OBJECT
public:
    RecommendationRow(DSUrlOpening* opener, QWidget* parent = nullptr);
    void fill(const PrivacyRecommendation& recommendation);
    DSText* descriptionLabel() const { return description_; }
    DSButton* actionButton() const { return action_; }

private:
    DSSymbol* icon_;
    DSText* title_;
    DSText* description_;
    QHBoxLayout* actionHolder_;
    DSButton* action_ = nullptr;
    QString actionKey_;
    DSUrlOpening* opener_;
};

class PrivacyView : public ScreenPage {
    Q_OBJECT
public:
    PrivacyView(const ScreenEnvironment& env, QWidget* parent = nullptr);

    PrivacyViewModel* model() const { return model_; }
    PermissionDetailSheet* openSheet() const { return sheet_; }
    // Opens the detail sheet of a permission (as a click on its card does).
    void showPermission(const QString& id);

protected:
    void refresh() override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader(const ScreenEnvironment& env);
    QWidget* makeScoreCard();
    QWidget* makeBanner();
    QWidget* makePermissions();
    QWidget* makeConcerns();
    QWidget* makeRecommendations();

    std::unique_ptr<DSUrlOpening> ownOpener_;
    DSUrlOpening* opener_;
    PrivacyViewModel* model_;
    AppIconCache* icons_;
    bool loaded_ = false;

    PrivacyScoreGauge* gauge_ = nullptr;
    DSText* scoreLabel_ = nullptr;
    DSText* notChecked_ = nullptr;
    ScoreComponent* components_[3] = {};
    QWidget* banner_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::map<QString, PermissionCard*> cards_;
    QWidget* concerns_ = nullptr;
    std::unique_ptr<KeyedRows<QString, ConcernCard>> concernRows_;
    QWidget* recommendations_ = nullptr;
    std::unique_ptr<KeyedRows<QString, RecommendationRow>> recommendationRows_;
    QPointer<PermissionDetailSheet> sheet_;
};

}  // namespace tc
