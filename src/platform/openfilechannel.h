#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Lets a second start of the program hand a PDF file to the window that is
// already running on the same library, instead of failing on the held library.
// The running program listens on a socket in the user's runtime folder (mode
// 0700, the user's alone); a second start sends one line (the file's absolute
// path, or nothing just to bring the window to the front) and exits once it is
// acknowledged. Each side checks that the process at the other end runs as the
// same user, and a message not sent whole in time is dropped.
class OpenFileChannel : public QObject {
    Q_OBJECT
public:
    // Longest message taken: a path, not a stream of data.
    static constexpr qint64 maxMessageBytes = 16 * 1024;
    // How long a connection may take to send its line.
    static constexpr int defaultMessageTimeoutMs = 3000;

    explicit OpenFileChannel(QObject *parent = nullptr);
    ~OpenFileChannel() override;

    // The socket for a library folder, as a full path in the user's runtime folder: one running
    // program per library and user. Empty when there is no runtime folder that is the user's alone.
    static QString nameFor(const QString &documentsFolder);

    // Sends to a running program; true once it has acknowledged. Blocks at most about timeoutMs.
    // False when the listener runs as another user.
    static bool sendToRunning(const QString &name, const QString &absolutePath, int timeoutMs = 3000);

    // Starts listening (a stale socket left by a crash is removed first).
    bool listen(const QString &name, QString *error = nullptr);

    void setMessageTimeoutMs(int ms) { m_messageTimeoutMs = ms; }

    // True when the process at the other end of a connected local socket runs as this user.
    static bool peerIsThisUser(qintptr socketDescriptor);

signals:
    // A second start asked to show this file ("" : only to come to the front).
    void openRequested(const QString &absolutePath);

private:
    void onConnection();
    void readMessage(QLocalSocket *socket);
    QLocalServer *m_server = nullptr;
    int m_messageTimeoutMs = defaultMessageTimeoutMs;
};
