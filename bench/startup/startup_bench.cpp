// Start-up benchmark: starts the program and the minimal window alternately, each time until it
// reports its first frame and the first frame with its first screen, and prints the medians and
// their ratios to the minimal window's first frame.
// Usage: bench_startup [runs]  (run under xvfb-run -a, or with QT_QPA_PLATFORM=offscreen)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct Mark {
    double wallMs = -1;  // from process start to the line
    double cpuMs = -1;   // the process's CPU time by then, as it reports it
};

struct StartTimes {
    Mark firstFrame;     // "first-frame": the window's first frame
    Mark contentFrame;   // "content-frame": the first frame with the first screen in it
};

// Starts the program and times its "first-frame" and "content-frame" lines.
StartTimes timeStart(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QALMOR_BENCH_FIRST_FRAME"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    StartTimes result;
    QByteArray pending;
    while (result.contentFrame.wallMs < 0 && process.waitForReadyRead(30000)) {
        const double now = timer.nsecsElapsed() / 1e6;
        pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            Mark *mark = line.startsWith("first-frame") ? &result.firstFrame
                : line.startsWith("content-frame")      ? &result.contentFrame
                                                        : nullptr;
            if (!mark)
                continue;
            mark->wallMs = now;
            const qsizetype cpu = line.indexOf("cpu-ms=");
            if (cpu >= 0)
                mark->cpuMs = line.mid(cpu + 7).toDouble();
        }
    }
    if (!process.waitForFinished(10000))
        process.kill();
    return result;
}

// The 1, 5 and 15 minute load averages, to print beside the figures.
QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    const QByteArray loadAtStart = loadAverage();
    QTemporaryDir documents;
    const QStringList appArgs{QStringLiteral("--documents-dir"), documents.path()};

    // One warm-up each (file cache, shader cache), not counted.
    timeStart(QStringLiteral(MINIMAL_BINARY), {});
    timeStart(QStringLiteral(QALMOR_BINARY), appArgs);

    std::vector<double> minimal, program, minimalCpu, programCpu, content, contentCpu;
    for (int i = 0; i < runs; ++i) {
        const StartTimes bare = timeStart(QStringLiteral(MINIMAL_BINARY), {});
        const StartTimes ours = timeStart(QStringLiteral(QALMOR_BINARY), appArgs);
        if (bare.firstFrame.wallMs < 0 || ours.firstFrame.wallMs < 0 || ours.contentFrame.wallMs < 0) {
            std::fprintf(stderr, "a run did not report its first frame\n");
            return 1;
        }
        minimal.push_back(bare.firstFrame.wallMs);
        program.push_back(ours.firstFrame.wallMs);
        content.push_back(ours.contentFrame.wallMs);
        minimalCpu.push_back(bare.firstFrame.cpuMs);
        programCpu.push_back(ours.firstFrame.cpuMs);
        contentCpu.push_back(ours.contentFrame.cpuMs);
    }
    const double m = median(minimal), p = median(program), c = median(content);
    std::printf("runs: %d\nminimal window, median to first frame: %.1f ms\nqalmor, median to first frame: %.1f ms\nratio: %.2f\n",
                runs, m, p, p / m);
    std::printf("qalmor, median to the first frame with its first screen: %.1f ms, ratio %.2f\n", c, c / m);
    const double mc = median(minimalCpu), pc = median(programCpu), cc = median(contentCpu);
    std::printf("CPU time to first frame (median): minimal %.0f ms, qalmor %.0f ms, ratio %.2f; with the first screen %.0f ms, ratio %.2f\n",
                mc, pc, pc / mc, cc, cc / mc);
    std::printf("load average: %s at the start, %s at the end\n", loadAtStart.constData(),
                loadAverage().constData());
    return 0;
}
