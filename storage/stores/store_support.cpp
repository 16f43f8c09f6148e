#include "storage/stores/store_support.h"

#include <memory>

namespace tc {

Task<bool> checkFullDiskAccess(FullDiskAccessGate* gate, std::optional<QString> reason) {
    std::optional<bool> granted = gate->cached();
    if (!granted) {
        auto probe = gate->prober();
        auto offMain = runOffMain(QoS::userInitiated, std::move(probe));
        const bool answer = co_await offMain;
        gate->remember(answer);
        granted = gate->cached().value_or(answer);
    }
    if (!*granted && reason) {
        gate->ensure(*reason);
        granted = gate->cached().value_or(*granted);
    }
    co_return *granted;
}

JobRegistrationWatch::JobRegistrationWatch(JobCenter& center, JobKind kind, std::function<void(QUuid)> onRegistered) {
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
