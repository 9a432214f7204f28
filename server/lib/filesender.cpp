#include "filesender.h"

#include <QIODevice>
#include <QTcpSocket>

void FileSender::start(QIODevice *source, QTcpSocket *socket)
{
    auto *sender = new FileSender(source, socket);
    sender->sendMore();
}

FileSender::FileSender(QIODevice *source, QTcpSocket *socket)
    : QObject(socket)
    , m_source(source)
    , m_socket(socket)
{
    m_source->setParent(this);
    connect(socket, &QTcpSocket::bytesWritten, this, &FileSender::sendMore);
}

void FileSender::sendMore()
{
    if (m_done)
        return;
    while (m_socket->bytesToWrite() < pieceBytes) {
        if (m_source->atEnd()) {
            m_done = true;
            deleteLater();
            return;
        }
        const QByteArray piece = m_source->read(pieceBytes);
        if (piece.isEmpty()) {
            // The file shrank or could not be read: the length promised cannot be kept, so the
            // client is told by the connection's end rather than left waiting for the rest.
            m_done = true;
            m_socket->abort();
            deleteLater();
            return;
        }
        m_socket->write(piece);
    }
}
