/*
 * Checks the program's start: StartupSequence opening the library's boxes through a BoxStore
 * before it starts push messaging, and the failures that stop it (a library another store holds, a
 * box file it cannot read). Such failures must leave the folder's bytes unchanged and yield a
 * plain, localised notice. Other tests launch the built program as a child process to check
 * handing a file to a running copy, a clean exit on SIGTERM, a first frame under a virtual X
 * server and the command line. init gives each test a fresh temporary folder, and cleanup closes
 * whatever the shared m_store opened.
 */
#include "platform/box.h"
#include "platform/boxstore.h"
#include "app/pushmessaging.h"
#include "app/startupsequence.h"
#include "platform/openfilechannel.h"
#include "reader/temporarycopy.h"
#include "texts/applocalizations.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <zlib.h>

namespace {

// Records each call StartupSequence makes, in order, and the options it was given, so a test can
// compare the exact sequence or show that a failed start never reached messaging.
class RecordingMessaging : public PushMessaging {
public:
    // Method names are appended as they are called; the list stays empty when startup fails before
    // messaging.
    QStringList calls;
    // Copy of the options last passed to initialise, checked to be handed through unchanged.
    PushMessagingOptions options;
    void initialise(const PushMessagingOptions &o) override { calls << "initialise"; options = o; }
    void requestPermission() override { calls << "requestPermission"; }
    void startListening() override { calls << "startListening"; }
};

// A frame whose checksum is right but whose value has a type byte the format does not know:
// the store cannot read it and must not cut it off.
QByteArray unreadableFrame()
{
    // Four zero bytes reserve room for the length prefix, which is known only once the body is
    // appended and is filled in below.
    QByteArray frame(4, '\0');
    frame.append(char(0x01)).append(char(0x01)).append('a'); // text key "a"
    frame.append(char(0x7F));                                 // unknown value type
    // The length counts the whole frame, including the four-byte checksum still to come: 4 + 3 + 1
    // = 8 bytes so far, plus 4, gives 12.
    qToLittleEndian<quint32>(quint32(frame.size() + 4), frame.data());
    // zlib's crc32 over the length prefix and body, so the checksum check passes and only the
    // value type makes the frame unreadable.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(frame.constData()), uInt(frame.size())));
    QByteArray tail(4, '\0');
    qToLittleEndian<quint32>(crc, tail.data());
    // Twelve bytes in all: the eight checksummed ones followed by their little-endian CRC.
    return frame + tail;
}

// Every file of the folder with its bytes, lock files aside.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Keyed by bare file name, so two snapshots of the same folder compare equal exactly when the
    // same files hold the same bytes.
    QMap<QString, QByteArray> files;
    // Only regular files of the folder itself; without the Subdirectories flag the iterator does
    // not descend into subfolders.
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        // Lock files are left out so that only the boxes' contents decide whether a failed start
        // changed anything.
        if (path.endsWith(QLatin1String(".lock")))
            continue;
        QFile f(path);
        // A file that cannot be opened is left out of the map rather than failing the snapshot.
        if (f.open(QIODevice::ReadOnly))
            files.insert(it.fileName(), f.readAll());
    }
    return files;
}

} // namespace

// Some tests drive StartupSequence in process with their own stores. The rest start the built
// binary, whose path the build passes in as QALMOR_BINARY.
class TestStartup : public QObject {
    Q_OBJECT
    BoxStore m_store;  // the library of this test, in a temporary folder

    // Replaced in init before every test; resetting the pointer destroys the previous
    // QTemporaryDir, which removes its folder.
    std::unique_ptr<QTemporaryDir> dir;

