#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

class BoxStore;

// The reader preferences both readers share, kept in the `settings` box: page direction, page
// order, dark pages, the zoom mode and whether a book reopens where it was last shown. Read once
// when a reader starts (a value of the wrong type keeps the default); every change is written
// at once, so the other reader and the next start see it.
class ReaderPreferences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each reader owns its preferences")
    Q_PROPERTY(bool swipeHorizontal READ swipeHorizontal NOTIFY swipeHorizontalChanged)
    Q_PROPERTY(bool arabicLTR READ arabicLTR NOTIFY arabicLTRChanged)
    Q_PROPERTY(bool forceDark READ forceDark NOTIFY forceDarkChanged)
    Q_PROPERTY(ZoomMode zoomMode READ zoomMode WRITE setZoomMode NOTIFY zoomModeChanged)
    Q_PROPERTY(bool continueReading READ continueReading WRITE setContinueReading NOTIFY continueReadingChanged)
public:
    enum class ZoomMode { FitWidth, FitPage };
    Q_ENUM(ZoomMode)

    static inline const QString settingsBox = QStringLiteral("settings");
    static inline const QString swipeHorizontalKey = QStringLiteral("pdfSwipeHorizontal");
    static inline const QString arabicLtrKey = QStringLiteral("pdfArabicLTR");
    static inline const QString forceDarkKey = QStringLiteral("pdfForceDark");
    static inline const QString zoomModeKey = QStringLiteral("pdfZoomMode");
    static inline const QString continueReadingKey = QStringLiteral("pdfContinueReading");

    explicit ReaderPreferences(QObject *parent = nullptr);

    // The store whose `settings` box holds them (the reader hands in its own).
    void setStore(BoxStore *store);

    bool swipeHorizontal() const { return m_swipeHorizontal; }
    bool arabicLTR() const { return m_arabicLTR; }
    bool forceDark() const { return m_forceDark; }
    ZoomMode zoomMode() const { return m_zoomMode; }
    bool continueReading() const { return m_continueReading; }

    void load();
    Q_INVOKABLE void toggleSwipeHorizontal();
    Q_INVOKABLE void toggleArabicLTR();
    Q_INVOKABLE void toggleForceDark();
    void setZoomMode(ZoomMode mode);
    void setContinueReading(bool on);

signals:
    void swipeHorizontalChanged();
    void arabicLTRChanged();
    void forceDarkChanged();
    void zoomModeChanged();
    void continueReadingChanged();

private:
    // The three page toggles are written together, in this order.
    void saveToggles();
    void saveValue(const QString &key, const QVariant &value);

    bool m_swipeHorizontal = false;
    bool m_arabicLTR = true;
    bool m_forceDark = false;
    ZoomMode m_zoomMode = ZoomMode::FitWidth;
    bool m_continueReading = false;
    QPointer<BoxStore> m_store;
};
