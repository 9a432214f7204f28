// Latency from mosquitto_pub to the notification call: a private mosquitto broker, the push
// listener, and a recording notification service on the session bus (a private one: run.sh
// starts it). One mosquitto_pub process in line mode sends the messages one at a time; each
// is timed from the moment its line is written to mosquitto_pub until the Notify call reaches
// the service. Usage: push_bench [messages]   (default 1000, after 20 unmeasured ones)

#include "notificationrecorder.h"
#include "push/pushannouncement.h"
#include "push/pushclientid.h"
#include "push/pushlistener.h"
#include "testmqttbroker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Monotonic steady_clock time in nanoseconds, taken just before each line is written.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Picks a rank by rounding p × (size − 1): with 1000 values, p = 0.9 gives 899.6, so index 899.
// min keeps p = 1 at the last index.
double percentile(const std::vector<double> &sorted, double p)
{
    const size_t index = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[index];
}

int fail(const QString &message)
{
    std::fprintf(stderr, "push_bench: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // At least one message is always measured.
    const int measured = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    constexpr int warmUp = 20;
    const QString topic = QStringLiteral("bench/announcements");

    TestMqttBroker broker;
    NotificationRecorder recorder;
    QString error;
    if (!broker.start(&error))
        return fail(error);
    if (!recorder.registerOnBus(&error))
        return fail(error);

    PushListener listener(QDBusConnection::sessionBus());
    MqttSubscriber::Settings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = broker.port();
    settings.topic = topic;
    settings.clientId = PushClientId::random();
    // The spy exists before start, so a subscription signalled during start is still counted.
    QSignalSpy subscribed(&listener.subscriber(), &MqttSubscriber::subscribed);
    if (!listener.start(settings, &error))
        return fail(error);
    if (!subscribed.wait(10000))
        return fail(QStringLiteral("no subscription"));

    QProcess publisher;
    publisher.start(TestMqttBroker::publisherProgram(),
                    {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(broker.port()),
                     QStringLiteral("-t"), topic, QStringLiteral("-l")});
    if (!publisher.waitForStarted(5000))
        return fail(QStringLiteral("mosquitto_pub did not start"));
    QTest::qWait(300);  // mosquitto_pub connects before the first line

    qint64 notifiedAt = 0;
    // This connection records the arrival time. The one made inside the loop only ends the wait.
    QObject::connect(&recorder, &NotificationRecorder::notified, [&](qint64 at) { notifiedAt = at; });

    std::vector<double> latenciesMs;
    for (int i = 0; i < warmUp + measured; ++i) {
        const QByteArray line = QStringLiteral(R"({"notification":{"title":"Announcement %1","body":"New books in the collection"},"data":{"n":%1}})")
                                    .arg(i).toUtf8() + '\n';
        notifiedAt = 0;
        // The call count is taken before writing, so a Notify that arrives before the event loop
        // runs is still seen.
        const int before = int(recorder.calls.size());
        const qint64 sentAt = nowNs();
        publisher.write(line);
        publisher.waitForBytesWritten(1000);
        // A fresh loop and timer each message. Their connections go when they are destroyed at the
        // end of the iteration, so they do not pile up.
        QEventLoop loop;
        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&recorder, &NotificationRecorder::notified, &loop, &QEventLoop::quit);
        timeout.start(5000);
        // The loop runs only if the call has not come yet. The 5 s timeout ends it otherwise.
        if (recorder.calls.size() == before)
            loop.exec();
        // Exactly one new call is required. None, or more than one, fails the benchmark.
        if (recorder.calls.size() != before + 1)
            return fail(QStringLiteral("message %1 did not arrive").arg(i));
        // The first 20 messages warm up the path and are not counted.
        if (i >= warmUp)
            latenciesMs.push_back(double(notifiedAt - sentAt) / 1e6);
    }
    // Closing standard input ends mosquitto_pub's line mode, so it can exit.
    publisher.closeWriteChannel();
    publisher.waitForFinished(5000);

    std::sort(latenciesMs.begin(), latenciesMs.end());
    double sum = 0;
    for (double v : latenciesMs)
        sum += v;
    std::printf("messages %zu  median %.3f ms  p90 %.3f ms  p99 %.3f ms  max %.3f ms  mean %.3f ms\n",
                latenciesMs.size(), percentile(latenciesMs, 0.5), percentile(latenciesMs, 0.9),
                percentile(latenciesMs, 0.99), latenciesMs.back(), sum / double(latenciesMs.size()));
    return 0;
}
