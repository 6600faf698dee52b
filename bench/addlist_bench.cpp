// The list window with 2,000 words: adding its ticked rows (the window's whole add,
// the word list's reload included) against isql-fb inserting the same rows in one
// transaction, and filling the grid from a 2,000-line paste against the bare look-ups
// of those words (the dictionary's Find and Entry, and the base's look-up through the
// client API, prepared once), and the same for a Kindle's vocab.db of 10,000 look-ups
// read on the real dictionary. Medians of several runs.
#include "BenchBase.h"
#include "ReaderFixtures.h"
#include "store/uDM.h"
#include "store/uSchema.h"
#include "uAddList.h"
#include "uDictionary.h"
#include "uGlobals.h"
#include "uMain.h"
#include "uReaderFiles.h"
#include "uWordList.h"
#include "uWordSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// Must stay a multiple of four: the paste deals the words out by i % 4, and the checks expect
// exactly kWords / 4 in each class, 500 here.
constexpr int kWords = 2000;
// An odd count makes the median the time of one real run.
constexpr int kRuns = 5;

// No syllable of BenchWord starts with "le", so these words cannot coincide with those of a
// generated base.
QString dictWord(int i) {
    return QStringLiteral("lex%1").arg(i);
}

// Entries lex0..lex<n-1>, each with a form "lex<i>ed".
bool writeDictionary(const QString& path, int n) {
    QList<TDictEntry> entries;
    QList<TDictForm> forms;
    for (int i = 0; i < n; ++i) {
        TDictEntry e;
        e.word.word = dictWord(i);
        e.word.transkript = QStringLiteral("[lɛks%1]").arg(i);
        e.word.translated = QString::fromUtf8("перевод номер %1, значение").arg(i);
        e.word.noun = true;
        // Ranks count from 1 while counts fall: lex0 gets rank 1 and count 100000, lex1999 rank
        // 2000 and count 98001.
        e.rank = i + 1;
        e.count = 100000 - i;
        e.senses = {QString::fromUtf8("другое %1").arg(i)};
        SetDictionaryFlags(e.word, e.rank, TCefrLevel::B1);
        entries << e;
        // Leads from the form to its headword, lex2ed to lex2; the paste's third class relies on
        // it.
        forms.append({dictWord(i) + QStringLiteral("ed"), dictWord(i)});
    }
    QString error;
    if (!WriteDictionary(path, entries, forms, 1000000, &error)) {
        std::fprintf(stderr, "dictionary: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

std::unique_ptr<TfMain> mainWindow() {
    auto w = std::make_unique<TfMain>([](TfMain* m) {
        InstallBrowser(m);
        InstallExercise(m);
        InstallAddList(m);
    });
    // Stopped so that its ticks cannot land in the event-loop turns that are being timed.
    w->Timer1->stop();
    return w;
}

// The window over the connected base, shown; null when the base or the window fails.
TfAddList* shownWindow(TDM& dm, TfMain& main, const TDictionary& dict) {
    if (!dm.ConnectToDataBase().Ok)
        return nullptr;
    // The main window is the parent and owns this one, so a window that is not exposed in time can
    // be left to it. The dictionary is passed by address and has to outlive the window.
    auto* win = new TfAddList(&main, &dict, QString(), &main);
    win->show();
    return QTest::qWaitForWindowExposed(win) ? win : nullptr;
}

// Fill may leave work for later turns of the event loop, so the loop keeps turning it until
// Filling ends; a caller's timing thus covers the complete fill. False means that no row came out.
bool fill(TfAddList& win, const QString& paste) {
    win.Input->setPlainText(paste);
    win.Fill();
    while (win.Filling())
        QCoreApplication::processEvents();
    return win.Model->Rows().size() > 0;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the QApplication, which picks its platform plugin when constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    SetProgramPath(dir.filePath("Lexaro"));
    const QString dictPath = dir.filePath("lexaro.dict");
    if (!writeDictionary(dictPath, kWords))
        return 1;
    TDictionary dict;
    QString error;
    if (!dict.Open(dictPath, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    // ---- adding 2,000 new words
    QStringList addPaste;
    for (int i = 0; i < kWords; ++i)
        addPaste << dictWord(i);
    std::vector<double> addMs, isqlMs;
    // New bases for each run, so both sides insert into empty tables every time.
    for (int run = 0; run < kRuns; ++run) {
        const QString ours = dir.filePath(QStringLiteral("add%1.fdb").arg(run));
        const QString theirs = dir.filePath(QStringLiteral("isql%1.fdb").arg(run));
        if (!CreateWordBase(ours, &error) || !CreateWordBase(theirs, &error)) {
            std::fprintf(stderr, "cannot create base: %s\n", qPrintable(error));
            return 1;
        }
        QList<TeWord> rows;
        {
            TDM dm(ours);
            // The global pointer is set before the windows are built and cleared before dm goes
            // out of scope, so it does not outlive the object.
            DM = &dm;
            if (!dm.ConnectToDataBase().Ok)
                return 1;
            auto w = mainWindow();
            dm.RefreshTable(-1, QStringLiteral("select * from words"), QString());
            auto* win = new TfAddList(w.get(), &dict, QString(), w.get());
            if (!fill(*win, addPaste.join('\n')))
                return 1;
            // Ticked in the window here and set as theme1 in the copies below, so both sides write
            // the same mark. The copies are taken before the clock starts.
            win->Theme[0]->setChecked(true);
            for (const TAddRow& r : win->Model->Rows()) {
                TeWord t = r.word;
                t.theme1 = true;
                rows << t;
            }
            QElapsedTimer t;
            t.start();
            const bool ok = win->AddTicked();
            addMs.push_back(t.nsecsElapsed() / 1e6);
            QList<TeWord> stored; // read outside the timing
            // The base began empty and all pasted words differ, so exactly kWords must be stored;
            // a smaller number would mean that less work was timed.
            if (!ok || !dm.ReadAllWords(stored) || stored.size() != kWords) {
                std::fprintf(stderr, "add failed: %s\n", qPrintable(win->Result->text()));
                return 1;
            }
            // The list window goes before its parent, and both go before the base is disconnected.
            // The block ends here so that the program is done with its base before isql-fb is
            // timed.
            delete win;
            w.reset();
            dm.Disconnect();
            DM = nullptr;
        }
        // RunIsql names no base, so the script has to connect by itself. The single commit at its
        // end puts all inserts into one transaction.
        QString script = QString("connect '%1' user 'sysdba' password 'plumtrove';\n"
                                 "set autoddl off;\n")
                             .arg(theirs);
        // Each insert draws its own number from the generator, so the script needs no numbers
        // worked out beforehand.
        for (const TeWord& w : rows)
            script += IsqlInsert(w, QStringLiteral("gen_id(NUMWORD, 1)"));
        script += "commit;\n";
        const TIsqlRun isql = RunIsql(dir.filePath("insert.sql"), script);
        if (isql.ms < 0)
            return 1;
        isqlMs.push_back(isql.ms);
    }

    // ---- filling from a 2,000-line paste: a quarter each stored, new, forms, unknown
    const QString base = dir.filePath("fill.fdb");
    // The paste takes the stored words 1, 5, 9 and so on up to 1997, all within these 5000.
    if (!MakeBenchBase(base, 5000))
        return 1;
    QStringList paste;
    for (int i = 0; i < kWords; ++i) {
        // By example: 0 gives a word of the base, 1 gives lex1, found only in the dictionary, 2
        // gives the form lex2ed, and 3 gives zqx3, which is in neither.
        switch (i % 4) {
        case 0:
            paste << BenchWord(i + 1);
            break;
        case 1:
            paste << dictWord(i);
            break;
        case 2:
            paste << dictWord(i) + QStringLiteral("ed");
            break;
        default:
            paste << QStringLiteral("zqx%1").arg(i);
        }
    }
    std::vector<double> fillMs, bareMs;
    {
        TDM dm(base);
        DM = &dm;
        auto w = mainWindow();
        TfAddList* win = shownWindow(dm, *w, dict);
        if (!win)
            return 1;
        const QString text = paste.join('\n');
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer t;
            t.start();
            if (!fill(*win, text))
                return 1;
            fillMs.push_back(t.nsecsElapsed() / 1e6);
        }
        // Indexed by the status number, so the statuses must lie between 0 and 4. The rows are
        // those of the last run.
        int counts[5] = {};
        for (const TAddRow& r : win->Model->Rows())
            ++counts[int(r.status)];
        if (counts[int(TAddStatus::Stored)] != kWords / 4 ||
            counts[int(TAddStatus::New)] != kWords / 4 ||
            counts[int(TAddStatus::Form)] != kWords / 4) {
            std::fprintf(stderr, "fill classified wrongly\n");
            return 1;
        }
        delete win;
        w.reset();
        dm.Disconnect();
        DM = nullptr;
    }
    // Unlike kBenchLookup this reads note and not hidden. The single "?" is the text parameter
    // that BareLookups fills.
    const QString lookup = QStringLiteral(
        "select N, word, verb2, verb3, transkript, transkript2, transkript3, translated, note "
        "from words where word = ?");
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        int found = 0;
        for (const QString& word : paste) {
            // Headwords and forms are both found, 500 each, which makes the 1000 expected below;
            // the base itself answers for the other 500 known words.
            const TDictHit hit = dict.Find(word);
            if (hit.Found())
                found += !dict.Entry(hit.entry).word.word.isEmpty();
        }
        const double dictMs = t.nsecsElapsed() / 1e6;
        const TBareFetch bare = BareLookups(base, lookup, paste);
        if (bare.ms < 0 || found != kWords / 2 || bare.rows != kWords / 4)
            return 1;
        // The two look-ups run one after the other, so the bare figure is their sum.
        bareMs.push_back(dictMs + bare.ms);
    }

    // ---- filling from a Kindle's vocab.db of 10,000 look-ups, on the real dictionary; the
    // longest wait between two turns of the event loop tells how responsive it stays
    const QString vocab = dir.filePath("vocab.db");
    TDictionary real;
    if (!MakeKindleVocabDb(vocab, 10000, &error) ||
        !real.Open(QStringLiteral(LEXARO_DICTIONARY_FILE), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::vector<double> readerMs, readerBareMs, readMs, gaps;
    QStringList stems;
    {
        TDM dm(base);
        DM = &dm;
        auto w = mainWindow();
        TfAddList* win = shownWindow(dm, *w, real);
        if (!win)
            return 1;
        for (int run = 0; run < kRuns; ++run) {
            double gap = 0;
            QElapsedTimer sinceTurn;
            QTimer probe;
            // An interval of 0 fires on each turn of the event loop, so the time between two ticks
            // is how long the window kept the loop busy.
            probe.setInterval(0);
            QObject::connect(&probe, &QTimer::timeout, [&] {
                gap = std::max(gap, sinceTurn.nsecsElapsed() / 1e6);
                sinceTurn.restart();
            });
            QElapsedTimer t;
            t.start();
            // Started ahead of the fill, so the first tick also counts the time spent inside
            // FillFromReaderFile before the loop gets its turn.
            sinceTurn.start();
            probe.start();
            if (!win->FillFromReaderFile(vocab))
                return 1;
            while (win->Filling())
                QCoreApplication::processEvents();
            readerMs.push_back(t.nsecsElapsed() / 1e6);
            gaps.push_back(gap);
        }
        // The words of the last fill, so the bare look-ups below handle the same list as the
        // window did.
        for (const TAddRow& r : win->Model->Rows())
            stems << r.word.word;
        delete win;
        w.reset();
        dm.Disconnect();
        DM = nullptr;
    }
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        int found = 0;
        for (const QString& word : std::as_const(stems)) {
            const TDictHit hit = real.Find(word);
            if (hit.Found())
                found += !real.Entry(hit.entry).word.word.isEmpty();
        }
        const double dictMs = t.nsecsElapsed() / 1e6;
        const TBareFetch bare = BareLookups(base, lookup, stems);
        // The number of hits depends on the dictionary in use, so only a run without a single hit
        // is refused.
        if (bare.ms < 0 || found == 0)
            return 1;
        readerBareMs.push_back(dictMs + bare.ms);
        // Reading the file is timed apart from the look-ups, because the window's time contains
        // both.
        QElapsedTimer r;
        r.start();
        TReaderLookups got;
        if (!ReadReaderLookups(vocab, got, &error))
            return 1;
        readMs.push_back(r.nsecsElapsed() / 1e6);
    }

    const double add = Median(addMs), isql = Median(isqlMs);
    const double filled = Median(fillMs), bare = Median(bareMs);
    std::printf("add list bench: %d words, median of %d runs\n", kWords, kRuns);
    std::printf("  add ticked rows   window %8.1f ms   isql-fb %8.1f ms   ratio %.2f\n", add, isql,
                add / isql);
    std::printf("  fill from paste   window %8.1f ms   bare    %8.1f ms   ratio %.2f\n", filled,
                bare, filled / bare);
    // The first ratio sets the window against the look-ups alone, the last one against look-ups
    // plus reading. With 300 ms for the window, 100 for look-ups and 50 for reading they are 3.00
    // and 2.00.
    const double reader = Median(readerMs), readerBare = Median(readerBareMs),
                 read = Median(readMs);
    std::printf("  fill from vocab.db window %8.1f ms   bare    %8.1f ms   ratio %.2f   (%d "
                "words of 10,000 look-ups; the window's time includes reading the file, "
                "%.1f ms alone: against the bare read and look-ups %.2f; longest wait between "
                "event-loop turns %.1f ms)\n",
                reader, readerBare, reader / readerBare, int(stems.size()), read,
                reader / (readerBare + read), Median(gaps));
    std::printf("  peak memory: %ld KiB\n", PeakKiB());
    return 0;
}
