#pragma once

#include <QObject>

// Lets the owner of a running task (a download, a catalogue request) stop it from outside the
// task. Cancelling is for good; the task watches `cancelled()` or asks `isCancelled()`.
class CancelToken : public QObject {
    Q_OBJECT
public:
    void cancel();
    bool isCancelled() const { return m_cancelled; }
signals:
    void cancelled();
private:
    bool m_cancelled = false;
};
