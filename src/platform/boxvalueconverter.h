#pragma once

#include "store/vellkey.h"
#include "store/vellvalue.h"

#include <QString>
#include <QVariant>

// Converts between QVariant and the store's values and keys.
// Written: QString, bool, integers, double, null, QStringList, QVariantList, BoxMap,
// QVariantMap (in its key order), QByteArray, QDateTime.
// Read: integers as qint64, maps as BoxMap, text lists as QStringList, other lists as QVariantList.
class BoxValueConverter {
public:
    static bool toValue(const QVariant &v, vell::Value &out, QString *error);
    static QVariant fromValue(const vell::Value &v);

    // Keys: QString (at most 255 UTF-8 bytes) or an integer from 0 to 4294967295.
    static bool toKey(const QVariant &v, vell::Key &out, QString *error);
    static QVariant fromKey(const vell::Key &k);
};
