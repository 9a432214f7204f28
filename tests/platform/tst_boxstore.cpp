// The Qt face of the box store: values as QVariant, the registry of open boxes, signals.
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "store/boxfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Tests the Qt side of the box store against real box files, with a fresh temporary folder and
// store for each test. A test opens boxes through the store, writes through Box, and checks three
// things: what memory returns, the raw file bytes, and what comes back after reopen() has closed
// everything and read the file again. Data-driven slots pair a written value with the value
// expected back, or a refused key or value with a fragment the error text must contain. QSignalSpy
// counts the change signals each write emits.
class BoxStoreTest : public QObject {
    Q_OBJECT

private:
    // Both are created in init() and deleted in cleanup(), so no box, file or signal connection
    // carries over between tests.
    QTemporaryDir *m_dir = nullptr;
    BoxStore *m_store = nullptr;

    // Each box lives in one file named after the lower-cased box name plus ".vell" in the root
    // folder. Tests read it to check the exact bytes, or that a refused write left them unchanged.
    QString boxFile(const QString &name) const { return m_dir->filePath(name + QStringLiteral(".vell")); }
    QByteArray fileBytes(const QString &name) const
    {
        QFile f(boxFile(name));
        // The open result is not checked, so a missing file reads as an empty array.
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // closeAll() also clears the root folder (checked in registryOpensOncePerName), so
    // initialise() must run again before openBox(). The returned box is read from the file, not
    // from memory. Returns nullptr if either step fails.
    Box *reopen(const QString &name)
    {
        m_store->closeAll();
        if (!m_store->initialise(m_dir->path())) return nullptr;
        return m_store->openBox(name);
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_store = new BoxStore;
        QString error;
        // The trailing slash and the missing parent "a" check that initialise() creates the whole
        // path. The store is then moved to the temporary root, which every other test uses.
        QVERIFY2(m_store->initialise(m_dir->filePath(QStringLiteral("a/docs/")), &error), qPrintable(error));
        QVERIFY(QFileInfo(m_dir->filePath(QStringLiteral("a/docs"))).isDir());  // created with its parent
        m_store->closeAll();
        QVERIFY(m_store->initialise(m_dir->path(), &error));
    }
    void cleanup()
    {
        delete m_store;
        delete m_dir;
    }

    // Most rows read back what was written. The exceptions are the point of those rows: an int
    // comes back as qint64, and 9007199254740993 (2^53+1) comes back as 9007199254740992. A
    // QVariantMap {b, a} comes back as a BoxMap ordered a then b, because QVariantMap iterates in
    // key order. A UTC date keeps its milliseconds.
    void valuesRoundTripThroughTheFile_data()
    {
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("read");
        const BoxMap record{{QStringLiteral("title"), QStringLiteral("كتاب")},
                            {QStringLiteral("count"), 3},
                            {QStringLiteral("favorite"), true}};
        QTest::newRow("text") << QVariant(QStringLiteral("dark")) << QVariant(QStringLiteral("dark"));
        QTest::newRow("empty text") << QVariant(QString()) << QVariant(QString());
        QTest::newRow("bool") << QVariant(true) << QVariant(true);
        QTest::newRow("int becomes qint64") << QVariant(42) << QVariant::fromValue<qint64>(42);
        QTest::newRow("2^53+1 reads as 2^53") << QVariant::fromValue<qint64>((1LL << 53) + 1)
                                              << QVariant::fromValue<qint64>(1LL << 53);
        QTest::newRow("double") << QVariant(2.5) << QVariant(2.5);
        QTest::newRow("null") << QVariant() << QVariant();
        QTest::newRow("text list") << QVariant(QStringList{QStringLiteral("a"), QString()})
                                   << QVariant(QStringList{QStringLiteral("a"), QString()});
        QTest::newRow("mixed list") << QVariant(QVariantList{1, QStringLiteral("x"), QVariant()})
                                    << QVariant(QVariantList{QVariant::fromValue<qint64>(1), QStringLiteral("x"), QVariant()});
        QTest::newRow("map keeps file order") << QVariant::fromValue(record) << QVariant::fromValue(record);
        QVariantMap plain{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QStringLiteral("x")}};
        QTest::newRow("QVariantMap in key order")
            << QVariant(plain)
            << QVariant::fromValue(BoxMap{{QStringLiteral("a"), QStringLiteral("x")},
                                          {QStringLiteral("b"), QVariant::fromValue<qint64>(1)}});
        const QDateTime utc = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
        QTest::newRow("UTC date and time") << QVariant(utc) << QVariant(utc);
    }
    void valuesRoundTripThroughTheFile()
    {
        QFETCH(QVariant, written);
        QFETCH(QVariant, read);
        Box *box = m_store->openBox(QStringLiteral("values"));
        QVERIFY(box);
        QString error;
        QVERIFY2(box->put(QStringLiteral("k"), written, &error), qPrintable(error));
        // First check: the value held in memory straight after put.
        QCOMPARE(box->get(QStringLiteral("k")), read);
        box = reopen(QStringLiteral("values"));
        QVERIFY(box);
        const QVariant back = box->get(QStringLiteral("k"));
        // Types are compared separately, so an int read back where qint64 is expected fails even
        // if the values would compare equal.
        QCOMPARE(back.metaType(), read.metaType());
        QCOMPARE(back, read);
        // entries() is an ordered list, so this also checks that a map keeps its key order through
        // the file.
        if (BoxMap::isMap(read)) QCOMPARE(BoxMap::fromVariant(back).entries(), BoxMap::fromVariant(read).entries());
    }