    // Runs the program until it writes a line to standard error containing `expected` or ends.
    static QString runUntilStderr(const QStringList &arguments, const QString &expected, int *exitCode = nullptr)
    {
        // Returns everything read from stderr. On a failed start it returns a fixed marker
        // instead, so the callers' contains checks fail and print it.
        QProcess process;
        process.start(QStringLiteral(QALMOR_BINARY), arguments);
        if (!process.waitForStarted(10000))
            return QStringLiteral("<not started>");
        QString err;
        QElapsedTimer waited;
        waited.start();
        // Stderr is gathered in slices of at most 200 milliseconds, so the expected text, the end
        // of the process and the 30-second limit are all rechecked between reads.
        while (!err.contains(expected) && process.state() == QProcess::Running && waited.elapsed() < 30000) {
            process.waitForReadyRead(200);
            err += QString::fromLocal8Bit(process.readAllStandardError());
        }
        // The message window waits for the user: close the program once it has spoken.
        if (process.state() == QProcess::Running) {
            // Killed outright; waitForFinished makes sure the final read below comes from an ended
            // process.
            process.kill();
            process.waitForFinished(10000);
        }
        // Collects output written between the last read in the loop and the end of the process.
        err += QString::fromLocal8Bit(process.readAllStandardError());
        // A killed or crashed program reports -1; only a normal exit passes its own code through.
        if (exitCode)
            *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return err;
    }

private slots:
    // Each test starts on an empty folder, so files one test leaves behind cannot affect another
    // test's snapshots.
    void init() { dir = std::make_unique<QTemporaryDir>(); }
    // Closes the boxes of m_store so no test starts with the shared store still holding the
    // previous folder; tests that use it initialise it again.
    void cleanup() { m_store.closeAll(); }

    // The folder docs/new does not exist beforehand, and the start is still expected to succeed on
    // that missing nested path.
    void opensTheFiveBoxesThenStartsMessaging()
    {
        RecordingMessaging messaging;
        PushMessagingOptions options;
        options.projectId = QStringLiteral("p1");
        const QString folder = dir->filePath(QStringLiteral("docs/new"));
        StartupSequence startup(m_store, messaging);
        const auto result = startup.run(folder, options);
        QVERIFY2(result.ok, qPrintable(result.failure.reason));
        // QStringList equality also checks order, so the boxes must be opened in exactly the order
        // boxNames lists them.
        QCOMPARE(result.openedBoxes, StartupSequence::boxNames());
        for (const QString &name : StartupSequence::boxNames())
            QVERIFY(m_store.isBoxOpen(name));
        // Messaging is touched only after every box is open, and its three calls come in this
        // order.
        QCOMPARE(messaging.calls, (QStringList{"initialise", "requestPermission", "startListening"}));
        QCOMPARE(messaging.options.projectId, QStringLiteral("p1"));
        // bookmarks is not one of the startup boxes, so it stays closed after a successful start.
        QVERIFY(!m_store.isBoxOpen(QStringLiteral("bookmarks")));
    }

    // A first store keeps settings open on the folder. A second store's startup must then fail on
    // that box without touching the files or messaging.
    void libraryHeldByAnotherInstance()
    {
        BoxStore first;
        QVERIFY(first.initialise(dir->path()));
        QVERIFY(first.openBox(QStringLiteral("settings")));
        // Writes a value so the settings box has real content for the before-and-after snapshots
        // to compare.
        QVERIFY(first.box(QStringLiteral("settings"))->put(QStringLiteral("locale"), QStringLiteral("en")));
        const auto before = snapshot(dir->path());

        BoxStore second;
        RecordingMessaging messaging;
        // Default-constructed options are enough, since the run must stop before messaging would
        // use them.
        const auto result = StartupSequence(second, messaging).run(dir->path(), {});
        QVERIFY(!result.ok);
        QCOMPARE(result.failure.box, QStringLiteral("settings"));
        // alreadyOpen separates a lock held elsewhere from a damaged box, and it selects the
        // wording that describe produces.
        QVERIFY(result.failure.alreadyOpen);
        QVERIFY(StartupSequence::describe(result.failure, dir->path()).contains(QStringLiteral("already open")));
        QVERIFY(messaging.calls.isEmpty());
        // The failed attempt must not create, rewrite or remove any file other than lock files.
        QCOMPARE(snapshot(dir->path()), before);
    }

