// The crash loop. Usage: qalmor_crashloop [--iterations N] [--seed S] [--folder DIR]
//
// Each iteration forks a child that opens the library in DIR as the program does and then
// works on it without end: puts and deletes in a box of its own ("crashloop"), compaction
// of that box, book saves (a PDF, then the three record writes) and book deletes. Before an
// operation it appends "B ..." to a log file, and "A ..." once the call has returned true
// (acknowledged). The parent kills the child with SIGKILL, either after a random time or
// (in some iterations) from inside a save or delete, between two of its record writes.
// Then it checks, in order:
//   - every box opens;
//   - the keys and values of "crashloop" are exactly the acknowledged ones (the one
//     operation in flight at the kill may have happened or not, nothing else);
//   - `mybooks` holds exactly the acknowledged books, each with its PDF (a delete in flight may
//     have left its record without the file);
//   - after the start-up repair, every pair of category and subcategory with books has its
//     record counting at least its books, no record is left without books, and each
//     category record counts its subcategory records, every book record has its file (a delete
//     cut short is finished), and a second repair changes nothing.
// Prints one JSON line with the figures; exit status 0 only when every check held.
#include "library/libraryrecords.h"
#include "platform/box.h"
#include "platform/boxmap.h"
#include "platform/boxstore.h"
#include "store/boxfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <optional>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string rawBox = "crashloop";
constexpr int rawKeySpace = 150;  // puts overwrite keys often, so the box compacts by itself too
const QStringList categories{"C1", "C2", QStringLiteral("تفسير")};
const QStringList subcategories{"S1", "S2", QStringLiteral("الجزء")};

// The child: works until killed. Writes its log with write(2), so that every line written
// before the kill is in the file.
[[noreturn]] void work(const QString &folder, const QString &logPath, unsigned seed, int killAtStep, int iteration)
{
    const int log = ::open(logPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    auto say = [log](const QString &line) {
        const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
        if (::write(log, bytes.constData(), size_t(bytes.size())) != bytes.size())
            _exit(81);
    };
    std::mt19937 random(seed);
    auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };

    BoxStore store;
    QString error;
    if (!store.initialise(folder, &error))
        _exit(82);
    for (const QString &name : {LibraryRecords::booksBox, LibraryRecords::subcategoriesBox,
                                LibraryRecords::categoriesBox}) {
        if (!store.openBox(name, &error))
            _exit(83);
    }
    std::string rawError;
    std::unique_ptr<vell::BoxFile> raw = vell::BoxFile::open(folder.toStdString(), rawBox, &rawError);
    if (!raw)
        _exit(84);
    LibraryRecords records(store);
    int steps = 0;
    records.setStepHook([&steps, killAtStep](int) {
        if (++steps == killAtStep)
            raise(SIGKILL);
    });

    for (int n = 0;; ++n) {
        const int choice = pick(100);
        if (choice < 35) {
            const QString key = QStringLiteral("k%1").arg(pick(rawKeySpace));
            const QString value = QStringLiteral("v%1_%2").arg(iteration).arg(n);
            say("B put " + key + ' ' + value);
            if (raw->put(vell::Key::text(key.toStdString()), vell::Value::text(value.toStdString()), &rawError))
                say("A put " + key + ' ' + value);
        } else if (choice < 50) {
            if (raw->count() == 0)
                continue;
            const vell::Key &key = raw->keys().at(size_t(pick(int(raw->count()))));
            const QString name = QString::fromStdString(key.asText());
            say("B del " + name);
            if (raw->remove(vell::Key::text(key.asText()), &rawError))
                say("A del " + name);
        } else if (choice < 55) {
            say(QStringLiteral("B compact"));
            if (raw->compact(&rawError))
                say(QStringLiteral("A compact"));
        } else if (choice < 85) {
            const QString id = QStringLiteral("b%1_%2").arg(iteration).arg(n);
            const QString path = folder + QStringLiteral("/") + id + QStringLiteral(".pdf");
            say("B save " + id);
            QFile pdf(path);
            if (!pdf.open(QIODevice::WriteOnly) || pdf.write("%PDF-1.4\n" + QByteArray(1500, 'x')) < 0)
                _exit(85);
            pdf.close();
            const BookDownload book{"A", categories.at(pick(3)), subcategories.at(pick(3)), "0", id, id, "u"};
            if (records.saveDownloadedBook(book, path, &error))
                say("A save " + id);
        } else {
            Box *books = store.box(LibraryRecords::booksBox);
            if (books->count() == 0)
                continue;
            const QString id = books->keys().at(pick(books->count())).toString();
            say("B unsave " + id);
            if (records.deleteBook(id))
                say("A unsave " + id);
        }
    }
}

