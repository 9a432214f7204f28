#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>

// The objects the types of one QML engine share (the catalogue client and the lists built on it,
// the library's records and downloads, the settings holders), handed to the engine once by
// whoever builds it: the program at start-up, or a test for its own engine. A type QML creates
// takes what it needs through its engine (qmlEngine(this)) and a singleton's create() returns the
// engine's object, so nothing is fetched from a process-wide static.
class EngineServices : public QObject {
    Q_OBJECT
public:
    explicit EngineServices(QObject *parent = nullptr);

    // Keeps `service` under its class name: one object per class.
    void add(QObject *service);
    template <class T>
    T *get() const
    {
        return qobject_cast<T *>(m_services.value(QByteArray(T::staticMetaObject.className())).data());
    }

    // Hands these services to `engine` (a QQmlEngine); they must outlive it.
    void attachTo(QObject *engine);
    // The services handed to `engine`, or nullptr.
    static EngineServices *of(const QObject *engine);
    template <class T>
    static T *find(const QObject *engine)
    {
        EngineServices *services = of(engine);
        return services ? services->get<T>() : nullptr;
    }

private:
    QHash<QByteArray, QPointer<QObject>> m_services;
};
