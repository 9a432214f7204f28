#pragma once

#include "catalogue/opdsfeed.h"
#include "catalogue/statusrequest.h"
#include "platform/canceltoken.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

// The user name and password of a catalogue that asks for them (HTTP Basic). With a `site`
// (the catalogue's address) they go only to addresses of the same scheme, host and port.
struct OpdsCredentials {
    QString userName;
    QString password;
    QUrl site;
    bool isEmpty() const { return userName.isEmpty() && password.isEmpty(); }
};

struct OpdsFetch {
    StatusRequest::Value status = StatusRequest::serverException;
    OpdsFeed feed;                 // when status is success
    bool credentialsRefused = false;   // credentials were not sent: plain http to another machine
};

// Fetches OPDS feeds with GET, each over a connection of its own, bounded like a catalogue
// request: the same time-out and reply-size cap as Crud, read through HttpExchange, parsed on a
// worker thread. Failures become StatusRequest values: an HTTP status other than 200 (401 too)
// is serverfailure, a transport failure or a body that is not a feed is serverException.
// Passwords are sent only over https or to this machine, only to their catalogue's own server,
// and never logged.
namespace OpdsClient {

// Whether credentials may be sent to `url`: https, or a loopback host.
bool mayCarryCredentials(const QUrl &url);

struct Limits {
    std::chrono::milliseconds timeout;
    qint64 maxReplyBytes;
};
Limits defaultLimits();

QCoro::Task<OpdsFetch> fetchFeed(QUrl url, OpdsCredentials credentials, Limits limits = defaultLimits(),
                                 std::shared_ptr<CancelToken> canceller = {});
// The feed of a search for `terms` in a catalogue whose feed is `feed`: through its search
// template, or through the template of its OpenSearch description.
QCoro::Task<OpdsFetch> search(OpdsFeed feed, QString terms, OpdsCredentials credentials,
                              Limits limits = defaultLimits(), std::shared_ptr<CancelToken> canceller = {});

} // namespace OpdsClient
