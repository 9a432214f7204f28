// Every control a screen reader meets has a name, in the interface's language: the accessible
// tree of each screen (the four tabs, a book open in the reader, its actions sheet and its
// go-to-page dialog) in Arabic, English and Kurdish Sorani, read in-process through QAccessible
// (the tree an AT-SPI bridge hands on).
#include "library/downloadmanager.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "screenharness.h"
#include "ui/localeprovider.h"
#include "ui/router.h"
#include "ui/themeprovidervell.h"
#include "ui/wafeqfont.h"

#include <QAccessible>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

// Pulls in the statically linked QalmorPlugin so the application root can load its QML module.
Q_IMPORT_QML_PLUGIN(QalmorPlugin)

namespace {

// Roles a user acts on or reads as a control.
bool isControl(QAccessible::Role role)
{
    // Only these roles are checked for a name; text, panes, lists and other containers are walked
    // through but never reported.
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::Slider:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::Grip:
        return true;
    default:
        return false;
    }
}

// Failure messages name the control by object name, class name and numeric role; "?" stands in
// when no QObject backs the interface.
QString describe(QAccessibleInterface *iface)
{
    QObject *object = iface->object();
    return QStringLiteral("%1 (role %2)")
        .arg(object ? object->objectName() + QLatin1Char(' ') + QString::fromLatin1(object->metaObject()->className())
                    : QStringLiteral("?"))
        .arg(int(iface->role()));
}

// The shown controls under `iface`: (description, name).
void collect(QAccessibleInterface *iface, QList<QPair<QString, QString>> *out, int depth = 0)
{
    // Stops at a null interface, past depth 60, or at an invisible node. An invisible node's whole
    // subtree is skipped, so hidden pages and closed popups do not count.
    if (!iface || depth > 60 || iface->state().invisible)
        return;
    if (isControl(iface->role())) {
        QString name = iface->text(QAccessible::Name).trimmed();
        // An editable field is also named by its placeholder, which a screen reader speaks.
        if (name.isEmpty() && iface->role() == QAccessible::EditableText)
            name = iface->text(QAccessible::Description).trimmed();
        // Controls are recorded even with an empty name; problems() decides what counts as wrong.
        out->append({describe(iface), name});
    }
    // The walk goes into every node's children, controls included, so buttons nested inside other
    // controls are reached too.
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), out, depth + 1);
}

} // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the two-page PDF written in initTestCase and opened in the reader.
    QString pdf;

    // The controls of what the window shows now, with what is wrong with them.
    static QStringList problems(QQuickWindow *window, const QString &language, const QString &screen)
    {
        QList<QPair<QString, QString>> controls;
        collect(QAccessible::queryAccessibleInterface(window), &controls);
        QStringList found;
        // Matches a name made only of Latin letters, spaces, commas, dots and ellipses, starting
        // with a letter. "Settings" is flagged outside English, while "Page 3" is not, because of
        // its digit.
        static const QRegularExpression latinWords(QStringLiteral("^[A-Za-z][A-Za-z ,.…]+$"));
        for (const auto &[what, name] : controls) {
            if (name.isEmpty())
                found << screen + QStringLiteral(": unnamed ") + what;
            else if (language != QLatin1String("en") && latinWords.match(name).hasMatch() && name != QLatin1String("Idle book"))
                found << screen + QStringLiteral(": English name \"") + name + QStringLiteral("\" on ") + what;
        }
        // Fewer than four controls is reported as well, so a tree that could not be read does not
        // pass as having no problems.
        if (controls.size() < 4)
            found << screen + QStringLiteral(": hardly any controls found (") + QString::number(controls.size()) + u')';
        return found;
    }

private slots:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        WafeqFont::registerAlias();
        // Accessibility is switched on before any window exists, so the tree can be queried.
        QAccessible::setActive(true);
        QVERIFY(dir.isValid());
        QString error;
        QVERIFY2(BoxStore::instance().initialise(dir.filePath("boxes"), &error), qPrintable(error));
        for (const char *name : {"settings", "mybooks", "favorites", "mycategory", "mycategory2"})
            QVERIFY2(BoxStore::instance().openBox(name, &error), qPrintable(error));
        DownloadManager::instance()->setDocumentsFolder(dir.filePath("documents"));
        // Two pages, each with one word; the painter finishes the file when it goes out of scope
        // at the end of this function.
        pdf = dir.filePath("idle.pdf");
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), QStringLiteral("one"));
        writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("two"));
    }

    void everyControlIsNamed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("ar") << "ar";
        QTest::newRow("en") << "en";
        QTest::newRow("ur") << "ur";
    }

    void everyControlIsNamed()
    {
        QFETCH(QString, language);
        // The language is stored in the settings box. The providers and router are then reset, so
        // this row's engine does not start from the previous row's state.
        QVERIFY(BoxStore::instance().box("settings")->put(QStringLiteral("locale"), language));
        ThemeProviderVell::resetInstance();
        LocaleProvider::resetInstance();
        Router::instance()->resetToHome();
        QQmlApplicationEngine engine;
        QQuickWindow *window = ScreenHarness::loadApplicationRoot(engine);
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QQuickItem *gate = ScreenHarness::findVisible(window->contentItem(), "splashGate");
        // The splash covers the screens for up to ten seconds; checking before it hides would read
        // the splash, not the tabs.
        QTRY_VERIFY_WITH_TIMEOUT(!gate->property("showSplash").toBool(), 10000);

        QStringList found;
        const QStringList tabs{"My Library", "Books", "Search", "Settings"};
        // Control+1 to Control+4 select the tabs in order; the English tab names only label the
        // report lines.
        for (int tab = 0; tab < 4; ++tab) {
            QTest::keyClick(window, Qt::Key(Qt::Key_1 + tab), Qt::ControlModifier);
            QTest::qWait(300);
            found << problems(window, language, tabs.at(tab));
        }

        Router::instance()->push("/pdf_local", {{"path", pdf}, {"url", QString()}, {"title", "Idle book"}});
        QTRY_VERIFY(ScreenHarness::findVisible(window->contentItem(), "pageImage_0"));
        QTest::qWait(300);
        found << problems(window, language, QStringLiteral("reader"));

        QQuickItem *more = ScreenHarness::findVisible(window->contentItem(), "readerMoreButton");
        QVERIFY(more);
        // The actions sheet is opened by a click at the more button's centre. It is closed with
        // Escape, and confirmed gone, before the go-to-page dialog, so its entries are not counted
        // twice.
        QTest::mouseClick(window, Qt::LeftButton, {}, ScreenHarness::centreOf(more));
        QTRY_VERIFY(ScreenHarness::findVisible(window->contentItem(), "sheetEntry_savePage"));
        QTest::qWait(300);
        found << problems(window, language, QStringLiteral("actions sheet"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!ScreenHarness::findVisible(window->contentItem(), "sheetEntry_savePage"));

        QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
        QTRY_VERIFY(ScreenHarness::findVisible(window->contentItem(), "goToPageField"));
        QTest::qWait(300);
        found << problems(window, language, QStringLiteral("go to page"));
        QTest::keyClick(window, Qt::Key_Escape);
        // Leaves the router at home after the dialog is dismissed.
        Router::instance()->resetToHome();

        // Every problem from every screen is gathered first and then reported together, one per
        // line, so one failing screen does not hide the others.
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("\n") + found.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(AccessibleNamesTest)
#include "tst_accessiblenames.moc"
