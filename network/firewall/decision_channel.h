#pragma once

// The channel over which the filter asks about flows that no rule covers.
//
// connect() reaches the filter's control socket and registers our decision endpoint (on Linux one end of a
// socketpair handed over with SCM_RIGHTS; each side checks its peer). Each connection has an id; its
// questions and its end reach the listener on the main thread tagged with that id. Every question gets
// exactly one reply. The Linux backend is UnixDecisionChannel (filter_channel.h); UnavailableDecisionChannel
// ends each connection at once. Tests use FakeDecisionChannel.

#include <QString>

#include <optional>
#include <vector>

namespace tc {

struct FilterQuestion {
    quint64 id = 0;
    std::optional<QString> appName;
    std::optional<QString> host;
    qint64 port = 0;
};

class DecisionChannelListener {
public:
    virtual ~DecisionChannelListener();
    virtual void questionArrived(quint64 connection, const FilterQuestion& question) = 0;
    virtual void connectionEnded(quint64 connection) = 0;
    // The filter refused the registration (the user did not confirm it); the connection's end follows.
    virtual void registrationRefused(quint64 /*connection*/, const QString& /*why*/) {}
};

class DecisionChannel {
public:
    virtual ~DecisionChannel();
    // Opens a connection and registers the endpoint; returns its id (never 0).
    virtual quint64 connect(DecisionChannelListener* listener) = 0;
    // Closes a connection (no further questions or end report for it).
    virtual void close(quint64 connection) = 0;
    virtual void reply(quint64 connection, quint64 question, bool allow) = 0;
};

class UnavailableDecisionChannel : public DecisionChannel {
public:
    quint64 connect(DecisionChannelListener* listener) override;
    void close(quint64) override {}
    void reply(quint64, quint64, bool) override {}

private:
    quint64 next_ = 0;
};

}  // namespace tc
