#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A private mosquitto broker on 127.0.0.1 for tests and benchmarks: a free port chosen at the
// first start and kept across restarts, no persistence, anonymous clients unless a login is set.
class TestMqttBroker {
public:
    TestMqttBroker();
    ~TestMqttBroker();

    static QString brokerProgram();     // empty when mosquitto is not installed
    static QString publisherProgram();  // mosquitto_pub

    // Only this user and password may connect (call before start).
    bool requireLogin(const QString &user, const QString &password, QString *error = nullptr);

    bool start(QString *error = nullptr);  // returns once the port accepts connections
    void stop();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }

    // Publishes with mosquitto_pub at QoS 1 and waits for it to finish; extra arguments go first
    // (e.g. -u and -P).
    bool publish(const QString &topic, const QByteArray &payload, const QStringList &extra = {}) const;
    // Each line one message, back to back on one connection.
    bool publishLines(const QString &topic, const QList<QByteArray> &lines) const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_passwordFile;
};