    void theFileHoldsTheFormatBytes()
    {
        Box *box = m_store->openBox(QStringLiteral("a"));
        QVERIFY(box->put(QStringLiteral("a"), true));
        QVERIFY(box->remove(QStringLiteral("a")));
        QVERIFY(box->put(7, QStringLiteral("ab")));
        // The expected bytes are the whole file after a put, a remove and a put with the integer
        // key 7, so any change to the on-disk encoding or to how writes are appended fails here.
        QCOMPARE(fileBytes(QStringLiteral("a")).toHex(' ').toUpper(),
                 QByteArray("0D 00 00 00 01 01 61 03 01 6E 7F A5 87 0B 00 00 00 01 01 61 3C 81 07 BD "
                            "14 00 00 00 00 07 00 00 00 04 02 00 00 00 61 62 45 F3 4B 91"));
    }

    void registryOpensOncePerName()
    {
        QString error;
        // Box names are case-insensitive: a mixed-case name is stored lower-cased, and openBox()
        // and box() with any casing return the same pointer.
        Box *box = m_store->openBox(QStringLiteral("MyBooks"), &error);
        QVERIFY2(box, qPrintable(error));
        QCOMPARE(box->name(), QStringLiteral("mybooks"));
        QCOMPARE(m_store->openBox(QStringLiteral("mybooks")), box);
        QCOMPARE(m_store->box(QStringLiteral("MYBOOKS")), box);
        QVERIFY(m_store->isBoxOpen(QStringLiteral("mybooks")));
        QVERIFY(!m_store->isBoxOpen(QStringLiteral("bookmarks")));
        // box() only looks up open boxes and never opens one.
        QCOMPARE(m_store->box(QStringLiteral("bookmarks")), nullptr);
        QVERIFY(QFile::exists(boxFile(QStringLiteral("mybooks"))));

        m_store->closeAll();
        QVERIFY(!m_store->isBoxOpen(QStringLiteral("mybooks")));
        QVERIFY(m_store->rootFolder().isEmpty());
        // With no root folder set, openBox() fails and fills the error.
        QCOMPARE(m_store->openBox(QStringLiteral("mybooks"), &error), nullptr);
        QVERIFY(!error.isEmpty());
    }

