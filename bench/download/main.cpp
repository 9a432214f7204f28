// Downloads one URL into a file with the application's downloader, twice in the
// same process, and prints one line of JSON: outcome, bytes written, the wall
// seconds of the first (cold) and the second (warm) download, and the peak
// resident memory. Used by run.py; not part of the application.
//
// Like the program, which prepares its downloader once its first frame is on
// screen, the tool prepares the downloader before the first download;
// --no-prepare leaves that work to the first download. --resume downloads once
// (run.py's server cuts that transfer) and continues the partial file with a
// second call, printing what the second one received.
#include "platform/filedownloader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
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

struct Timed {
    FileDownloader::Result result;
    double seconds = 0;
};

QCoro::Task<Timed> timedDownload(FileDownloader &downloader, const QString &url, const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    Timed timed;
    timed.result = co_await downloader.download(QUrl(url), path);
    timed.seconds = timer.nsecsElapsed() / 1e9;
    co_return timed;
}

QCoro::Task<int> run(QString url, QString path, bool prepare)
{
    FileDownloader downloader;
    double prepareSeconds = 0;
    if (prepare) {
        QElapsedTimer timer;
        timer.start();
        downloader.prepare();
        prepareSeconds = timer.nsecsElapsed() / 1e9;
    }
    const Timed cold = co_await timedDownload(downloader, url, path);
    QFile::remove(path);
    const Timed warm = cold.result.ok() ? co_await timedDownload(downloader, url, path) : cold;
    std::printf("{\"ok\": %s, \"outcome\": %d, \"bytes\": %lld, \"prepare_seconds\": %.4f, "
                "\"seconds\": %.4f, \"warm_seconds\": %.4f, \"peak_rss_kib\": %lld}\n",
                warm.result.ok() ? "true" : "false", int(warm.result.outcome),
                static_cast<long long>(warm.result.bytesWritten), prepareSeconds, cold.seconds,
                warm.seconds, static_cast<long long>(peakResidentKiB()));
    co_return warm.result.ok() ? 0 : 1;
}

// --resume: the server cuts the first transfer; the second call continues the same partial file.
QCoro::Task<int> runResume(QString url, QString path)
{
    FileDownloader downloader;
    downloader.prepare();
    FileDownloader::Resume resume;
    const FileDownloader::Result cut = co_await downloader.download(QUrl(url), path, {}, {}, &resume);
    const qint64 kept = resume.partSize();
    const FileDownloader::Result rest = co_await downloader.download(QUrl(url), path, {}, {}, &resume);
    std::printf("{\"ok\": %s, \"first_outcome\": %d, \"kept\": %lld, \"resumed\": %s, "
                "\"second_bytes\": %lld}\n",
                rest.ok() ? "true" : "false", int(cut.outcome), static_cast<long long>(kept),
                rest.resumed ? "true" : "false", static_cast<long long>(rest.bytesWritten));
    co_return rest.ok() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool prepare = !args.removeAll(QStringLiteral("--no-prepare"));
    const bool resume = args.removeAll(QStringLiteral("--resume"));
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qalmor-download-bench [--no-prepare | --resume] URL OUTPUT-FILE\n");
        return 2;
    }
    if (resume) {
        int exitCode = 1;
        QTimer::singleShot(0, &app, [&] {
            [](QString url, QString path, int *code) -> QCoro::Task<> {
                *code = co_await runResume(url, path);
                QCoreApplication::quit();
            }(args.at(1), args.at(2), &exitCode);
        });
        app.exec();
        return exitCode;
    }
    int exitCode = 1;
    QTimer::singleShot(0, &app, [&] {
        [](QString url, QString path, bool prepare, int *code) -> QCoro::Task<> {
            *code = co_await run(url, path, prepare);
            QCoreApplication::quit();
        }(args.at(1), args.at(2), prepare, &exitCode);
    });
    app.exec();
    return exitCode;
}
