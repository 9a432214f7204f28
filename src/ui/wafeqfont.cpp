#include "ui/wafeqfont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>

QStringList WafeqFont::substitutes()
{
    return {QStringLiteral("Noto Sans Arabic UI"), QStringLiteral("Noto Sans Arabic"),
            QStringLiteral("Noto Naskh Arabic"), QStringLiteral("Noto Sans")};
}

QString WafeqFont::registerAlias()
{
    QFont::insertSubstitutions(QStringLiteral("Wafeq"), substitutes());
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : substitutes()) {
        if (installed.contains(family))
            return family;
    }
    return {};
}
