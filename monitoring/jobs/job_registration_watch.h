#pragma once

// Noting the id of the job a store registers through JobCenter::run, which gives no id back.

#include "monitoring/jobs/job_center.h"

#include <QMetaObject>
#include <QUuid>

#include <functional>

namespace tc {

// Notes the id of the next job of `kind` that `center` registers (JobCenter::run registers synchronously when
// awaited). Main thread; disconnects itself after the first match or when destroyed.
class JobRegistrationWatch {
public:
    JobRegistrationWatch(JobCenter& center, JobKind kind, std::function<void(QUuid)> onRegistered);
    ~JobRegistrationWatch();
    JobRegistrationWatch(const JobRegistrationWatch&) = delete;
    JobRegistrationWatch& operator=(const JobRegistrationWatch&) = delete;

private:
    QMetaObject::Connection connection_;
};

}  // namespace tc
