#include "monitoring/jobs/job_registration_watch.h"

#include <memory>

namespace tc {

JobRegistrationWatch::JobRegistrationWatch(JobCenter& center, JobKind kind, std::function<void(QUuid)> onRegistered)
{
    auto seen = std::make_shared<bool>(false);
    connection_ = QObject::connect(&center, &JobCenter::jobsChanged, &center,
                                   [&center, kind, seen, onRegistered = std::move(onRegistered)] {
                                       if (*seen || center.jobs().empty()) return;
                                       const Job& newest = center.jobs().front();
                                       if (newest.kind != kind || newest.state != JobState::queued) return;
                                       *seen = true;
                                       onRegistered(newest.id);
                                   });
}

JobRegistrationWatch::~JobRegistrationWatch() { QObject::disconnect(connection_); }

}  // namespace tc
