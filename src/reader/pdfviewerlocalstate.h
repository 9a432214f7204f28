#pragma once

#include "reader/readercore.h"

// The reader of a saved book: opens the file at `path` from disk. Its reading
// position is kept under "bookmark::local::" + the book's URL, or + the path
// when the URL is empty.
class PdfViewerLocalState : public ReaderCore {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path NOTIFY routeArgsChanged)
public:
    explicit PdfViewerLocalState(QObject *parent = nullptr);

    QString path() const { return m_path; }
    QString waitingView() const override { return QStringLiteral("progress"); }
    int pageAnimationMs() const override { return 300; }
    QString bookmarkKey() const override;

    // The arguments that open a PDF file named on the command line or handed over by a
    // second start: {path: absolute path, url: "", title: file name without ".pdf"}.
    static QVariantMap argsForFile(const QString &file);

protected:
    void readRouteArgs(const QVariantMap &args) override;
    void openDocument() override;
    QString readerFile() const override { return m_path; }
    bool isOnline() const override { return false; }
    QString orderToggleKey() const override;

private:
    QString m_path;
    QString m_url;
};
