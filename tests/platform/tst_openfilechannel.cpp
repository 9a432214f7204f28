// The channel a second start hands its file over: where its socket lives, who may talk on it,
// and what happens to a message that never ends. The other-user cases run a child process as
// the user "nobody" (they need root and are skipped otherwise).
#include "platform/openfilechannel.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QDir>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uid_t nobody = 65534;

sockaddr_un addressOf(const QString &path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), std::min<size_t>(bytes.size(), sizeof address.sun_path - 1));
    return address;
}

// Runs `body` in a child process as the user "nobody"; its exit code comes back. The parent's
// event loop keeps running meanwhile, so a listener in it can answer.
int runAsNobody(const std::function<int()> &body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
        QTest::qWait(10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return 98;
}

// Sends from a thread of its own while this thread's event loop lets the listener answer.
bool sendFromAnotherThread(const QString &name, const QString &path)
{
    std::future<bool> sent = std::async(std::launch::async, [name, path] {
        return OpenFileChannel::sendToRunning(name, path);
    });
    while (sent.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(10);
    return sent.get();
}

} // namespace

class TestOpenFileChannel : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath("run")));
        QVERIFY(QFile::setPermissions(dir.filePath("run"), QFileDevice::Permissions(0x7700)));
        qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toUtf8());
    }

    void socketLivesInTheUsersRuntimeFolder()
    {
        const QString name = OpenFileChannel::nameFor(dir.filePath("library"));
        QVERIFY2(name.startsWith(dir.filePath("run") + "/"), qPrintable(name));
        QVERIFY(name != OpenFileChannel::nameFor(dir.filePath("other library")));
        QCOMPARE(OpenFileChannel::nameFor(dir.filePath("library") + "/"), name);

        OpenFileChannel channel;
        QSignalSpy opened(&channel, &OpenFileChannel::openRequested);
        QVERIFY(channel.listen(name));
        QVERIFY(QFileInfo::exists(name));
        QVERIFY(sendFromAnotherThread(name, "/books/a\nb.pdf"));
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("/books/a\nb.pdf"));

        // A runtime folder others may enter is no place for it: the socket's folder is always
        // this user's alone.
        QVERIFY(QFile::setPermissions(dir.filePath("run"), QFileDevice::Permissions(0x7755)));
        const QString again = OpenFileChannel::nameFor(dir.filePath("library"));
        if (!again.isEmpty()) {
            const QFileInfo folder(QFileInfo(again).absolutePath());
            QCOMPARE(folder.ownerId(), uint(::geteuid()));
            QCOMPARE(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                             | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
                     QFileDevice::Permissions());
        }
        QVERIFY(!OpenFileChannel::sendToRunning(QString(), "/x.pdf"));
        QVERIFY(QFile::setPermissions(dir.filePath("run"), QFileDevice::Permissions(0x7700)));
    }

    void halfSentMessagesTimeOut()
    {
        OpenFileChannel channel;
        channel.setMessageTimeoutMs(200);
        QSignalSpy opened(&channel, &OpenFileChannel::openRequested);
        const QString name = OpenFileChannel::nameFor(dir.filePath("half"));
        QVERIFY(channel.listen(name));
        QLocalSocket stalled;
        stalled.connectToServer(name);
        QVERIFY(stalled.waitForConnected(1000));
        stalled.write("/books/never-ends");
        QVERIFY(stalled.waitForBytesWritten(1000));
        QTRY_COMPARE_WITH_TIMEOUT(stalled.state(), QLocalSocket::UnconnectedState, 3000);
        QCOMPARE(opened.count(), 0);
        // The channel still serves a whole message.
        QVERIFY(sendFromAnotherThread(name, "/books/ok.pdf"));
        QTRY_COMPARE(opened.count(), 1);
    }

    void anotherUserIsRefusedOnBothSides()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to run a process as another user");
        // A folder both users may enter, standing in for a shared temporary folder.
        const QString shared = dir.filePath("shared");
        QVERIFY(QDir().mkpath(shared));
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755)));
        QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));

        // Another user's process writes to this user's listener: dropped, never acknowledged.
        OpenFileChannel channel;
        QSignalSpy opened(&channel, &OpenFileChannel::openRequested);
        const QString ours = shared + "/ours";
        QVERIFY(channel.listen(ours));
        QVERIFY(QFile::setPermissions(ours, QFileDevice::Permissions(0x7777)));
        const int answer = runAsNobody([&ours] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const sockaddr_un address = addressOf(ours);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
                return 2;  // could not even connect
            const char message[] = "%2Fhome%2Fvictim%2Fsecret.pdf\n";
            if (::write(fd, message, sizeof message - 1) < 0)
                return 3;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 3000) <= 0)
                return 4;  // no answer at all
            char reply[8] {};
            return ::read(fd, reply, sizeof reply - 1) > 0 && std::strncmp(reply, "ok", 2) == 0 ? 0 : 1;
        });
        QCOMPARE(answer, 1);  // closed without "ok"
        QTest::qWait(50);
        QCOMPARE(opened.count(), 0);

        // A socket another user made first answers "ok": this user's start does not believe it.
        const QString theirs = shared + "/theirs";
        int ready[2];
        QVERIFY(::pipe(ready) == 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(90);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const sockaddr_un address = addressOf(theirs);
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0)
                ::_exit(91);
            ::chmod(address.sun_path, 0777);
            (void)!::write(ready[1], "r", 1);
            const int client = ::accept(fd, nullptr, nullptr);
            char buffer[256];
            (void)!::read(client, buffer, sizeof buffer);
            (void)!::write(client, "ok\n", 3);
            ::_exit(0);
        }
        char byte = 0;
        QCOMPARE(::read(ready[0], &byte, 1), ssize_t(1));
        QVERIFY(!OpenFileChannel::sendToRunning(theirs, "/home/me/private.pdf", 1000));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
    }
};

QTEST_GUILESS_MAIN(TestOpenFileChannel)
#include "tst_openfilechannel.moc"