    void aHeldBoxIsRefusedWithAClearError()
    {
        std::string message;
        // Opening the file directly through the lower-level BoxFile holds the box, as a second
        // running copy of the program would.
        auto holder = vell::BoxFile::open(m_dir->path().toStdString(), "settings", &message);
        QVERIFY(holder);
        QString error;
        QCOMPARE(m_store->openBox(QStringLiteral("settings"), &error), nullptr);
        QVERIFY2(error.contains(QStringLiteral("\"settings\"")) && error.contains(QStringLiteral("another instance")),
                 qPrintable(error));
        QVERIFY(!m_store->isBoxOpen(QStringLiteral("settings")));
        // Releasing the holder frees the box, and the store can then open it.
        holder.reset();
        QVERIFY(m_store->openBox(QStringLiteral("settings"), &error));
    }

    void keysComeInStoreOrder()
    {
        Box *box = m_store->openBox(QStringLiteral("mybooks"));
        // Expected order: integer keys first, then text keys by UTF-16 code units. So "10" comes
        // before "9", and the emoji (first unit 0xD83D) comes before U+FFFD, which UTF-8 byte
        // order would reverse.
        for (const QString &k : {QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("\uFFFD"),
                                 QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("a")})
            QVERIFY(box->put(k, true));
        QVERIFY(box->put(3, true));
        const QVariantList expected{QVariant::fromValue<qint64>(3), QStringLiteral("10"), QStringLiteral("9"),
                                    QStringLiteral("a"), QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("\uFFFD")};
        QCOMPARE(box->keys(), expected);
        QCOMPARE(box->count(), 6);
        QVERIFY(box->containsKey(3));
        QVERIFY(box->containsKey(QStringLiteral("10")));
        // The integer key 3 and the text "3" are different keys.
        QVERIFY(!box->containsKey(QStringLiteral("3")));
        QCOMPARE(box->get(QStringLiteral("absent"), QStringLiteral("fallback")), QVariant(QStringLiteral("fallback")));
    }