    // The message window says what happened and what to do in the user's language, in plain
    // words; the store's own wording (box, lock) is only in the technical detail.
    void failureNoticeSpeaksPlainly_data()
    {
        // Each row gives the interface language, whether the library was held elsewhere, the box
        // that failed (empty when the folder itself failed) and a fragment the message must
        // contain.
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("alreadyOpen");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en open") << "en" << true << "settings" << "already open in another window";
        QTest::newRow("en damaged") << "en" << false << "mybooks" << "may be damaged";
        QTest::newRow("en folder") << "en" << false << "" << "cannot be used";
        QTest::newRow("ar open") << "ar" << true << "settings" << u"مفتوحة بالفعل في نافذة أخرى"_qs;
        QTest::newRow("ar damaged") << "ar" << false << "mybooks" << u"قد يكون تالفًا"_qs;
        QTest::newRow("ur open") << "ur" << true << "settings" << u"پەنجەرەیەکی تردا"_qs;
    }

    void failureNoticeSpeaksPlainly()
    {
        QFETCH(QString, language);
        QFETCH(bool, alreadyOpen);
        QFETCH(QString, box);
        QFETCH(QString, expected);
        QVERIFY(AppLocalizations::load(language));
        // The reason deliberately contains the words box and lock, so the checks below prove that
        // the message and title avoid them while the detail keeps them.
        const StartupSequence::Failure failure{box, QStringLiteral("The box \"%1\" is locked by lock file x.lock.").arg(box), alreadyOpen};
        const auto notice = StartupSequence::notice(failure, QStringLiteral("/home/u/Documents"));
        QVERIFY2(notice.message.contains(expected), qPrintable(notice.message));
        QVERIFY(!notice.title.isEmpty());
        // Checked case-insensitively in both message and title, for every row and language.
        for (const QString &word : {QStringLiteral("box"), QStringLiteral("lock"), QStringLiteral("instance")})
            QVERIFY2(!notice.message.contains(word, Qt::CaseInsensitive) && !notice.title.contains(word, Qt::CaseInsensitive),
                     qPrintable(notice.message));
        // The expected string wraps the path in U+2066 and U+2069 and puts a U+200E mark before
        // every segment, including the one after the leading slash.
        if (!alreadyOpen) // the folder, isolated so that it reads left to right in any sentence
            QVERIFY2(notice.message.contains(u"\u2066\u200E/\u200Ehome/\u200Eu/\u200EDocuments\u2069"_qs), qPrintable(notice.message));
        // A damaged box is named by its file name, the box name plus .vell, so the user can find
        // it in the folder.
        if (!box.isEmpty() && !alreadyOpen)
            QVERIFY(notice.message.contains(box + QStringLiteral(".vell")));
        // The technical detail keeps the store's reason.
        QCOMPARE(notice.detail, StartupSequence::describe(failure, QStringLiteral("/home/u/Documents")));
        // The store's reason appears verbatim in the detail.
        QVERIFY(notice.detail.contains(failure.reason));
        // Puts back Arabic, the language the fallback cases return, so the next row or test does
        // not inherit this row's language.
        AppLocalizations::load(QStringLiteral("ar"));
    }

