// Personal-library benchmark. For libraries of 1k, 10k and 100k book records written to real box
// files (and reopened from disk), it times:
//   open      building My Library's two lists (all books, local categories) from the open boxes;
//   keystroke one filter-and-sort pass of the books list per keystroke, typing a word with a
//             sort chosen ("Alphabetically", then "Newest"), median over the keystrokes;
//   frame     the program's first frame with 10k books against an empty library (separate
//             processes, alternately; the program prints "first-frame" when
//             QALMOR_BENCH_FIRST_FRAME is set).
// Usage: bench_library [runs]   (run under xvfb-run -a, or with QT_QPA_PLATFORM=offscreen;
//        runs = 0 leaves out the first-frame runs)
#include "library/libraryrecords.h"
#include "library/localcategoriesmodel.h"
#include "library/mybooksmodel.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "texts/applocalizations.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// CPU time of this thread in milliseconds: on a shared, busy machine the wall clock also
// counts the time other processes had the cores.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds times 1000 plus nanoseconds divided by a million: 2 s and 500,000 ns give 2000.5 ms.
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Takes the vector by value, so sorting leaves the caller's list alone. With an even count it
// picks the upper middle: for 4 values, index 2, the third smallest. An empty list gives -1.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

// Sixteen words. Every pick below takes next() % 16, which keeps the index inside the array;
// changing the number of words means changing those moduli too.
const char *const words[] = {"fiqh", "hadith", "tafsir", "sirah", "nahw", "sarf", "balagha", "adab",
                             "tarikh", "aqidah", "usul", "mantiq", "lugha", "shir", "falak", "tibb"};

// Writes `count` book records (and their category records) into box files in `folder`.
bool writeLibrary(const QString &folder, int count)
{
    BoxStore store;
    QString error;
    // The comma operator prints the error and then returns false, here and in the checks below.
    if (!store.initialise(folder, &error))
        return std::fprintf(stderr, "%s\n", qPrintable(error)), false;
    Box *books = store.openBox(LibraryRecords::booksBox, &error);
    Box *categories = store.openBox(LibraryRecords::categoriesBox, &error);
    Box *subcategories = store.openBox(LibraryRecords::subcategoriesBox, &error);
    // The results of these two opens are not checked, unlike the three boxes the records go into.
    for (const char *name : {"settings", "favorites"})
        store.openBox(name, &error);
    if (!books || !categories || !subcategories)
        return std::fprintf(stderr, "%s\n", qPrintable(error)), false;
    QList<std::pair<QVariant, QVariant>> entries;
    // A fixed seed and a linear congruential step, wrapping modulo 2^32 in quint32, give every run
    // the same library. The first next() is 87628868, and 87628868 % 16 = 4, so the first category
    // is "nahw".
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < count; ++i) {
        // category2 is a word plus a digit from 0 to 7, so there are at most 16 × 8 = 128
        // different pairs.
        const QString category = QString::fromLatin1(words[next() % 16]);
        const QString category2 = QString::fromLatin1(words[next() % 16]) + QString::number(next() % 8);
        // The record index ends each title, so titles are unique even when the two words repeat,
        // for example "fiqh adab 42". The path is built from the title.
        const QString title = QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(words[next() % 16]),
                                                              QString::fromLatin1(words[next() % 16]))
                                  .arg(i);
        // Month, day and minute are padded to two digits with '0': month 3 becomes "03". Days stop
        // at 28, so every date exists.
        BoxMap record{{"title", title}, {"url", "http://127.0.0.1/" + QString::number(i)},
                      {"category", category}, {"category2", category2},
                      {"path", folder + "/" + title + ".pdf"}, {"author", "author " + QString::number(next() % 500)},
                      {"deathDate", QString::number(next() % 1400)},
                      {"savedAt", QStringLiteral("2024-%1-%2T10:%3:00.000")
                                      .arg(1 + next() % 12, 2, 10, QChar('0'))
                                      .arg(1 + next() % 28, 2, 10, QChar('0'))
                                      .arg(next() % 60, 2, 10, QChar('0'))}};
        // About one record in five is marked favorite.
        if (next() % 5 == 0)
            record.insert("favorite", true);
        // Keys start at 100000, so every key has six digits for counts up to 900000.
        entries.append({QString::number(100000 + i), QVariant::fromValue(record)});
        // The key joins the two categories with "|||". A pair that comes up again overwrites the
        // same key, so its count stays 1.
        subcategories->put(category + "|||" + category2,
                           QVariant::fromValue(BoxMap{{"category", category}, {"category2", category2}, {"count", qint64(1)}}));
        // Books are written in batches of 1000 with putAll. The check after the loop writes what
        // is left when count is not a multiple of 1000.
        if (entries.size() == 1000) {
            if (!books->putAll(entries, &error))
                return std::fprintf(stderr, "%s\n", qPrintable(error)), false;
            entries.clear();
        }
    }
    if (!entries.isEmpty() && !books->putAll(entries, &error))
        return std::fprintf(stderr, "%s\n", qPrintable(error)), false;
    // One record per word, each with a fixed count of 8 whatever the books hold.
    for (const char *word : words)
        categories->put(QString::fromLatin1(word),
                        QVariant::fromValue(BoxMap{{"category", QString::fromLatin1(word)}, {"count", qint64(8)}}));
    // Closing here means benchLists reads the boxes back from the files.
    store.closeAll();
    return true;
}

