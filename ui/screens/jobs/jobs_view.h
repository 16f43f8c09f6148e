#pragma once

// The jobs screen: a tab bar (activity, scheduled), the activity tab (active and recent jobs of the job
// centre, cancel, clear finished) and the scheduled-tasks tab (one card per scheduled scan and the card of
// background runs). Everything refreshes in place from the job centre's and scheduler's change signals.

#include "monitoring/jobs/job.h"
#include "monitoring/scheduler/schedule_types.h"
#include "ui/screens/common/screen_frame.h"
#include "ui/screens/jobs/jobs_model.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QPushButton;
class QStackedWidget;

namespace tc {

class Clock;
class DSSettingSwitch;
class JobCenter;
class JobScheduler;
class PermissionsManager;
class ScreenTabBar;

// The job list the activity tab shows and acts on: the job centre, or fixed jobs (tests, screenshots).
class JobsSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::vector<Job> jobs() const = 0;
    virtual void cancel(const QUuid& id) = 0;
    virtual void clearFinished() = 0;

signals:
    void changed();
};

class CenterJobsSource final : public JobsSource {
    Q_OBJECT
public:
    explicit CenterJobsSource(JobCenter& center, QObject* parent = nullptr);
    std::vector<Job> jobs() const override;
    void cancel(const QUuid& id) override;
    void clearFinished() override;

private:
    JobCenter& center_;
};

// One job: state icon, title with kind badge, status line, percentage, cancel button and progress bar.
class JobRowView : public QWidget {
    Q_OBJECT
public:
    explicit JobRowView(QWidget* parent = nullptr);
    // `onCancel` empty: no cancel button (finished jobs).
    void fill(const Job& job, const QDateTime& now, std::function<void()> onCancel);
    DSText* statusLabel() const { return status_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    DSSymbol* icon_;
    DSSpinner* spinner_;
    DSText* title_;
    DSText* badge_;
    DSText* status_;
    DSText* percent_;
    ScreenBox* cancel_;
    QWidget* bar_;
    std::optional<double> fill_;
    QString fullDetail_;
    bool detail_ = false;
    std::function<void()> onCancel_;
};

class JobsActivityPage : public ScreenPage {
    Q_OBJECT
public:
    JobsActivityPage(JobsSource& source, Clock& clock, QWidget* parent = nullptr);
    JobRowView* row(const QUuid& id) const;

protected:
    void refresh() override;

private:
    struct Section {
        QWidget* box = nullptr;
        DSText* count = nullptr;
        std::unique_ptr<KeyedRows<QUuid, JobRowView>> rows;
    };
    Section makeSection(const QString& title, const QString& objectName);

    JobsSource& source_;
    Clock& clock_;
    QPushButton* clear_;
    QWidget* empty_;
    Section active_;
    Section recent_;
};

class ScheduledTaskCard : public DSBox {
    Q_OBJECT
public:
    ScheduledTaskCard(ScheduledTaskKind kind, JobScheduler& scheduler, QWidget* parent = nullptr);
    // `fullDiskAccess`: the leftover card's requirement; none while unknown.
    void fill(const QDateTime& now, std::optional<bool> fullDiskAccess);

private:
    ScheduledTaskKind kind_;
    JobScheduler& scheduler_;
    DSSettingSwitch* onLaunch_;
    QComboBox* interval_;
    DSText* next_;
    DSSymbol* requirementIcon_ = nullptr;
    DSText* last_;
};

class ScheduledTasksView : public ScreenPage {
    Q_OBJECT
public:
    ScheduledTasksView(JobScheduler& scheduler, PermissionsManager* permissions, Clock& clock,
                       QWidget* parent = nullptr);
    ScheduledTaskCard* card(ScheduledTaskKind kind) const;

protected:
    void refresh() override;

private:
    JobScheduler& scheduler_;
    PermissionsManager* permissions_;
    Clock& clock_;
    std::vector<std::pair<ScheduledTaskKind, ScheduledTaskCard*>> cards_;
    DSSettingSwitch* background_;
    DSText* backgroundFailed_;
    bool requestedOn_ = false;
    bool probing_ = false;
    std::optional<bool> probed_;
};

class JobsView : public QWidget {
    Q_OBJECT
public:
    JobsView(JobCenter& center, JobScheduler& scheduler, PermissionsManager* permissions, Clock& clock,
             QWidget* parent = nullptr);
    JobsView(JobsSource& source, JobScheduler& scheduler, PermissionsManager* permissions, Clock& clock,
             QWidget* parent = nullptr);
    jobs::JobsTab tab() const { return tab_; }
    void selectTab(jobs::JobsTab tab);
    JobsActivityPage* activity() const { return activity_; }
    ScheduledTasksView* scheduled() const { return scheduled_; }
    ScreenTabBar* tabBar() const { return tabBar_; }

private:
    void build(JobsSource& source, JobScheduler& scheduler, PermissionsManager* permissions, Clock& clock);

    jobs::JobsTab tab_ = jobs::JobsTab::activity;
    ScreenTabBar* tabBar_ = nullptr;
    QStackedWidget* stack_;
    JobsActivityPage* activity_;
    ScheduledTasksView* scheduled_;
};

}  // namespace tc
