#pragma once

#include <QtGlobal>

#include <atomic>
#include <mutex>
#include <vector>

class GuardedTcpServer;

// Spreads connections evenly over the server's worker threads. The kernel hands each new
// connection to one worker's listening socket by a hash of its addresses, so 64 connections
// split 38 / 26 as often as 32 / 32, and every client of the fuller worker waits longer for its
// answers (and a worker at its cap turned newcomers away while another had room). A worker
// holding two more connections than the lightest one, or its whole share, passes a new
// connection on to the lightest.
class WorkerBalance {
public:
    // `perWorkerCap`: the connections one worker may hold.
    explicit WorkerBalance(int perWorkerCap);

    // Registers a worker's listening side and its count of open connections; its number.
    int join(GuardedTcpServer *server, const std::atomic<int> *openConnections);
    // The worker is going: nothing is passed to it from now on.
    void leave(int worker);

    // Passes worker `from`'s new connection on to a lighter worker (in that worker's thread,
    // through GuardedTcpServer::adopt); false when `from` keeps it. A connection whose new
    // worker goes before taking it is closed.
    bool passOn(int from, qintptr socketDescriptor);
    // A connection passed on has reached `worker` (called before it is counted as open there).
    void arrived(int worker);

private:
    struct Worker {
        GuardedTcpServer *server = nullptr;   // null once it has left
        const std::atomic<int> *open = nullptr;
        int onTheWay = 0;                     // passed to it, not yet taken
    };
    int load(const Worker &worker) const;

    const int m_perWorkerCap;
    std::mutex m_mutex;
    std::vector<Worker> m_workers;
};
