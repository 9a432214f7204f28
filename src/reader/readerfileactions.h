#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// What a reader does with its book's file and links: save a copy (the save dialog, then the
// folder chooser when the dialog gives no path), share it, and open a web link in the browser.
// The reader says which file and title; outcomes are told through `message`.
class ReaderFileActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("each reader owns its file actions")
public:
    explicit ReaderFileActions(QObject *parent = nullptr);

    // The file the actions use ("" while there is none) and the book's title.
    void setFile(const QString &path) { m_file = path; }
    QString file() const { return m_file; }
    void setTitle(const QString &title) { m_title = title; }

    // Save copy: the suggested file name, or "" when there is nothing to save (no file yet, or
    // the file cannot be read: then "Failed to save:" is told).
    Q_INVOKABLE QString beginSaveCopy();
    Q_INVOKABLE void saveCopyCancelled();
    // A file chosen in the save dialog. False when its path is empty: the folder chooser is next.
    Q_INVOKABLE bool saveCopyTo(const QUrl &file);
    // A folder chosen in the folder chooser (an empty URL: none chosen).
    Q_INVOKABLE void saveCopyToFolder(const QUrl &folder);
    // Hands the file and the title to the desktop's mail composer; when it cannot (no mail
    // program set up), "shareFailed" is told.
    Q_INVOKABLE void share();
    // Opens an http(s) link with a host in the browser; anything else, or a helper that fails,
    // is told as "Failed to open the link in the browser". True when the link was handed on.
    Q_INVOKABLE bool openWebLink(const QUrl &link);
    static bool isWebLink(const QUrl &link);

    // The program that share() starts (tests point it at a recorder).
    static void setShareProgram(const QString &program);
    static QString shareProgram();
    // The helper that openWebLink() starts (tests point it at a recorder).
    static void setBrowserProgram(const QString &program);
    static QString browserProgram();

signals:
    // A text-catalogue message; `success` adds the green check mark.
    void message(const QString &text, bool success);

private:
    bool writeCopy(const QString &target);
    void tell(const QString &key);

    QString m_file;
    QString m_title;
    QString m_copySource;
    QString m_copyName;
};