    void signalsFireForChangesOnly()
    {
        Box *box = m_store->openBox(QStringLiteral("settings"));
        QSignalSpy changed(box, &Box::changed);
        QSignalSpy keyChanged(box, &Box::keyChanged);
        QVariant seenInSlot;
        // The slot reads the box while changed is being emitted, which shows the new value is
        // already in memory at that point.
        connect(box, &Box::changed, this, [&] { seenInSlot = box->get(QStringLiteral("theme_mode")); });

        QVERIFY(box->put(QStringLiteral("theme_mode"), QStringLiteral("dark")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(seenInSlot, QVariant(QStringLiteral("dark")));  // memory already changed when it fires
        QCOMPARE(keyChanged.count(), 1);
        QCOMPARE(keyChanged.at(0).at(0), QVariant(QStringLiteral("theme_mode")));

        // One putAll of two keys emits changed once and keyChanged once per key, so the counts go
        // 1→2 and 1→3.
        QVERIFY(box->putAll({{QStringLiteral("locale"), QStringLiteral("en")}, {QStringLiteral("pdfForceDark"), true}}));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(keyChanged.count(), 3);

        // Removing an absent key: success, nothing written, no signal.
        const QByteArray before = fileBytes(QStringLiteral("settings"));
        QString error;
        QVERIFY(box->remove(QStringLiteral("absent"), &error));
        QCOMPARE(fileBytes(QStringLiteral("settings")), before);
        QCOMPARE(changed.count(), 2);

        QVERIFY(box->remove(QStringLiteral("locale")));
        QCOMPARE(changed.count(), 3);
        QCOMPARE(keyChanged.last().at(0), QVariant(QStringLiteral("locale")));
        QVERIFY(!box->containsKey(QStringLiteral("locale")));
    }

    void refusedWritesReportAndChangeNothing_data()
    {
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("messagePart");
        // 128 copies of U+0628, two UTF-8 bytes each, make a 256-byte key, which is refused.
        // Integer keys must lie in 0..4294967295, so -1 and 2^32 both fail. A double key and a
        // QSize value have no encoding, and the second error names the type.
        QTest::newRow("key of 256 UTF-8 bytes") << QVariant(QString(128, QChar(0x0628))) << QVariant(true)
                                                << QStringLiteral("256 bytes");
        QTest::newRow("negative integer key") << QVariant(-1) << QVariant(true) << QStringLiteral("4294967295");
        QTest::newRow("integer key too large") << QVariant::fromValue<qint64>(1LL << 32) << QVariant(true)
                                               << QStringLiteral("4294967295");
        QTest::newRow("double key") << QVariant(1.5) << QVariant(true) << QStringLiteral("text or an integer");
        QTest::newRow("unsupported value") << QVariant(QStringLiteral("k")) << QVariant(QSize(1, 2))
                                           << QStringLiteral("QSize");
    }
    void refusedWritesReportAndChangeNothing()
    {
        QFETCH(QVariant, key);
        QFETCH(QVariant, value);
        QFETCH(QString, messagePart);
        Box *box = m_store->openBox(QStringLiteral("settings"));
        // One record written beforehand lets the test show that a refused write leaves the
        // existing file and count intact.
        QVERIFY(box->put(QStringLiteral("keep"), 1));
        const QByteArray before = fileBytes(QStringLiteral("settings"));
        QSignalSpy changed(box, &Box::changed);
        QString error;
        QVERIFY(!box->put(key, value, &error));
        QVERIFY2(error.contains(messagePart), qPrintable(error));
        // A refused write touches neither the file, nor memory, nor the signals.
        QCOMPARE(fileBytes(QStringLiteral("settings")), before);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(box->count(), 1);
    }

    void boxMapKeepsOrderAndConverts()
    {
        BoxMap map{{QStringLiteral("title"), QStringLiteral("t")}, {QStringLiteral("count"), 1}};
        // insert() on an existing key replaces its value at its current position. A new key is
        // added at the end, so the order becomes title, count, favorite.
        map.insert(QStringLiteral("title"), QStringLiteral("u"));  // in place
        map.insert(QStringLiteral("favorite"), true);             // appended
        QCOMPARE(map.size(), 3);
        QCOMPARE(map.entries().at(0).first, QVariant(QStringLiteral("title")));
        QCOMPARE(map.value(QStringLiteral("title")), QVariant(QStringLiteral("u")));
        QCOMPARE(map.entries().at(2).first, QVariant(QStringLiteral("favorite")));
        QVERIFY(map.remove(QStringLiteral("count")));
        // remove() reports whether the key was there, so a second remove of the same key returns
        // false.
        QVERIFY(!map.remove(QStringLiteral("count")));
        QVERIFY(!map.contains(QStringLiteral("count")));
        QCOMPARE(map.value(QStringLiteral("count"), 7), QVariant(7));

        BoxMap outer{{QStringLiteral("inner"), QVariant::fromValue(map)},
                     {QStringLiteral("list"), QVariantList{QVariant::fromValue(map)}}};
        // toVariantMap() also converts BoxMaps nested directly or inside lists into QVariantMap,
        // so the caller never sees a BoxMap.
        const QVariantMap qml = outer.toVariantMap();
        QCOMPARE(qml.value(QStringLiteral("inner")).typeId(), QMetaType::QVariantMap);
        QCOMPARE(qml.value(QStringLiteral("inner")).toMap().value(QStringLiteral("title")), QVariant(QStringLiteral("u")));
        QCOMPARE(qml.value(QStringLiteral("list")).toList().at(0).typeId(), QMetaType::QVariantMap);

        QVERIFY(BoxMap::isMap(QVariant::fromValue(map)));
        // isMap() accepts both BoxMap and QVariantMap. fromVariant() of anything else gives an
        // empty map rather than failing.
        QVERIFY(BoxMap::isMap(QVariantMap{}));
        QVERIFY(!BoxMap::isMap(QStringLiteral("x")));
        QCOMPARE(BoxMap::fromVariant(QStringLiteral("x")).size(), 0);
        QCOMPARE(BoxMap::fromVariant(QVariant::fromValue(map)), map);
        QVERIFY(!(map == outer));
        QVERIFY(QVariant::fromValue(map) == QVariant::fromValue(BoxMap::fromVariant(QVariant::fromValue(map))));
    }
};

QTEST_GUILESS_MAIN(BoxStoreTest)
#include "tst_boxstore.moc"
