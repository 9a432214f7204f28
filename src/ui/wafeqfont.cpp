#include "ui/wafeqfont.h"

#include <QFont>

QStringList WafeqFont::substitutes()
{
    return {QStringLiteral("Noto Sans Arabic UI"), QStringLiteral("Noto Sans Arabic"),
            QStringLiteral("Noto Naskh Arabic"), QStringLiteral("Noto Sans")};
}

void WafeqFont::registerAlias()
{
    // Only the alias: asking which families are installed would read the whole font database
    // here, on the way to the first frame, where the text that needs it reads it anyway.
    QFont::insertSubstitutions(QStringLiteral("Wafeq"), substitutes());
}
