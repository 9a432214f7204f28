#include "library/recordkey.h"

#include <QCryptographicHash>

namespace {

// The longest start of `text` whose UTF-8 takes at most `maxBytes`, never
// splitting a character (a surrogate pair stays whole).
QString cutAtCharacter(const QString &text, int maxBytes)
{
    int bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const char32_t c = text.at(end).unicode();
        qsizetype units = 1;
        int length = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        if (QChar::isHighSurrogate(c) && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) {
            units = 2;
            length = 4;
        }
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        end += units;
    }
    return text.left(end);
}

} // namespace

QString RecordKey::forLabel(const QString &label)
{
    const QByteArray utf8 = label.toUtf8();
    if (utf8.size() <= maxKeyBytes)
        return label;
    const QByteArray digest = QCryptographicHash::hash(utf8, QCryptographicHash::Sha256).toHex().left(32);
    return cutAtCharacter(label, maxKeyBytes - checksumBytes) + QLatin1Char('#') + QString::fromLatin1(digest);
}
