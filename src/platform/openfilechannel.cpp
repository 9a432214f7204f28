#include "platform/openfilechannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

OpenFileChannel::OpenFileChannel(QObject *parent)
    : QObject(parent)
{
}

OpenFileChannel::~OpenFileChannel() = default;

QString OpenFileChannel::nameFor(const QString &documentsFolder)
{
    const QString folder = QDir(documentsFolder).absolutePath();
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("qalmor-") + qEnvironmentVariable("USER", QStringLiteral("user")) + QLatin1Char('-')
        + QString::fromLatin1(digest);
}

bool OpenFileChannel::sendToRunning(const QString &name, const QString &absolutePath, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Percent-encoded: a path may hold any character, a line break included.
    socket.write(absolutePath.toUtf8().toPercentEncoding() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

bool OpenFileChannel::listen(const QString &name, QString *error)
{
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
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(socket);
        connect(socket, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            if (!guard->canReadLine()) {
                if (guard->bytesAvailable() > maxMessageBytes)
                    guard->abort();
                return;
            }
            const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(guard->readLine(maxMessageBytes).trimmed()));
            guard->write("ok\n");
            guard->flush();
            guard->disconnectFromServer();
            emit openRequested(path);
        });
    }
}