void benchLists(int count)
{
    // The temporary folder and its boxes are removed when this function returns.
    QTemporaryDir dir;
    if (!writeLibrary(dir.path(), count))
        return;
    // A second store over the written folder. boxesMs covers initialise and opening the three
    // boxes.
    BoxStore store;
    LibraryRecords records(store);
    QElapsedTimer timer;
    timer.start();
    store.initialise(dir.path());
    for (const char *name : {"mybooks", "mycategory", "mycategory2"})
        store.openBox(QString::fromLatin1(name));
    const double boxesMs = timer.nsecsElapsed() / 1e6;

    // Five constructions, reported as their median. Both models are destroyed at the end of each
    // iteration.
    std::vector<double> opens;
    for (int run = 0; run < 5; ++run) {
        timer.restart();
        MyBooksModel books(store, records);
        LocalCategoriesModel categories(store);
        opens.push_back(timer.nsecsElapsed() / 1e6);
    }

    MyBooksModel books(store, records);
    std::vector<double> alphabetical, newest, cpu;
    const QString word = QStringLiteral("hadith 1");
    // For each sort the query is first cleared. Then "hadith 1" is typed (lengths 1 to 8) and
    // deleted (lengths 7 to 0), three times. That gives 48 timings per sort and 96 in cpu.
    for (const QString &sort : {AppLocalizations::text("sortAlphabetically"), AppLocalizations::text("sortNewest")}) {
        books.setQuery(QString());
        books.setSortChoice(sort);
        for (int repeat = 0; repeat < 3; ++repeat) {
            for (int length = 1; length <= word.size(); ++length) {
                timer.restart();
                const double cpuStart = threadCpuMs();
                books.setQuery(word.left(length));
                // Thread CPU time is taken around the same setQuery call as the wall time, which
                // keeps out time other processes had the cores.
                cpu.push_back(threadCpuMs() - cpuStart);
                (sort == AppLocalizations::text("sortNewest") ? newest : alphabetical).push_back(timer.nsecsElapsed() / 1e6);
            }
            // Deleting the word again, key by key.
            for (int length = word.size() - 1; length >= 0; --length) {
                timer.restart();
                const double cpuStart = threadCpuMs();
                books.setQuery(word.left(length));
                cpu.push_back(threadCpuMs() - cpuStart);
                (sort == AppLocalizations::text("sortNewest") ? newest : alphabetical).push_back(timer.nsecsElapsed() / 1e6);
            }
        }
    }
    // Each vector holds 48 or 96 values here, so max_element never points past the end.
    std::printf("%7d books | boxes open %7.1f ms | lists built %7.1f ms | keystroke, alphabetical %6.2f ms (max %6.2f)"
                " | keystroke, newest %6.2f ms (max %6.2f) | keystroke CPU %6.2f ms (max %6.2f)\n",
                count, boxesMs, median(opens), median(alphabetical),
                *std::max_element(alphabetical.begin(), alphabetical.end()), median(newest),
                *std::max_element(newest.begin(), newest.end()), median(cpu),
                *std::max_element(cpu.begin(), cpu.end()));
    // Flushing prints each size's line before the next, larger library is built.
    std::fflush(stdout);
    store.closeAll();
}

// Starts the program named by QALMOR_BINARY and returns the milliseconds until "first-frame" shows
// on its standard output. If 60 s pass without output it returns -1. In every case the process is
// killed.
double timeToFirstFrame(const QString &documents)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QALMOR_BENCH_FIRST_FRAME"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral(QALMOR_BINARY), {QStringLiteral("--documents-dir"), documents});
    QByteArray out;
    // Output is gathered across reads, so a marker split between two reads is still found.
    while (!out.contains("first-frame")) {
        if (!process.waitForReadyRead(60000))
            break;
        out += process.readAllStandardOutput();
    }
    const double ms = out.contains("first-frame") ? timer.nsecsElapsed() / 1e6 : -1;
    process.kill();
    process.waitForFinished(10000);
    return ms;
}

void benchFirstFrame(int runs)
{
    // The empty folder is the baseline that the 10k-book library is compared with.
    QTemporaryDir empty, large;
    if (!writeLibrary(large.path(), 10000))
        return;
    // The first start of each library is dropped.
    timeToFirstFrame(empty.path());  // warm-up, not counted
    timeToFirstFrame(large.path());
    std::vector<double> emptyRuns, largeRuns;
    // Empty and large runs alternate, so a change in machine load touches both series.
    for (int i = 0; i < runs; ++i) {
        emptyRuns.push_back(timeToFirstFrame(empty.path()));
        largeRuns.push_back(timeToFirstFrame(large.path()));
    }
    const double e = median(emptyRuns), l = median(largeRuns);
    std::printf("first frame of My Library, median of %d: empty %.1f ms, 10k books %.1f ms, ratio %.2f\n",
                runs, e, l, l / e);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Runs defaults to 7. Negative values become 0, and so does a non-number through atoi, which
    // leaves out the first-frame runs.
    const int runs = argc > 1 ? std::max(0, atoi(argv[1])) : 7;
    // benchLists takes the sort choices' names from AppLocalizations::text, so English is loaded
    // first.
    AppLocalizations::load(QStringLiteral("en"));
    for (int count : {1000, 10000, 100000})
        benchLists(count);
    if (runs > 0)
        benchFirstFrame(runs);
    return 0;
}
