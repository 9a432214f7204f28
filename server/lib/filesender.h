#pragma once

#include <QObject>

class QIODevice;
class QTcpSocket;

// Streams an open device (a file, or a slice of one) to a socket in large pieces as the socket
// drains, after the response's headers. Qt's own streaming of a device
// (QHttpServerResponder::write(QIODevice *)) moves 512 bytes per read and write: a 25 MB book
// took some 50 000 writes and 0.6 s on loopback, where pieces of 256 KiB take a few hundred.
// Lives with the socket: a client gone mid-file ends the sending, and the device with it.
class FileSender : public QObject {
public:
    // Takes `source`; the socket must live in the calling thread.
    static void start(QIODevice *source, QTcpSocket *socket);

    // Bytes read and queued at a time; at most about twice this waits in the socket.
    static constexpr qint64 pieceBytes = 256 * 1024;

private:
    FileSender(QIODevice *source, QTcpSocket *socket);
    void sendMore();

    QIODevice *m_source;           // a child: destroyed with the sender
    QTcpSocket *m_socket;          // the parent: outlives the sender
    bool m_done = false;
};