struct Figures {
    int iterations = 0;
    int killedByTimer = 0;
    int killedBetweenSteps = 0;
    QMap<QString, int> acknowledged;  // by operation
    int recoveredBoxes = 0;           // opens that cut a damaged tail
    int repairsThatChangedSomething = 0;
    int deletesFinished = 0;          // deletes cut short that the start-up repair finished
    QStringList failures;
};

class Loop {
public:
    Loop(QString folder, unsigned seed) : m_folder(std::move(folder)), m_random(seed), m_seed(seed) {}

    bool iterate(int iteration)
    {
        const QString logPath = m_folder + QStringLiteral("/../log-%1.txt").arg(iteration);
        // A third of the runs end inside a save or delete, between two record writes.
        const bool betweenSteps = std::uniform_int_distribution<int>(0, 2)(m_random) == 0;
        const int killAtStep = betweenSteps ? std::uniform_int_distribution<int>(1, 30)(m_random) : 0;
        const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 100000)(m_random));
        const pid_t pid = fork();
        if (pid == 0)
            work(m_folder, logPath, m_seed * 7919u + unsigned(iteration), killAtStep, iteration);
        int status = 0;
        if (!betweenSteps) {
            std::this_thread::sleep_for(delay);
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        } else {
            // The child ends itself at its chosen step; two seconds bound the wait.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (waitpid(pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    kill(pid, SIGKILL);
                    waitpid(pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
            return fail(iteration, QStringLiteral("the child ended with status %1 instead of SIGKILL").arg(status));
        ++(betweenSteps ? m_figures.killedBetweenSteps : m_figures.killedByTimer);
        ++m_figures.iterations;
        const bool ok = check(iteration, logPath);
        QFile::remove(logPath);
        return ok;
    }

    const Figures &figures() const { return m_figures; }

private:
    bool fail(int iteration, const QString &why)
    {
        m_figures.failures << QStringLiteral("iteration %1: %2").arg(iteration).arg(why);
        return false;
    }

    bool check(int iteration, const QString &logPath)
    {
        // Replay the log: acknowledged operations change the expected state; the last
        // begun one without its acknowledgement is in flight.
        // A child killed before it opened its log did nothing.
        QFile file(logPath);
        const QByteArray logged = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QStringList inFlight;
        for (const QByteArray &line : logged.split('\n')) {
            const QStringList parts = QString::fromUtf8(line).split(QLatin1Char(' '));
            if (parts.size() < 2)
                continue;
            if (parts[0] == QLatin1String("B")) {
                inFlight = parts.mid(1);
                continue;
            }
            inFlight.clear();
            const QString &op = parts[1];
            ++m_figures.acknowledged[op];
            if (op == QLatin1String("put"))
                m_raw[parts[2]] = parts[3];
            else if (op == QLatin1String("del"))
                m_raw.remove(parts[2]);
            else if (op == QLatin1String("save"))
                m_books.insert(parts[2]);
            else if (op == QLatin1String("unsave"))
                m_books.remove(parts[2]);
        }

        // Every box opens.
        std::string rawError;
        std::unique_ptr<vell::BoxFile> raw = vell::BoxFile::open(m_folder.toStdString(), rawBox, &rawError);
        if (!raw)
            return fail(iteration, QStringLiteral("the box crashloop does not open: %1").arg(QString::fromStdString(rawError)));
        m_figures.recoveredBoxes += raw->recovery().happened ? 1 : 0;
        BoxStore &store = m_store;
        QString error;
        if (!store.initialise(m_folder, &error))
            return fail(iteration, error);
        for (const QString &name : {LibraryRecords::booksBox, LibraryRecords::subcategoriesBox,
                                    LibraryRecords::categoriesBox}) {
            if (!store.openBox(name, &error))
                return fail(iteration, QStringLiteral("the box %1 does not open: %2").arg(name, error));
        }
        m_figures.recoveredBoxes += int(store.recoveries().size());
        const bool ok = checkRaw(iteration, *raw, inFlight) && checkBooks(iteration, inFlight) && checkRepair(iteration, inFlight);
        store.closeAll();
        return ok;
    }

    bool checkRaw(int iteration, const vell::BoxFile &raw, const QStringList &inFlight)
    {
        QMap<QString, QString> actual;
        for (const vell::Key &key : raw.keys())
            actual[QString::fromStdString(key.asText())] = QString::fromStdString(raw.get(key)->asText());
        // The operation in flight may or may not have happened: take what the box says,
        // provided it is one of the two.
        if (inFlight.value(0) == QLatin1String("put") || inFlight.value(0) == QLatin1String("del")) {
            const QString &key = inFlight[1];
            const std::optional<QString> before =
                m_raw.contains(key) ? std::optional<QString>(m_raw[key]) : std::nullopt;
            const std::optional<QString> after = inFlight[0] == QLatin1String("put")
                ? std::optional<QString>(inFlight[2]) : std::nullopt;
            const std::optional<QString> now = actual.contains(key) ? std::optional<QString>(actual[key]) : std::nullopt;
            if (now != before && now != after)
                return fail(iteration, QStringLiteral("key %1 in flight holds neither value").arg(key));
            if (now)
                m_raw[key] = *now;
            else
                m_raw.remove(key);
        }
        if (actual != m_raw) {
            for (auto it = m_raw.cbegin(); it != m_raw.cend(); ++it) {
                if (actual.value(it.key()) != it.value())
                    return fail(iteration, QStringLiteral("acknowledged put %1=%2 reads %3")
                                               .arg(it.key(), it.value(), actual.value(it.key(), "<absent>")));
            }
            return fail(iteration, QStringLiteral("an acknowledged delete came back"));
        }
        return true;
    }

    bool checkBooks(int iteration, const QStringList &inFlight)
    {
        Box *books = m_store.box(LibraryRecords::booksBox);
        QSet<QString> actual;
        for (const QVariant &key : books->keys())
            actual.insert(key.toString());
        if (inFlight.value(0) == QLatin1String("save") || inFlight.value(0) == QLatin1String("unsave")) {
            if (actual.contains(inFlight[1]))
                m_books.insert(inFlight[1]);
            else
                m_books.remove(inFlight[1]);
        }
        if (actual != m_books)
            return fail(iteration, QStringLiteral("mybooks holds %1 books, %2 were acknowledged")
                                       .arg(actual.size()).arg(m_books.size()));
        for (const QString &key : actual) {
            // A delete removes the file before the record: one cut short between the two
            // leaves a record, marked, whose file is gone; the start-up repair finishes it.
            const QString path = BoxMap::fromVariant(books->get(key)).value(QStringLiteral("path")).toString();
            const bool deleteInFlight = inFlight.value(0) == QLatin1String("unsave") && inFlight.value(1) == key;
            if (!QFileInfo(path).isFile() && !deleteInFlight)
                return fail(iteration, QStringLiteral("book %1 has lost its file").arg(key));
        }
        return true;
    }

    bool checkRepair(int iteration, const QStringList &inFlight)
    {
        LibraryRecords records(m_store);
        const LibraryRecords::Repair repair = records.repairAtStartup(m_folder);
        if (!repair.errors.isEmpty())
            return fail(iteration, repair.errors.join(QLatin1String("; ")));
        m_figures.repairsThatChangedSomething += repair.changedSomething() ? 1 : 0;
        m_figures.deletesFinished += repair.deletesFinished;

        // Only the delete in flight may have been finished by the repair, and no book is left
        // without its file.
        Box *repairedBooks = m_store.box(LibraryRecords::booksBox);
        for (const QString &key : QSet<QString>(m_books)) {
            if (repairedBooks->containsKey(key))
                continue;
            if (inFlight.value(0) != QLatin1String("unsave") || inFlight.value(1) != key)
                return fail(iteration, QStringLiteral("the repair removed book %1").arg(key));
            m_books.remove(key);
        }
        for (const QVariant &key : repairedBooks->keys()) {
            const QString path = BoxMap::fromVariant(repairedBooks->get(key)).value(QStringLiteral("path")).toString();
            if (!QFileInfo(path).isFile())
                return fail(iteration, QStringLiteral("book %1 has no file after the repair").arg(key.toString()));
        }

        QMap<QString, qint64> booksOfPair;
        Box *books = m_store.box(LibraryRecords::booksBox);
        for (const QVariant &key : books->keys()) {
            const BoxMap book = BoxMap::fromVariant(books->get(key));
            ++booksOfPair[LibraryRecords::subcategoryKey(book.value("category").toString(),
                                                         book.value("category2").toString())];
        }
        Box *subs = m_store.box(LibraryRecords::subcategoriesBox);
        QMap<QString, qint64> subcategoriesOf;
        for (const QVariant &key : subs->keys()) {
            const BoxMap record = BoxMap::fromVariant(subs->get(key));
            if (record.value("count").toLongLong() < booksOfPair.value(key.toString()) || !booksOfPair.contains(key.toString()))
                return fail(iteration, QStringLiteral("subcategory record %1 is out of line").arg(key.toString()));
            ++subcategoriesOf[record.value("category").toString()];
        }
        if (subs->count() != booksOfPair.size())
            return fail(iteration, QStringLiteral("a pair with books has no subcategory record"));
        Box *cats = m_store.box(LibraryRecords::categoriesBox);
        if (cats->count() != subcategoriesOf.size())
            return fail(iteration, QStringLiteral("%1 category records for %2 categories").arg(cats->count()).arg(subcategoriesOf.size()));
        for (auto it = subcategoriesOf.cbegin(); it != subcategoriesOf.cend(); ++it) {
            const BoxMap record = BoxMap::fromVariant(cats->get(LibraryRecords::categoryKey(it.key())));
            if (record.value("count").toLongLong() != it.value())
                return fail(iteration, QStringLiteral("category record %1 is out of line").arg(it.key()));
        }
        if (records.repairCounts().changedSomething())
            return fail(iteration, QStringLiteral("a second repair changed something"));
        return true;
    }

    QString m_folder;
    BoxStore m_store;  // the library checked after each crash
    std::mt19937 m_random;
    unsigned m_seed;
    Figures m_figures;
    QMap<QString, QString> m_raw;  // the acknowledged state of "crashloop"
    QSet<QString> m_books;         // the acknowledged books
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The repair's summary line after every kill would drown the result; warnings stay.
    QLoggingCategory::setFilterRules(QStringLiteral("qalmor.*.info=false"));
    const QStringList args = app.arguments();
    auto option = [&args](const QString &name, const QString &fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : fallback;
    };
    const int iterations = option(QStringLiteral("--iterations"), QStringLiteral("20")).toInt();
    const unsigned seed = option(QStringLiteral("--seed"), QStringLiteral("1")).toUInt();
    QTemporaryDir temporary;
    const QString parent = option(QStringLiteral("--folder"), temporary.path());
    const QString folder = parent + QStringLiteral("/library");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 2;
    }

    Loop loop(folder, seed);
    const auto started = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) {
        if (!loop.iterate(i))
            break;
    }
    const Figures &f = loop.figures();
    QJsonObject acknowledged;
    int total = 0;
    for (auto it = f.acknowledged.cbegin(); it != f.acknowledged.cend(); ++it) {
        acknowledged.insert(it.key(), it.value());
        total += it.value();
    }
    const QJsonObject summary{
        {"iterations", f.iterations},
        {"killedByTimer", f.killedByTimer},
        {"killedBetweenSaveSteps", f.killedBetweenSteps},
        {"acknowledged", acknowledged},
        {"acknowledgedTotal", total},
        {"recoveredBoxOpens", f.recoveredBoxes},
        {"repairsThatChangedSomething", f.repairsThatChangedSomething},
        {"deletesFinished", f.deletesFinished},
        {"seconds", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()},
        {"failures", QJsonArray::fromStringList(f.failures)},
    };
    std::printf("%s\n", QJsonDocument(summary).toJson(QJsonDocument::Compact).constData());
    return f.failures.isEmpty() && f.iterations == iterations ? 0 : 1;
}
