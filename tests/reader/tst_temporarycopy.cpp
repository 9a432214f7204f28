// Temporary copies of online books: private to their owner, in a folder of the program's own,
// and what an interrupted run left there removed at the next start.
#include "reader/temporarycopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

constexpr auto groupOrOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
    | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

void writeFile(const QString &path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write("%PDF-1.4");
}

} // namespace

class TestTemporaryCopy : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
        ::umask(022); // the usual mask, under which a plain new file is readable by everyone
    }

    void folderIsPrivateAndPerLibrary()
    {
        // A folder made earlier with an open mode is closed up again.
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(cache.startsWith(dir.filePath("cache")));
        QVERIFY(QDir().mkpath(cache + "/online-copies"));
        QVERIFY(QFile::setPermissions(cache + "/online-copies", QFileDevice::Permissions(0x7755)));

        QString error;
        const QString a = TemporaryCopy::privateFolder(dir.filePath("library-a"), &error);
        const QString b = TemporaryCopy::privateFolder(dir.filePath("library-b"), &error);
        QVERIFY2(!a.isEmpty() && !b.isEmpty(), qPrintable(error));
        QVERIFY(a.startsWith(cache + "/online-copies/"));
        QVERIFY(a != b);
        QCOMPARE(TemporaryCopy::privateFolder(dir.filePath("library-a") + "/"), a);
        for (const QString &folder : {a, QFileInfo(a).absolutePath()}) {
            QVERIFY(QFileInfo(folder).isDir());
            QCOMPARE(QFileInfo(folder).permissions() & groupOrOthers, QFileDevice::Permissions());
        }

        // A link planted where the folder goes is not followed: the copies go to the runtime folder.
        const QString planted = cache + "/online-copies/" + QFileInfo(a).fileName();
        QVERIFY(QDir(a).removeRecursively());
        QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), planted));
        QVERIFY(QDir().mkpath(dir.filePath("run")));
        QVERIFY(QFile::setPermissions(dir.filePath("run"), QFileDevice::Permissions(0x7700)));
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", dir.filePath("run").toUtf8());
        const QString fallback = TemporaryCopy::privateFolder(dir.filePath("library-a"), &error);
        qputenv("XDG_RUNTIME_DIR", runtime);
        QVERIFY2(fallback.startsWith(dir.filePath("run") + "/online-copies/"), qPrintable(fallback + error));
        QCOMPARE(QDir(dir.filePath("elsewhere")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        QVERIFY(QFile::remove(planted));
    }

    void copiesAreReadableByTheirOwnerOnly()
    {
        const QString folder = TemporaryCopy::privateFolder(dir.filePath("library-c"));
        QVERIFY(!folder.isEmpty());
        auto copy = TemporaryCopy::reserve(folder, 1700000000000);
        QVERIFY(copy);
        QCOMPARE(QFileInfo(copy->path()).permissions() & groupOrOthers, QFileDevice::Permissions());
    }

    void leftoversGoAndNothingElse()
    {
        const QString folder = TemporaryCopy::privateFolder(dir.filePath("library-d"));
        QVERIFY(!folder.isEmpty());
        // Copies and a partial file a killed run left behind.
        writeFile(folder + "/1700000000000.pdf");
        writeFile(folder + "/1700000000000-2.pdf");
        writeFile(folder + "/.qalmor-download-ab12CD.part");
        // What is not a plain file of the folder stays: a subfolder and its file, the target of
        // a link, a file of another library's folder.
        QVERIFY(QDir().mkpath(folder + "/sub"));
        writeFile(folder + "/sub/keep.pdf");
        writeFile(dir.filePath("outside.pdf"));
        QVERIFY(QFile::link(dir.filePath("outside.pdf"), folder + "/link.pdf"));
        const QString other = TemporaryCopy::privateFolder(dir.filePath("library-e"));
        writeFile(other + "/1700000000001.pdf");

        QCOMPARE(TemporaryCopy::removeLeftovers(folder), 4);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{"sub"});
        QVERIFY(QFile::exists(folder + "/sub/keep.pdf"));
        QVERIFY(QFile::exists(dir.filePath("outside.pdf")));
        QVERIFY(QFile::exists(other + "/1700000000001.pdf"));
        QCOMPARE(TemporaryCopy::removeLeftovers(folder), 0);
        QCOMPARE(TemporaryCopy::removeLeftovers(QString()), 0);
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qalmor"));
    TestTemporaryCopy test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_temporarycopy.moc"
