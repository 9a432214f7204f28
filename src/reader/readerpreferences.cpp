/*
 * Reads and writes the reader preferences in the store's settings box. load() copies stored values
 * of the right type into the fields and signals only those that changed. The toggles and setters
 * change a field, signal, and write at once. Without a store, or with a box that will not open,
 * nothing is read or written, and each failed write is logged.
 */
#include "reader/readerpreferences.h"

#include "platform/box.h"
#include "platform/boxstore.h"
#include "reader/readerlog.h"

namespace {

Box *settings(BoxStore *store)
{
    // The store is held by a QPointer, so a destroyed store reads as null here too and nothing is
    // logged.
    if (!store)
        return nullptr;
    QString error;
    Box *box = store->openBox(ReaderPreferences::settingsBox, &error);
    if (!box)
        qCWarning(lcReader) << "reader preferences unavailable:" << error;
    return box;
}

QString zoomModeName(ReaderPreferences::ZoomMode mode)
{
    return mode == ReaderPreferences::ZoomMode::FitPage ? QStringLiteral("fitPage") : QStringLiteral("fitWidth");
}

} // namespace

ReaderPreferences::ReaderPreferences(QObject *parent)
    : QObject(parent)
{
}

void ReaderPreferences::load()
{
    Box *box = settings(m_store);
    if (!box)
        return;
    // Only what the stored values change is told: a signal here reads as a change by the user.
    auto read = [box](const QString &key, bool &field) {
        const QVariant value = box->get(key);
        const bool before = field;
        // A missing key or a value of another type leaves the field at its current value, the
        // default on a first load.
        if (value.typeId() == QMetaType::Bool)
            field = value.toBool();
        return field != before;
    };
    if (read(swipeHorizontalKey, m_swipeHorizontal))
        emit swipeHorizontalChanged();
    if (read(arabicLtrKey, m_arabicLTR))
        emit arabicLTRChanged();
    if (read(forceDarkKey, m_forceDark))
        emit forceDarkChanged();
    if (read(continueReadingKey, m_continueReading))
        emit continueReadingChanged();
    // Only a stored fitPage changes the mode; any other text, or none, leaves the current mode.
    if (box->get(zoomModeKey).toString() == zoomModeName(ZoomMode::FitPage) && m_zoomMode != ZoomMode::FitPage) {
        m_zoomMode = ZoomMode::FitPage;
        emit zoomModeChanged();
    }
}

// Continue reading and the zoom mode are not part of this write; each goes alone through
// saveValue.
void ReaderPreferences::saveToggles()
{
    QString error;
    Box *box = settings(m_store);
    const bool ok = box && box->putAll({{swipeHorizontalKey, m_swipeHorizontal},
                                        {arabicLtrKey, m_arabicLTR},
                                        {forceDarkKey, m_forceDark}},
                                       &error);
    if (!ok)
        qCWarning(lcReader) << "reader preferences not saved:" << error;
}

void ReaderPreferences::saveValue(const QString &key, const QVariant &value)
{
    QString error;
    Box *box = settings(m_store);
    if (!box || !box->put(key, value, &error))
        qCWarning(lcReader) << "reader preference" << key << "not saved:" << error;
}

void ReaderPreferences::toggleSwipeHorizontal()
{
    // The toggles always flip, signal and save, unlike the setters below, which skip an unchanged
    // value.
    m_swipeHorizontal = !m_swipeHorizontal;
    emit swipeHorizontalChanged();
    saveToggles();
}

void ReaderPreferences::toggleArabicLTR()
{
    m_arabicLTR = !m_arabicLTR;
    emit arabicLTRChanged();
    saveToggles();
}

void ReaderPreferences::toggleForceDark()
{
    m_forceDark = !m_forceDark;
    emit forceDarkChanged();
    saveToggles();
}

void ReaderPreferences::setZoomMode(ZoomMode mode)
{
    // An unchanged mode is neither signalled nor written again.
    if (mode == m_zoomMode)
        return;
    m_zoomMode = mode;
    emit zoomModeChanged();
    saveValue(zoomModeKey, zoomModeName(mode));
}

void ReaderPreferences::setContinueReading(bool on)
{
    if (on == m_continueReading)
        return;
    m_continueReading = on;
    emit continueReadingChanged();
    saveValue(continueReadingKey, on);
}

void ReaderPreferences::setStore(BoxStore *store)
{
    m_store = store;
}