    // The window speaks the stored language when the settings could be read, else the
    // system's; the system's Urdu is not taken for Kurdish.
    void failureNoticeLanguage()
    {
        // A store initialised on the folder but with no box open, so the stored settings cannot be
        // read yet.
        BoxStore store;
        QVERIFY(store.initialise(dir->path()));
        // Derived from the same system languages the sequence sees, so the comparison holds under
        // any machine locale.
        const QString system = AppLocalizations::fromSystemLanguages(QLocale::system().uiLanguages());
        QCOMPARE(StartupSequence::noticeLanguage(store), system);
        QVERIFY(store.openBox(QStringLiteral("settings")));
        // With settings open but no locale key stored, the answer is Arabic, not the system
        // language.
        QCOMPARE(StartupSequence::noticeLanguage(store), QStringLiteral("ar")); // nothing stored yet
        QVERIFY(store.box(QStringLiteral("settings"))->put(QStringLiteral("locale"), QStringLiteral("en")));
        QCOMPARE(StartupSequence::noticeLanguage(store), QStringLiteral("en"));

        // The first listed language the program supports wins: en-US gives en even though ar comes
        // after it.
        QCOMPARE(AppLocalizations::fromSystemLanguages({"en-US", "ar"}), QStringLiteral("en"));
        // fr-FR is skipped and ar-EG gives ar.
        QCOMPARE(AppLocalizations::fromSystemLanguages({"fr-FR", "ar-EG"}), QStringLiteral("ar"));
        // ckb-IQ is the system language that yields the ur code.
        QCOMPARE(AppLocalizations::fromSystemLanguages({"ckb-IQ"}), QStringLiteral("ur"));
        // ur-PK is not taken as the ur code, so the list falls through to en.
        QCOMPARE(AppLocalizations::fromSystemLanguages({"ur-PK", "en"}), QStringLiteral("en"));
        // An unsupported language alone, or an empty list, falls back to ar.
        QCOMPARE(AppLocalizations::fromSystemLanguages({"de"}), QStringLiteral("ar"));
        QCOMPARE(AppLocalizations::fromSystemLanguages({}), QStringLiteral("ar"));
    }

