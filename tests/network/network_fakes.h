#pragma once

// Fakes of the network worker's sources and shell for the worker and store tests.

#include "network/worker/network_shell.h"
#include "network/worker/network_sources.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace tc {

struct ShellCall {
    QString command;
    std::optional<QString> stdinText;
    double timeout;
};

class RecordingShell : public NetworkShell {
public:
    std::optional<QString> run(const QString& command, const std::optional<QString>& stdinText, double timeout,
                               const ShellCancelProbe& isCancelled) override
    {
        calls.push_back({command, stdinText, timeout});
        if (holdUntilCancelled) {
            // A command that runs until it is stopped (or 30 s pass), as a sweep of a large network would.
            running = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!(isCancelled && isCancelled()) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            stoppedByCancel = isCancelled && isCancelled();
            running = false;
        }
        return QString();
    }
    std::vector<ShellCall> calls;
    bool holdUntilCancelled = false;
    std::atomic<bool> running{false};
    std::atomic<bool> stoppedByCancel{false};
};

class FakeConnections : public ConnectionSource {
public:
    std::map<qint32, ProcessBytes> sampleProcessBytes() override { return counters; }
    std::map<qint32, std::vector<ConnectionInfo>> listConnections() override { return connections; }
    std::map<qint32, ProcessBytes> counters;
    std::map<qint32, std::vector<ConnectionInfo>> connections;
};

class FakeNeighbours : public NeighbourSource {
public:
    std::vector<LocalInterface> localInterfaces() override { return interfaces; }
    QStringList preferredInterfaces() override { return preferred; }
    std::optional<QString> defaultGateway() override { return gateway; }
    std::vector<LANDevice> ipv4Neighbours() override { return ipv4; }
    std::vector<NDPEntry> ipv6Neighbours() override { return ipv6; }
    std::vector<LocalInterface> interfaces;
    QStringList preferred;
    std::optional<QString> gateway;
    std::vector<LANDevice> ipv4;
    std::vector<NDPEntry> ipv6;
};

class FakeEnrichment : public LanEnrichment {
public:
    std::optional<BonjourBrowser::Info> bonjourInfo(const QString& ip) override
    {
        const auto it = bonjour.find(ip);
        return it == bonjour.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<QString> cachedReverseName(const QString& address) override
    {
        const auto it = names.find(address);
        return it == names.end() ? std::nullopt : std::optional(it->second);
    }
    void probeHosts(const QStringList& hosts, double timeout) override { probed.push_back({hosts, timeout}); }
    void resolveNames(const QStringList& addresses) override { resolved.push_back(addresses); }
    std::map<QString, BonjourBrowser::Info> bonjour;
    std::map<QString, QString> names;
    std::vector<std::pair<QStringList, double>> probed;
    std::vector<QStringList> resolved;
};

}  // namespace tc
