#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a service manager, Ctrl+C) into a normal end of
// the event loop: the handler only writes a byte to a pipe (all a signal handler may safely
// do), and the pipe's notifier emits `requested` on the event loop, between two events. No box
// write is ever cut in half that way (every write runs whole within one event), and the program
// then ends as after a close: readers closed, temporary copies removed, boxes closed.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Installs the handlers; false when the pipe cannot be made (the defaults stay).
    bool install();

signals:
    void requested(int signalNumber);

private:
    void onReadable();
    QSocketNotifier *m_notifier = nullptr;
};
