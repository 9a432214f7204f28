// Downloads one URL into a file with the application's downloader and prints
// one line of JSON: outcome, bytes written, wall seconds and peak resident
// memory. Used by run.py; not part of the application.
#include "platform/filedownloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <QCoroTask>

#include <cstdio>

namespace {

// Peak resident set size in KiB (VmHWM), or -1 where /proc is not available.
qint64 peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

QCoro::Task<int> run(const QString &url, const QString &path)
{
    FileDownloader downloader;
    QElapsedTimer timer;
    timer.start();
    const FileDownloader::Result result = co_await downloader.download(QUrl(url), path);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("{\"ok\": %s, \"outcome\": %d, \"bytes\": %lld, \"seconds\": %.4f, \"peak_rss_kib\": %lld}\n",
                result.ok() ? "true" : "false", int(result.outcome),
                static_cast<long long>(result.bytesWritten), seconds,
                static_cast<long long>(peakResidentKiB()));
    co_return result.ok() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qalmor-download-bench URL OUTPUT-FILE\n");
        return 2;
    }
    int exitCode = 1;
    QTimer::singleShot(0, &app, [&] {
        [](QString url, QString path, int *code) -> QCoro::Task<> {
            *code = co_await run(url, path);
            QCoreApplication::quit();
        }(args.at(1), args.at(2), &exitCode);
    });
    app.exec();
    return exitCode;
}
