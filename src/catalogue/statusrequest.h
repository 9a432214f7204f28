#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The outcome of a catalogue request and the load state of every online list.
namespace StatusRequest {
Q_NAMESPACE
QML_ELEMENT

enum Value {
    none,            // nothing requested yet
    loading,         // a first-page request is in flight
    success,         // the last request delivered usable data
    failure,         // the server answered, but the reply was not usable
    serverfailure,   // HTTP status other than 200 or 201
    serverException, // the request broke off before a reply object was decoded
    offlinefailure,  // the connectivity check found no network
};
Q_ENUM_NS(Value)

// The same values for QML, which reads only enum keys that begin with a capital letter:
// StatusRequest.None ... StatusRequest.Offlinefailure.
enum QmlValue {
    None = none,
    Loading = loading,
    Success = success,
    Failure = failure,
    Serverfailure = serverfailure,
    ServerException = serverException,
    Offlinefailure = offlinefailure,
};
Q_ENUM_NS(QmlValue)

// "StatusRequest." followed by the member name, e.g. "StatusRequest.offlinefailure".
QString text(Value value);

} // namespace StatusRequest
