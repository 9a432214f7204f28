/*
 * Tests the theme and language holders and the Theme sizing rules against a settings box that init
 * rebuilds in a fresh temporary folder before every test. ThemeProviderVell and LocaleProvider
 * take their values from the "theme_mode" and "locale" keys of that box. Some tests write the box
 * before building a holder and others build it first, which separates the locale, read once at
 * construction, from the theme mode, which keeps following later writes. A stored value outside
 * the known set falls back, theme to "system" and locale to "ar", and the stored value is left as
 * it was. ThemeProviderVell's second argument is a callback giving the system's darkness, which
 * each test fixes or varies.
 */
#include "texts/applocalizations.h"
#include "platform/box.h"
#include "platform/boxstore.h"
#include "ui/localeprovider.h"
#include "ui/theme.h"
#include "ui/themeprovidervell.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The theme and language holders against a real `settings` box in a temporary folder.
class TestPreferences : public QObject {
    Q_OBJECT
    BoxStore m_store;  // the library of this test, in a temporary folder

    // Replaced in every init; closeAll runs first, so the box files are closed before the old
    // folder is destroyed and removed.
    std::unique_ptr<QTemporaryDir> dir;
    // Taken from m_store.openBox in init and used only until closeAll in cleanup.
    Box *settings = nullptr;

private slots:
    void init()
    {
        m_store.closeAll();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_store.initialise(dir->path()));
        settings = m_store.openBox(QStringLiteral("settings"));
        QVERIFY(settings);
    }
    void cleanup() { m_store.closeAll(); }

    // AppLocalizations::currentLanguage is global, so building a LocaleProvider sets the language
    // for the whole process, not only for this object.
    void emptyBoxGivesSystemAndArabic()
    {
        ThemeProviderVell theme(settings, [] { return false; });
        LocaleProvider locale(settings);
        QCOMPARE(theme.mode(), QStringLiteral("system"));
        QCOMPARE(locale.locale(), QStringLiteral("ar"));
        QVERIFY(locale.isRightToLeft());
        QCOMPARE(AppLocalizations::currentLanguage(), QStringLiteral("ar"));
    }

    void storedThemeMode_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("mode");
        QTest::newRow("dark") << QVariant("dark") << "dark";
        QTest::newRow("light") << QVariant("light") << "light";
        QTest::newRow("system") << QVariant("system") << "system";
        // Matching is exact and case-sensitive, and the value must be text: "sepia", "DARK" and
        // the integer 1 all give "system".
        QTest::newRow("unknown text") << QVariant("sepia") << "system";
        QTest::newRow("upper case") << QVariant("DARK") << "system";
        QTest::newRow("not text") << QVariant(qint64(1)) << "system";
    }

    void storedThemeMode()
    {
        QFETCH(QVariant, stored);
        QVERIFY(settings->put(QStringLiteral("theme_mode"), stored));
        ThemeProviderVell theme(settings, [] { return false; });
        QTEST(theme.mode(), "mode");
        // A value that falls back is not rewritten.
        QCOMPARE(settings->get(QStringLiteral("theme_mode")), stored);
    }

    void storedLocale_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("locale");
        QTest::newRow("en") << QVariant("en") << "en";
        // Only a bare supported code is accepted on reading: "en_US" and the boolean true fall
        // back to "ar", and so does the unsupported "fr".
        QTest::newRow("ur is Kurdish") << QVariant("ur") << "ur";
        QTest::newRow("ar") << QVariant("ar") << "ar";
        QTest::newRow("fr falls back") << QVariant("fr") << "ar";
        QTest::newRow("region is not a code") << QVariant("en_US") << "ar";
        QTest::newRow("not text") << QVariant(true) << "ar";
    }

    void storedLocale()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, locale);
        QVERIFY(settings->put(QStringLiteral("locale"), stored));
        LocaleProvider provider(settings);
        QCOMPARE(provider.locale(), locale);
        // The fallback also reaches the global language, not just the provider's own locale.
        QCOMPARE(AppLocalizations::currentLanguage(), locale);
        QCOMPARE(settings->get(QStringLiteral("locale")), stored);
    }

    void storedKurdishGivesKurdishTextsRightToLeft()
    {
        QVERIFY(settings->put(QStringLiteral("locale"), QStringLiteral("ur")));
        LocaleProvider provider(settings);
        QVERIFY(provider.isRightToLeft());
        // The expected string is the Kurdish text for the myLibrary key, so the code "ur" selects
        // the Kurdish table.
        QCOMPARE(AppLocalizations::text(QStringLiteral("myLibrary")), u"کتێبخانەی من"_qs);
    }

    void setModeWritesThenApplies()
    {
        ThemeProviderVell theme(settings, [] { return false; });
        QSignalSpy dark(&theme, &ThemeProviderVell::darkChanged);
        // darkChanged fires exactly once: the system callback reports light, so moving from
        // "system" to "dark" does change isDark.
        QVERIFY(theme.setMode(QStringLiteral("dark")));
        QCOMPARE(settings->get(QStringLiteral("theme_mode")).toString(), QStringLiteral("dark"));
        QCOMPARE(theme.mode(), QStringLiteral("dark"));
        QVERIFY(theme.isDark());
        QCOMPARE(dark.size(), 1);
        // An unknown mode writes nothing.
        QVERIFY(!theme.setMode(QStringLiteral("blue")));
        QCOMPARE(settings->get(QStringLiteral("theme_mode")).toString(), QStringLiteral("dark"));
    }

    void externalWriteSwitchesTheTheme()
    {
        ThemeProviderVell theme(settings, [] { return false; });
        QSignalSpy mode(&theme, &ThemeProviderVell::modeChanged);
        // Writes made straight to the box are followed, and removing the key returns the mode to
        // "system"; the three changes give three modeChanged signals.
        QVERIFY(settings->put(QStringLiteral("theme_mode"), QStringLiteral("light")));
        QCOMPARE(theme.mode(), QStringLiteral("light"));
        QVERIFY(settings->put(QStringLiteral("theme_mode"), QStringLiteral("dark")));
        QCOMPARE(theme.mode(), QStringLiteral("dark"));
        QVERIFY(settings->remove(QStringLiteral("theme_mode")));
        QCOMPARE(theme.mode(), QStringLiteral("system"));
        QCOMPARE(mode.size(), 3);
        // Other keys do not disturb it.
        QVERIFY(settings->put(QStringLiteral("locale"), QStringLiteral("en")));
        QCOMPARE(mode.size(), 3);
    }

    void systemModeFollowsTheSystemBrightness()
    {
        // The callback captures systemDark by reference, but a change is only noticed when
        // refreshSystemBrightness asks again.
        bool systemDark = true;
        ThemeProviderVell theme(settings, [&] { return systemDark; });
        QVERIFY(theme.isDark());
        QSignalSpy dark(&theme, &ThemeProviderVell::darkChanged);
        systemDark = false;
        theme.refreshSystemBrightness();
        QVERIFY(!theme.isDark());
        QCOMPARE(dark.size(), 1);
        // An explicit "dark" overrides the system value; going back to "system" takes the
        // callback's current answer, false.
        QVERIFY(theme.setMode(QStringLiteral("dark")));
        QVERIFY(theme.isDark());
        QVERIFY(theme.setMode(QStringLiteral("system")));
        QVERIFY(!theme.isDark());
    }

    void setLocaleAppliesThenWrites()
    {
        LocaleProvider provider(settings);
        QSignalSpy changed(&provider, &LocaleProvider::localeChanged);
        // The switch to English clears right-to-left and changes AppLocalizations text at once.
        QVERIFY(provider.setLocale(QStringLiteral("en")));
        QCOMPARE(provider.locale(), QStringLiteral("en"));
        QVERIFY(!provider.isRightToLeft());
        QCOMPARE(AppLocalizations::text(QStringLiteral("settings")), QStringLiteral("Settings"));
        QCOMPARE(settings->get(QStringLiteral("locale")).toString(), QStringLiteral("en"));
        QCOMPARE(changed.size(), 1);
        // A full locale is stored by its language code only.
        QVERIFY(provider.setLocale(QStringLiteral("ur_IQ")));
        QCOMPARE(settings->get(QStringLiteral("locale")).toString(), QStringLiteral("ur"));
        // An unsupported language changes nothing.
        QVERIFY(!provider.setLocale(QStringLiteral("fr")));
        QCOMPARE(provider.locale(), QStringLiteral("ur"));
        QCOMPARE(settings->get(QStringLiteral("locale")).toString(), QStringLiteral("ur"));
    }

    void localeIsReadOnce()
    {
        LocaleProvider provider(settings);
        // Written after construction, so the provider keeps the "ar" it read when it was built.
        QVERIFY(settings->put(QStringLiteral("locale"), QStringLiteral("en")));
        QCOMPARE(provider.locale(), QStringLiteral("ar"));
    }

    void responsiveFontSizes_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("expected");
        // The cases mark the boundaries: up to 599 gives the first size, 600 to 1199 the second,
        // and 1200 or more the third; a NaN width gives the third.
        QTest::newRow("599 narrow") << 599.0 << 1.0;
        QTest::newRow("600 medium") << 600.0 << 2.0;
        QTest::newRow("800 medium") << 800.0 << 2.0;
        QTest::newRow("1199 medium") << 1199.0 << 2.0;
        QTest::newRow("1200 wide") << 1200.0 << 3.0;
        QTest::newRow("not a number") << qreal(qQNaN()) << 3.0;
    }

    void responsiveFontSizes()
    {
        QFETCH(qreal, width);
        QTEST(Theme::getResponsiveFontSize(width, 1, 2, 3), "expected");
    }

    void textStylesFollowTheWindowWidth()
    {
        Theme theme(nullptr);
        // At width 800 (medium) the four styles are 14, 16, 13 and 12; at 1200 (wide) the title
        // and body medium sizes grow.
        theme.setWindowWidth(800);
        QCOMPARE((QList<qreal>{theme.titleSize(), theme.bodyLargeSize(), theme.bodyMediumSize(), theme.bodySmallSize()}),
                 (QList<qreal>{14, 16, 13, 12}));
        theme.setWindowWidth(1200);
        QCOMPARE((QList<qreal>{theme.titleSize(), theme.bodyLargeSize(), theme.bodyMediumSize(), theme.bodySmallSize()}),
                 (QList<qreal>{18, 16, 16, 13}));
        // Only the background is checked, once for each setting of setDark.
        theme.setDark(true);
        QCOMPARE(theme.background(), QColor(0x0E, 0x0F, 0x13));
        theme.setDark(false);
        QCOMPARE(theme.background(), QColor(0xF6, 0xF7, 0xFB));
    }
};

// No window is created, so a core application is enough.
QTEST_GUILESS_MAIN(TestPreferences)
#include "tst_preferences.moc"
