#include "ui/librarynotice.h"

#include "platform/boxstore.h"

#include <QDir>
#include <QVariantMap>

LibraryNotice *LibraryNotice::create(QQmlEngine *, QJSEngine *)
{
    return new LibraryNotice;
}

QVariantList LibraryNotice::recovered() const
{
    QVariantList list;
    for (const BoxStore::Recovered &recovered : BoxStore::instance().recoveries()) {
        list.append(QVariantMap{{QStringLiteral("file"), recovered.box + QStringLiteral(".vell")},
                                {QStringLiteral("keptAside"), QDir::toNativeSeparators(recovered.keptAside)}});
    }
    return list;
}
