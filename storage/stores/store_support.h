#pragma once

// Small pieces the storage stores share: the Full Disk Access check with its probe off the main thread, and
// noting the id of the job a store registers.

#include "monitoring/jobs/job_center.h"
#include "platform/async.h"
#include "storage/stores/full_disk_access_gate.h"

#include <QMetaObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace tc {

// The access flag: the cached answer, else a probe run off the main thread (remembered). When access is missing
// and `reason` is given, the prompt is raised with it and the flag read again. Main thread; `gate` must outlive
// the task.
Task<bool> checkFullDiskAccess(FullDiskAccessGate* gate, std::optional<QString> reason);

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
