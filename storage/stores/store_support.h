#pragma once

// Small pieces the storage stores share: the Full Disk Access check with its probe off the main thread, and
// noting the id of the job a store registers.

#include "monitoring/jobs/job_center.h"
#include "monitoring/jobs/job_registration_watch.h"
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

}  // namespace tc
