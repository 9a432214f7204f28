/*
 * Runs a mosquitto broker as a child process for tests, configured through a file in a private
 * temporary folder, and publishes to it by running mosquitto_pub. requireLogin has to come before
 * start, because start reads m_passwordFile when it writes the configuration. start picks a port
 * once, writes the configuration, launches the broker and polls until the port accepts
 * connections; stop terminates the broker and kills it if it does not end. publish and
 * publishLines use the kept port and block until the publisher exits.
 */
#include "testmqttbroker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

#include <pwd.h>
#include <unistd.h>

namespace {

// Binds port 0 to learn a free port and frees it again when probe goes out of scope, so the broker
// can bind it; returns 0 if it cannot listen.
quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// A single connection attempt with a 200 ms limit; the socket is closed when it goes out of scope.
bool accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

} // namespace

TestMqttBroker::TestMqttBroker() = default;

TestMqttBroker::~TestMqttBroker()
{
    stop();
}

QString TestMqttBroker::brokerProgram()
{
    // PATH first, then the two sbin folders, which PATH may not include.
    QString path = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(QStringLiteral("mosquitto"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
    return path;
}

QString TestMqttBroker::publisherProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("mosquitto_pub"));
}

bool TestMqttBroker::requireLogin(const QString &user, const QString &password, QString *error)
{
    // -c creates the file anew, so only this one user remains, and -b takes the password from the
    // arguments.
    m_passwordFile = m_dir.filePath(QStringLiteral("passwords"));
    QFile(m_passwordFile).remove();
    QProcess tool;
    tool.start(QStandardPaths::findExecutable(QStringLiteral("mosquitto_passwd")),
               {QStringLiteral("-c"), QStringLiteral("-b"), m_passwordFile, user, password});
    // A timeout and a nonzero exit code both count as failure.
    if (!tool.waitForFinished(10000) || tool.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("mosquitto_passwd failed: ") + QString::fromLocal8Bit(tool.readAllStandardError());
        return false;
    }
    return true;
}

bool TestMqttBroker::start(QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString program = brokerProgram();
    if (program.isEmpty())
        return fail(QStringLiteral("mosquitto is not installed"));
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    // The port is chosen only once, so a restart reuses it and url() stays valid.
    if (m_port == 0)
        m_port = freeLoopbackPort();
    if (m_port == 0)
        return fail(QStringLiteral("no free loopback port"));

    const QString config = m_dir.filePath(QStringLiteral("mosquitto.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(QStringLiteral("cannot write ") + config);
    // Started by root, mosquitto would switch to its own user, who cannot read this private
    // folder: it keeps the user it was started as.
    const passwd *self = getpwuid(geteuid());
    // Listens on loopback only and keeps no state between runs.
    QByteArray text = "listener " + QByteArray::number(m_port) + " 127.0.0.1\npersistence false\n";
    if (self)
        text += "user " + QByteArray(self->pw_name) + "\n";
    if (m_passwordFile.isEmpty())
        text += "allow_anonymous true\n";
    else
        text += "allow_anonymous false\npassword_file " + m_passwordFile.toUtf8() + "\n";
    file.write(text);
    file.close();

    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program, {QStringLiteral("-c"), config});
    if (!m_process.waitForStarted(5000))
        return fail(QStringLiteral("mosquitto did not start: ") + m_process.errorString());
    QElapsedTimer waited;
    waited.start();
    // Polls for up to 10 s; an early end is reported together with the broker's merged output.
    while (waited.elapsed() < 10000) {
        if (m_process.state() != QProcess::Running)
            return fail(QStringLiteral("mosquitto ended: ") + QString::fromLocal8Bit(m_process.readAll()));
        if (accepts(m_port))
            return true;
        m_process.waitForFinished(20);  // notices an early end
    }
    const QString output = QString::fromLocal8Bit(m_process.readAll());
    // Stops a broker that never opened its port before reporting the failure.
    stop();
    return fail(QStringLiteral("mosquitto did not open its port: ") + output);
}

void TestMqttBroker::stop()
{
    // Does nothing when the broker is not running, so the destructor may follow an explicit stop.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool TestMqttBroker::publish(const QString &topic, const QByteArray &payload, const QStringList &extra) const
{
    // The payload goes through a file: any bytes, also those that are not text.
    const QString payloadFile = m_dir.filePath(QStringLiteral("payload"));
    QFile file(payloadFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(payload) != payload.size())
        return false;
    file.close();
    const QStringList source = payload.isEmpty() ? QStringList{QStringLiteral("-n")}  // an empty message
                                                 : QStringList{QStringLiteral("-f"), payloadFile};
    QProcess publisher;
    publisher.start(publisherProgram(), extra + QStringList{
        QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
        QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"), topic} + source);
    // Success requires a normal exit with code 0 within 10 s.
    return publisher.waitForFinished(10000) && publisher.exitStatus() == QProcess::NormalExit && publisher.exitCode() == 0;
}

bool TestMqttBroker::publishLines(const QString &topic, const QList<QByteArray> &lines) const
{
    QProcess publisher;
    publisher.start(publisherProgram(), {
        QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
        QStringLiteral("-q"), QStringLiteral("1"), QStringLiteral("-t"), topic, QStringLiteral("-l")});
    if (!publisher.waitForStarted(5000))
        return false;
    for (const QByteArray &line : lines)
        publisher.write(line + '\n');
    // Closing stdin ends the input, so the publisher exits after the last line.
    publisher.closeWriteChannel();
    return publisher.waitForFinished(10000) && publisher.exitStatus() == QProcess::NormalExit && publisher.exitCode() == 0;
}
