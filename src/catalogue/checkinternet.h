#pragma once

#include <QHostInfo>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Resolves a host name; the default uses QHostInfo. Tests inject their own answers.
using HostResolver = std::function<QCoro::Task<QHostInfo>(QString host)>;

QCoro::Task<QHostInfo> lookupHostWithQt(QString host);

// The connectivity check before every catalogue request: looks up `host`.
//  - true:  the answer holds an address and the first one is not null;
//  - false: the look-up failed as a missing network or an unknown name does
//           (QHostInfo::HostNotFound, QHostInfo::UnknownError);
//  - empty: the answer holds no usable address, or the look-up could not be made at all
//           (no host name configured). The caller treats empty as a broken request.
QCoro::Task<std::optional<bool>> checkInternet(QString host, HostResolver resolver = {});
