#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// Lets a second start of the program hand a PDF file to the window that is
// already running on the same library, instead of failing on the held library.
// The running program listens on a local socket only its user may reach; a
// second start sends one line (the file's absolute path, or nothing just to
// bring the window to the front) and exits once it is acknowledged.
class OpenFileChannel : public QObject {
    Q_OBJECT
public:
    // Longest message taken: a path, not a stream of data.
    static constexpr qint64 maxMessageBytes = 16 * 1024;

    explicit OpenFileChannel(QObject *parent = nullptr);
    ~OpenFileChannel() override;

    // The socket name for a library folder: one running program per library and user.
    static QString nameFor(const QString &documentsFolder);

    // Sends to a running program; true once it has acknowledged. Blocks at most timeoutMs.
    static bool sendToRunning(const QString &name, const QString &absolutePath, int timeoutMs = 3000);

    // Starts listening (a stale socket left by a crash is removed first).
    bool listen(const QString &name, QString *error = nullptr);

signals:
    // A second start asked to show this file ("" : only to come to the front).
    void openRequested(const QString &absolutePath);

private:
    void onConnection();
    QLocalServer *m_server = nullptr;
};
