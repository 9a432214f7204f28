/*
 * Carries a file path from a second start of the program to the running one, over a local socket
 * whose name depends on the library folder and sits in the user's private runtime folder. A
 * starting process gets the name from nameFor and first tries sendToRunning; when nothing
 * acknowledges, it calls listen on the same name. Both sides compare the peer's user id with their
 * own before anything is exchanged. On the listening side, onConnection arms a timeout for each
 * connection and passes readyRead to readMessage, which reads one percent-encoded line, answers
 * "ok", closes the connection and emits openRequested.
 */
#include "platform/openfilechannel.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The runtime folder, when it is a real folder of this user that nobody else may enter.
QString privateRuntimeFolder()
{
    // An empty location means Qt knows no runtime folder, and then no socket name is offered at
    // all.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    // lstat rather than stat, so a symbolic link standing in for the folder is refused instead of
    // followed. The folder must belong to the effective user and grant no group or other
    // permission bits (mask 077), so only this user can reach a socket inside it.
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

} // namespace

OpenFileChannel::OpenFileChannel(QObject *parent)
    : QObject(parent)
{
}

OpenFileChannel::~OpenFileChannel() = default;

QString OpenFileChannel::nameFor(const QString &documentsFolder)
{
    const QString runtime = privateRuntimeFolder();
    if (runtime.isEmpty())
        return {};
    // Made absolute before hashing, so a relative and an absolute spelling of one folder give the
    // same socket name.
    const QString folder = QDir(documentsFolder).absolutePath();
    // The name keeps only 16 hex digits of the SHA-256 digest, giving a short name of the form
    // <runtime>/qalmor- followed by 16 hex characters.
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return runtime + QStringLiteral("/qalmor-") + QString::fromLatin1(digest);
}

bool OpenFileChannel::peerIsThisUser(qintptr socketDescriptor)
{
    struct ucred peer {};
    // SO_PEERCRED fills in the credentials of the connected process; a failed call or a reply of
    // the wrong size counts as another user.
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}

bool OpenFileChannel::sendToRunning(const QString &name, const QString &absolutePath, int timeoutMs)
{
    // An empty name means there is no private runtime folder, so no program can be listening.
    if (name.isEmpty())
        return false;
    // One deadline covers connecting, writing and waiting for the answer, so the whole call stays
    // near timeoutMs rather than up to three times it.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    // Whoever answers here gets the path: it must be this user's own program.
    if (!peerIsThisUser(socket.socketDescriptor()))
        return false;
    // Percent-encoded: a path may hold any character, a line break included.
    socket.write(absolutePath.toUtf8().toPercentEncoding() + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    // Waits for a complete reply line. More than 64 bytes without a line break cannot be the short
    // acknowledgement, so it ends the wait as a failure, as does the deadline.
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || socket.bytesAvailable() > 64
            || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    // Only the line "ok", with surrounding white space trimmed, counts as an acknowledgement.
    return socket.readLine().trimmed() == "ok";
}

bool OpenFileChannel::listen(const QString &name, QString *error)
{
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("no runtime folder of this user's own");
        return false;
    }
    // A second call replaces the earlier server, so only one listens at a time.
    delete m_server;
    m_server = new QLocalServer(this);
    // Only this user's processes may connect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &OpenFileChannel::onConnection);
    if (m_server->listen(name))
        return true;
    // Nobody answered on it (the caller has just tried): what is left is a stale socket.
    QLocalServer::removeServer(name);
    if (m_server->listen(name))
        return true;
    if (error)
        *error = m_server->errorString();
    return false;
}

void OpenFileChannel::onConnection()
{
    // Drains every pending connection, because one newConnection signal may stand for several.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Each socket deletes itself once disconnected, and its timer, a child of the socket, goes
        // with it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A message not sent whole in time is dropped with its connection.
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        timer->start(m_messageTimeoutMs);
        // The guard makes a readyRead that arrives after the socket is gone do nothing, because
        // the lambda's context is this channel and not the socket.
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (guard)
                readMessage(guard);
        });
        // Bytes that arrived before readyRead was connected raise no new signal, so a complete
        // line that is already buffered is read now.
        if (socket->canReadLine())
            readMessage(socket);
    }
}

void OpenFileChannel::readMessage(QLocalSocket *socket)
{
    // Without a complete line it waits for more bytes, unless more than maxMessageBytes (16 KiB)
    // are buffered with no line break; then the connection is dropped.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxMessageBytes) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    // Reads at most maxMessageBytes, trims the line break, percent-decodes the line and reads it
    // as UTF-8. An empty line gives an empty path, which only asks the window to come to the
    // front.
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(socket->readLine(maxMessageBytes).trimmed()));
    // Answered once: later bytes on this connection are not read.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    // The acknowledgement is flushed before disconnecting, so the sender's wait for "ok" ends; the
    // signal is emitted only after the connection has been answered.
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    emit openRequested(path);
}
