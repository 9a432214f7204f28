// Start-up benchmark: starts the program and the minimal window alternately, each time until it
// reports its first frame, and prints the medians and their ratio.
// Usage: bench_startup [runs]  (run under xvfb-run -a, or with QT_QPA_PLATFORM=offscreen)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

struct FirstFrame {
    double wallMs = -1;  // from process start to its "first-frame" line
    double cpuMs = -1;   // the process's CPU time by then, as it reports it
};

FirstFrame timeToFirstFrame(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QALMOR_BENCH_FIRST_FRAME"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    QByteArray out;
    while (!out.contains("first-frame")) {
        if (!process.waitForReadyRead(30000))
            break;
        out += process.readAllStandardOutput();
    }
    FirstFrame result;
    const int at = out.indexOf("first-frame");
    if (at >= 0) {
        result.wallMs = timer.nsecsElapsed() / 1e6;
        while (!out.mid(at).contains('\n') && process.waitForReadyRead(1000))
            out += process.readAllStandardOutput();
        const QByteArray line = out.mid(at).split('\n').constFirst();
        const int cpu = line.indexOf("cpu-ms=");
        if (cpu >= 0)
            result.cpuMs = line.mid(cpu + 7).toDouble();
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
    timeToFirstFrame(QStringLiteral(MINIMAL_BINARY), {});
    timeToFirstFrame(QStringLiteral(QALMOR_BINARY), appArgs);

    std::vector<double> minimal, program, minimalCpu, programCpu;
    for (int i = 0; i < runs; ++i) {
        const FirstFrame bare = timeToFirstFrame(QStringLiteral(MINIMAL_BINARY), {});
        const FirstFrame ours = timeToFirstFrame(QStringLiteral(QALMOR_BINARY), appArgs);
        if (bare.wallMs < 0 || ours.wallMs < 0) {
            std::fprintf(stderr, "a run did not report its first frame\n");
            return 1;
        }
        minimal.push_back(bare.wallMs);
        program.push_back(ours.wallMs);
        minimalCpu.push_back(bare.cpuMs);
        programCpu.push_back(ours.cpuMs);
    }
    const double m = median(minimal), p = median(program);
    std::printf("runs: %d\nminimal window, median to first frame: %.1f ms\nqalmor, median to first frame: %.1f ms\nratio: %.2f\n",
                runs, m, p, p / m);
    const double mc = median(minimalCpu), pc = median(programCpu);
    std::printf("CPU time to first frame (median): minimal %.0f ms, qalmor %.0f ms, ratio %.2f\n", mc, pc, pc / mc);
    std::printf("load average: %s at the start, %s at the end\n", loadAtStart.constData(),
                loadAverage().constData());
    return 0;
}
