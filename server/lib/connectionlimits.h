#pragma once

#include <QtGlobal>

// What one client connection may cost the server. Every limit is enforced while the bytes
// arrive, before Qt HttpServer sees them (see ConnectionGuard).
struct ConnectionLimits {
    qsizetype maxHeaderBytes = 16 * 1024;   // request line and header fields together
    qsizetype maxBodyBytes = 64 * 1024;     // the API's form bodies are small
    int idleTimeoutMs = 60 * 1000;          // no byte in either direction and no request under way
    int requestTimeoutMs = 30 * 1000;       // from a request's first byte to its last
    int lingerMs = 5 * 1000;                // after a refusal: time the client gets to read it
    int maxConnections = 1024;              // open connections over all worker threads
    // Open connections of one client address over all worker threads. Whatever this says, one
    // address never holds more than three quarters of a worker's connections: the rest stay for
    // other clients.
    int maxConnectionsPerAddress = 64;
};
