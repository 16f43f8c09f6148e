#pragma once

// One windowed instance per user. The first windowed start holds an exclusive lock in a private folder of the
// user (the runtime folder) and listens on a local socket beside it; a later windowed start finds the lock
// held, asks the holder over the socket to come forward, and ends. The headless scheduled run never takes part.
//
// Protocol: the newcomer sends "activate\n"; the holder answers "ok\n" once it has brought its window forward,
// or "ending\n" while it is quitting (a relaunch), in which case the newcomer waits for the lock and carries on
// as the first instance. Only a peer of the same user is answered (SO_PEERCRED).

#include "platform/process_lock.h"

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;

namespace tc {

class Paths;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        first,        // this process holds the lock (and listens when it could)
        forwarded,    // another instance holds it and came forward: end this process
        unavailable,  // no folder is known, or the holder never answered: run without the guarantee
        refused,      // the folder is not a private folder of ours (a link, another user's): refusal() says why
    };

    // `folder` holds "instance.lock" and "instance.socket"; made 0700 when missing, refused when it is a link or
    // another user's (two instances could then run at once, or the socket land where another user reads it).
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Paths::lockDir(): <runtime folder>/TesmirControl, else <state folder>/TesmirControl (both private to the
    // user; a runtime folder that others can write is never used).
    static QString folderFor(const ::tc::Paths& paths);

    // Takes the lock or asks its holder to come forward. Waits at most `patience` for a holder that is ending
    // or not listening yet. Needs a QCoreApplication; blocks the calling thread (not the holder's).
    Claim claim(std::chrono::milliseconds patience = std::chrono::seconds(10));
    bool isFirst() const { return lock_.isHeld(); }
    // Why the folder was refused (after Claim::refused).
    QString refusal() const { return refusal_; }

    // While set, newcomers are told that this instance is ending (answer "ending"): set it before starting a
    // new instance that is to take over.
    void setEnding(bool ending) { ending_ = ending; }

    QString socketPath() const;
    // Newcomers answered so far (for tests and diagnostics).
    int requestsAnswered() const { return answered_; }

signals:
    // A newcomer asked this instance to bring its window forward (main thread).
    void activationRequested();

private:
    enum class Answer { ok, ending, none };
    Answer ask() const;
    void listen();
    void serve();

    QString folder_;
    QString refusal_;
    ProcessLock lock_;
    QLocalServer* server_ = nullptr;
    bool ending_ = false;
    int answered_ = 0;
};

}  // namespace tc