    // A first program holds the library. Two more starts each name a file relative to their
    // working folder, must pass it on and exit 0, and the first program then reports both files by
    // absolute path.
    void secondStartHandsTheFileToTheRunningProgram()
    {
        const QString library = dir->filePath(QStringLiteral("library"));
        QProcess first;
        // Stderr is kept apart so the loop below reads the first program's diagnostics alone.
        first.setProcessChannelMode(QProcess::SeparateChannels);
        first.start(QStringLiteral(QALMOR_BINARY), {QStringLiteral("--documents-dir"), library});
        QVERIFY(first.waitForStarted(10000));
        // Running and listening once a bare second start (just "come to the front") is taken.
        const QString channel = OpenFileChannel::nameFor(library);
        // An empty path works as a probe. It is retried with a 500 ms send limit until the first
        // program's channel, named from the library path, answers, or 60 seconds pass.
        QTRY_VERIFY_WITH_TIMEOUT(OpenFileChannel::sendToRunning(channel, QString(), 500), 60000);

        // A file that is no PDF and a path that does not exist: handed over, the second start
        // ends at once, the running program shows the reader's error and keeps running.
        const QString notPdf = dir->filePath(QStringLiteral("notes.pdf"));
        QFile file(notPdf);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("plain text");
        file.close();
        // One existing file that is not a PDF and one missing path. Both are expected to be handed
        // over, and each second start must end with exit code 0.
        for (const QString &path : {notPdf, dir->filePath(QStringLiteral("missing.pdf"))}) {
            QProcess second;
            second.setWorkingDirectory(dir->path());
            second.start(QStringLiteral(QALMOR_BINARY),
                         {QStringLiteral("--documents-dir"), library, QFileInfo(path).fileName()});
            QVERIFY(second.waitForFinished(30000));
            QCOMPARE(second.exitCode(), 0);
        }
        QString err;
        QElapsedTimer waited;
        waited.start();
        // Reads until the second file's name appears, since it is handed over last, or until 20
        // seconds pass.
        while (!err.contains(QStringLiteral("missing.pdf")) && waited.elapsed() < 20000) {
            first.waitForReadyRead(200);
            err += QString::fromLocal8Bit(first.readAllStandardError());
        }
        QVERIFY2(err.contains(QStringLiteral("opening \"") + notPdf), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("opening \"") + dir->filePath(QStringLiteral("missing.pdf"))), qPrintable(err));
        // Gives the first program time to fail after logging its errors, so Running below means it
        // really survived both files.
        QTest::qWait(500);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(10000);
    }

    // SIGTERM (a logout, a service manager) ends the program as a close does: exit status 0,
    // the library's lock file gone, the copies of online books gone. Copies an earlier run left
    // behind are removed at the start.
    void sigtermClosesCleanly()
    {
        const QString library = dir->filePath(QStringLiteral("library"));
        // The cache home is placed under the temporary folder, so the test never touches the
        // user's own cache.
        const QByteArray cache = dir->filePath(QStringLiteral("cache")).toUtf8();
        // privateFolder is computed in this process with the cache home and application name the
        // child will use, then both are restored for the rest of the test process.
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        const QString oldName = QCoreApplication::applicationName();
        qputenv("XDG_CACHE_HOME", cache);
        QCoreApplication::setApplicationName(QStringLiteral("qalmor"));
        const QString copies = TemporaryCopy::privateFolder(library);
        QCoreApplication::setApplicationName(oldName);
        qputenv("XDG_CACHE_HOME", oldCache);
        // Guards that the computed folder lies under the test's cache, so the files made below are
        // the ones the child sees.
        QVERIFY(copies.startsWith(dir->filePath(QStringLiteral("cache"))));
        // Creates an empty file and reports whether it could be opened for writing.
        const auto makeFile = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::WriteOnly);
        };
        // Left before the program starts, this file must be gone once startup completes.
        QVERIFY(makeFile(copies + QStringLiteral("/1700000000000.pdf")));  // a reserved copy, 0 bytes

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromUtf8(cache));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(QALMOR_BINARY), {QStringLiteral("--documents-dir"), library});
        QVERIFY(program.waitForStarted(10000));
        // Once the channel answers, startup has finished, so the removal of old copies and the
        // presence of the library lock can be checked.
        QTRY_VERIFY_WITH_TIMEOUT(OpenFileChannel::sendToRunning(OpenFileChannel::nameFor(library), QString(), 500), 60000);
        QVERIFY(!QFile::exists(copies + QStringLiteral("/1700000000000.pdf")));
        QVERIFY(QFile::exists(library + QStringLiteral("/mybooks.lock")));

        QVERIFY(makeFile(copies + QStringLiteral("/1800000000000.pdf")));  // a copy open at the signal
        // On Unix, QProcess::terminate sends SIGTERM. A normal exit with code 0 below shows the
        // signal led to an ordinary close.
        program.terminate();
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(!QFile::exists(copies + QStringLiteral("/1800000000000.pdf")));
        // The lock file existed while the program ran; its absence now shows the library was
        // closed.
        QVERIFY(!QFile::exists(library + QStringLiteral("/mybooks.lock")));
    }

    // An unreadable box file must stop startup after settings has opened, be reported by name, and
    // stay byte for byte as it was.
    void damagedBoxStopsStartupAndChangesNothing()
    {
        QFile damaged(dir->filePath(QStringLiteral("mybooks.vell")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(unreadableFrame());
        damaged.close();
        const auto before = snapshot(dir->path());

        {
            // The store and messaging live in this block, so the store is destroyed, closing what
            // it opened, before the folder is compared again.
            BoxStore store;
            RecordingMessaging messaging;
            const auto result = StartupSequence(store, messaging).run(dir->path(), {});
            QVERIFY(!result.ok);
            QCOMPARE(result.failure.box, QStringLiteral("mybooks"));
            QVERIFY(!result.failure.alreadyOpen);
            QVERIFY(!result.failure.reason.isEmpty());
            // settings opens first and succeeds; mybooks is where the sequence stops.
            QCOMPARE(result.openedBoxes, QStringList{"settings"});
            const QString text = StartupSequence::describe(result.failure, dir->path());
            // The description quotes the box name and includes the store's own reason.
            QVERIFY2(text.contains(QStringLiteral("\"mybooks\"")) && text.contains(result.failure.reason), qPrintable(text));
            QVERIFY(messaging.calls.isEmpty());
        }
        // The damaged box is as it was (the settings box it opened first is new and empty).
        auto after = snapshot(dir->path());
        // The damaged file is compared on its own first, so a change to it shows up as a separate
        // failure.
        QCOMPARE(after.value(QStringLiteral("mybooks.vell")), before.value(QStringLiteral("mybooks.vell")));
        // settings.vell is new from the run and is dropped, after which the folder must equal the
        // earlier snapshot exactly.
        after.remove(QStringLiteral("settings.vell"));
        QCOMPARE(after, before);
    }

    // The same unreadable frame goes into the favorites box; the built program must name that box
    // on stderr.
    void programReportsTheDamagedBox()
    {
        QFile damaged(dir->filePath(QStringLiteral("favorites.vell")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(unreadableFrame());
        damaged.close();
        // Stops reading once favorites appears; the helper then kills the program, which is still
        // waiting on its notice.
        const QString err = runUntilStderr({QStringLiteral("--documents-dir"), dir->path()}, QStringLiteral("favorites"));
        QVERIFY2(err.contains(QStringLiteral("qalmor: Cannot open the box \"favorites\"")), qPrintable(err));
    }

    // m_store in this process holds settings on the folder, so the child finds the library already
    // open; cleanup closes it afterwards.
    void secondInstanceSaysTheLibraryIsOpen()
    {
        QVERIFY(m_store.initialise(dir->path()));
        QVERIFY(m_store.openBox(QStringLiteral("settings")));
        const QString err = runUntilStderr({QStringLiteral("--documents-dir"), dir->path()}, QStringLiteral("already open"));
        QVERIFY2(err.contains(QStringLiteral("is already open")), qPrintable(err));
    }

    // On an X server with OpenGL the graphics driver loads on a thread of its own while the
    // library opens; the window must still come up every time, on a fresh folder and again.
    void drawsItsFirstFrameUnderX()
    {
        // Looked up on PATH; the test is skipped where it is missing.
        const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfbRun.isEmpty())
            QSKIP("xvfb-run is not installed");
        // Three runs on the same folder: the first creates the library and the next two open the
        // existing one.
        for (int run = 0; run < 3; ++run) {
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // Removed so the child uses the X server that xvfb-run provides instead of any
            // platform set for the tests.
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            // With this variable set, a passing run ends by itself with code 0 and prints
            // first-frame on stdout, as the checks below require.
            env.insert(QStringLiteral("QALMOR_BENCH_FIRST_FRAME"), QStringLiteral("1"));
            process.setProcessEnvironment(env);
            // -a lets xvfb-run pick a free server number, so parallel runs do not collide.
            process.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral(QALMOR_BINARY),
                                    QStringLiteral("--documents-dir"), dir->path()});
            QVERIFY(process.waitForFinished(60000));
            const QByteArray out = process.readAllStandardOutput();
            // Stderr is read only to explain a failure.
            QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                     qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
            QVERIFY2(out.contains("first-frame"), out.constData());
        }
    }

    void commandLine_data()
    {
        // Each row gives the arguments, the exit code, a fragment expected in stdout or stderr,
        // and whether to run without any display.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("withoutDisplay");
        // Help and version answer even where no window system is reachable.
        QTest::newRow("help") << QStringList{"--help"} << 0 << "--documents-dir" << true;
        // The version row expects the program name followed by the version string the build passes
        // in.
        QTest::newRow("version") << QStringList{"--version"} << 0 << "qalmor " QALMOR_VERSION << true;
        // An unknown flag or a URL with an unsupported scheme ends with code 2 and echoes the
        // offending text.
        QTest::newRow("unknown flag") << QStringList{"--nope"} << 2 << "nope" << false;
        QTest::newRow("bad url") << QStringList{"--api-base-url", "ftp://x"} << 2 << "ftp://x" << false;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(bool, withoutDisplay);
        QProcess process;
        if (withoutDisplay) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // All three are removed, so neither X, Wayland nor a forced platform is available to
            // the child.
            for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QLatin1String(name));
            process.setProcessEnvironment(env);
        }
        process.start(QStringLiteral(QALMOR_BINARY), arguments);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), exitCode);
        // Both streams are searched together, so the test does not depend on which one the program
        // writes to.
        const QString all = QString::fromLocal8Bit(process.readAllStandardOutput() + process.readAllStandardError());
        QVERIFY2(all.contains(output), qPrintable(all));
    }
};

// QCoreApplication is enough here, because any windows belong to child processes and not to this
// one.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
