/*
 * Imports word lists line by line on a job thread. Each Execute gives Run a handler for one line;
 * Run does the steps before and after, and walk feeds it the lines that are not blank. A handler
 * parses its line, looks the word up on the job's own thread and sends the change to the store
 * through Write, on the main thread. MyWord is shared by all lines of a job, so a handler has to
 * reset or overwrite it before use. Two separate stops end the walk early: the program closing and
 * the window's Cancel().
 */
#include "uMaintenanceJobs.h"

#include "platform/textfile/TextFile.h"
#include "store/uDM.h"
#include "store/uFunctions.h"
#include "uGlobals.h"
#include "uListMerge.h"
#include "uMarksJobs.h"

#include <QDir>

#include <algorithm>

namespace {

// The handlers return these as plain pointers, which is sound because literals live as long as the
// program.
const char* const kNoWord = "no word";
const char* const kNoSeparator = "no \";\"";

QString flagDigit(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

TMaintenanceJob::TMaintenanceJob(TJobHost* own, QString fileName)
    : TJob(own), fName(std::move(fileName)) {}

// Frames a whole import. A file that does not open or has no lines skips the walk but still passes
// through the end steps, so the controls locked at the start are unlocked again. closingLine is a
// function because Count() has its final value only after the walk.
void TMaintenanceJob::Run(bool refresh, const std::function<QString()>& closingLine,
                          const LineHandler& handle) {
    StepStart();
    StepLock();
    textfile::LineReader in;
    QString shown;
    qint64 lines = 0;
    // -1 means no cancel. 0 is a real result, a cancel before the first line was handled, hence
    // the test for >= 0 further down.
    qint64 stoppedAt = -1;
    if (OpenLines(in, fName, shown, lines) && lines > 0) {
        StepProgressCreate();
        StepProgressMax(ClampToInt(lines));
        StepProgressPos(0);
        MarkBegin(SharedTexts.ImportJobName.arg(shown), false);
        stoppedAt = walk(in, lines, handle);
        MarkEnd();
        // The walk ends in the same way at the end of the file and at a read error; this test
        // tells them apart.
        if (in.Failed())
            StepLog(SharedTexts.FileUnreadable.arg(shown, in.ErrorString()));
    }
    StepProgressRemove();
    if (stoppedAt >= 0)
        StepLog(SharedTexts.ImportStoppedAtWindowClose.arg(shown).arg(stoppedAt).arg(lines));
    StepLog(closingLine());
    StepUnlock();
    if (refresh)
        StepRefreshList();
    StepFinish();
}

qint64 TMaintenanceJob::walk(textfile::LineReader& in, qint64 lines, const LineHandler& handle) {
    QString line;
    qint64 stoppedAt = -1;
    // The index grows for blank and skipped lines too, so it stays in step with the file and the
    // reported line numbers can be found there.
    for (qint64 index = 0; in.Next(line); ++index) {
        // Both stops are tested before the line is handled, so a line is either done in full or
        // not begun. This one notes the stop itself and leaves stoppedAt at -1, which keeps Run
        // from logging a cancel as well.
        if (StopRequested()) { // the program closes
            NoteStoppedAtClose(SharedTexts.ImportJobName.arg(QDir::toNativeSeparators(fName)),
                               ClampToInt(count_), ClampToInt(lines));
            break;
        }
        if (cancel_) {
            stoppedAt = index;
            break;
        }
        if (TrimLine(line).isEmpty())
            continue;
        // Progress moves for handled lines alone. Of 10 lines with 2 blank and 1 skipped, the bar
        // ends at 7 and Count() is 7.
        if (const char* why = handle(line, index))
            skipped(index, why);
        else
            StepProgressPos(ClampToInt(++count_));
    }
    // With 130 skipped lines, 100 were logged singly and this adds " 30 more lines skipped".
    if (skipped_ > kSkippedShown)
        StepLog(QStringLiteral(" %1 more lines skipped").arg(skipped_ - kSkippedShown));
    return stoppedAt;
}

void TMaintenanceJob::skipped(qint64 index, const char* why) {
    if (++skipped_ <= kSkippedShown)
        StepLog(QStringLiteral(" line %1 skipped: %2").arg(index + 1).arg(QLatin1String(why)));
}

bool TMaintenanceJob::LookUp(const QString& word, TWordLookup& found) {
    // Two answers come back: Ok says whether the look-up worked, Found whether the word exists. A
    // missing word is no failure, so callers must test found.Found after a true result.
    found = DM->CheckWordExact(word);
    if (!found.Ok)
        StepLog(QStringLiteral(" dstCheckWord error : ") + found.eMessage +
                QStringLiteral(" word=") + word);
    return found.Ok;
}

void TMaintenanceJob::Pause(int ms) {
    // A negative pause becomes 0; cast to unsigned as it is, it would turn into an enormous wait.
    QThread::msleep(static_cast<unsigned long>(std::max(0, ms)));
}

TResult TMaintenanceJob::Write(TResult (TDM::*write)(const TeWord&), const TeWord& w) {
    TResult r;
    // The lambda refers to r and w on this thread's stack, so this relies on Sync returning after
    // the write has run. The job waits for the store here, and the result is ready on return.
    Sync([&] { r = (DM->*write)(w); });
    return r;
}

// ---------------------------------------------------------------- levels list

void TImportOxfordThread::Execute() {
    // No look-up and no pause here, and the word list is not re-read at the end. A failed write is
    // logged and the walk goes on with the next line.
    Run(
        false, [this] { return QString::number(Count()) + QStringLiteral(" words imported"); },
        [this](const QString& line, qint64) -> const char* {
            MyWord = ParseLevelsLine(line);
            if (MyWord.word.isEmpty())
                return kNoWord;
            // Not looked up: every line adds a word.
            R = Write(&TDM::AddNewFromThread, MyWord);
            if (!R.Ok)
                StepLog(MyWord.word + QStringLiteral(" error : ") + R.eMessage);
            return nullptr;
        });
}

// ---------------------------------------------------------------- top lists

TRankImportThread::TRankImportThread(TJobHost* own, QString fileName, TTopRankingSet topRank)
    : TMaintenanceJob(own, std::move(fileName)), TopRank(topRank) {}

void TRankImportThread::Execute() {
    const TTopRankingSet t = TopRank;
    // The flag of the chosen list, the smallest one set; none for "None".
    bool TeWord::*chosen = nullptr;
    // Ordered from the smallest list to the largest, because the loop below keeps the first hit:
    // with top500 and top1000 both set, chosen would point to top500.
    const std::pair<bool, bool TeWord::*> lists[] = {
        {t.top100, &TeWord::top100},   {t.top200, &TeWord::top200},   {t.top500, &TeWord::top500},
        {t.top1000, &TeWord::top1000}, {t.top2000, &TeWord::top2000}, {t.top3000, &TeWord::top3000},
        {t.top5000, &TeWord::top5000}};
    for (const auto& [on, flag] : lists)
        if (on && !chosen)
            chosen = flag;
    // The handler holds t and chosen by reference; that works because Run returns after the last
    // line, while both are still in scope.
    Run(
        true, [this] { return QString::number(Count() - 1) + QStringLiteral(" words ranked"); },
        [&](const QString& line, qint64) -> const char* {
            const QString word = CollectionLineWord(line);
            if (word.isEmpty())
                return kNoWord;
            TWordLookup found;
            bool prepared = false;
            // The order of the tests matters: chosen must be known not to be null before it is
            // used. With "None" it is null, so words are looked up but nothing is written. A word
            // that already has the flag is left alone as well, which saves a write.
            if (LookUp(word, found) && found.Found && chosen && !(found.Word.*chosen)) {
                MyWord = found.Word;
                // The flags go from 5000 down to 100, the reverse of the table above. All are
                // bool, so a swapped pair would compile without a warning.
                SetRankFlags(MyWord, t.top5000, t.top3000, t.top2000, t.top1000, t.top500, t.top200,
                             t.top100);
                prepared = true;
            }
            // The pause follows each look-up, whether or not a write comes after it.
            Pause(ShortPause);
            if (prepared) {
                R = Write(&TDM::WriteRankingTop, MyWord);
                if (!R.Ok)
                    StepLog(QStringLiteral("SaveWordsRanking error :  word=") + word +
                            QStringLiteral(" : ") + R.eMessage);
            }
            return nullptr;
        });
}

// ---------------------------------------------------------------- three columns

void TImportThread::Execute() {
    Run(
        true, [this] { return QString::number(Count() - 1) + QStringLiteral(" words imported"); },
        [this](const QString& line, qint64) -> const char* {
            // Clears what the line before left in MyWord, so that no old field or flag gets into a
            // new word.
            EmptyWord(MyWord);
            const TTreeWords t = ParseThreeColumnList(line);
            // A line without any ';' is reported as lacking the separator; one that has it but
            // yields no word gets the other reason.
            if (t.word.isEmpty())
                return TrimLine(line).contains(QLatin1Char(';')) ? kNoWord : kNoSeparator;
            TWordLookup found;
            // The result is kept rather than tested at once, so the pause also follows a failed
            // look-up. After a failure the line is given up, since it is unknown whether the word
            // exists.
            const bool looked = LookUp(t.word, found);
            Pause(LongPause);
            if (!looked)
                return nullptr;
            if (!found.Found) {
                StepLog(QStringLiteral(" not found word : ") + t.word + QLatin1Char(';') +
                        t.transkr + QLatin1Char(';') + t.transl);
                MyWord.word = t.word;
                MyWord.transkript = t.transkr;
                MyWord.translated = t.transl;
                R = Write(&TDM::AddNewFromThread, MyWord);
                if (!R.Ok)
                    StepLog(QStringLiteral(" new word error: message: ") + R.eMessage +
                            QStringLiteral(" word=") + t.word);
            } else {
                // Starting from the stored record keeps its number and the fields this list does
                // not carry; just the translation and the transcription are then replaced by
                // merged texts.
                MyWord = found.Word;
                MyWord.translated = MergeTranslations(t.transl, found.Word.translated);
                MyWord.transkript = MergeTranslations(t.transkr, found.Word.transkript);
                R = Write(&TDM::ShortEditWord, MyWord);
                if (!R.Ok)
                    StepLog(QStringLiteral(" SaveWord error : message: ") + R.eMessage +
                            QStringLiteral(" word=") + t.word);
            }
            return nullptr;
        });
}

// ---------------------------------------------------------------- four columns

void TSecondImportThread::Execute() {
    Run(
        true, [this] { return QString::number(Count() - 1) + QStringLiteral(" words imported"); },
        [this](const QString& line, qint64) -> const char* {
            EmptyWord(MyWord);
            const TTreeWords t = ParseFourColumnLine(line);
            if (t.word.isEmpty())
                return TrimLine(line).contains(QLatin1Char(';')) ? kNoWord : kNoSeparator;
            TWordLookup found;
            const bool looked = LookUp(t.word, found);
            Pause(ShortPause);
            if (!looked)
                return nullptr;
            if (!found.Found) {
                StepLog(QStringLiteral(" new word : ") + t.Part + QStringLiteral("; ") + t.word +
                        QLatin1Char(';') + t.transkr + QLatin1Char(';') + t.transl);
                StepLog(QStringLiteral(" MyWord.translated : ") + MyWord.translated +
                        QStringLiteral(" WTransl : "));
                MyWord.word = t.word;
                // A new word's texts pass through the same merge as a known word's, here with
                // nothing stored to merge with.
                MyWord.transkript = MergeTranslations(t.transkr, QString());
                MyWord.translated = MergeTranslations(t.transl, QString());
                SetPartFlag(t.Part, MyWord);
                R = Write(&TDM::AddNewFromThread, MyWord);
                if (!R.Ok)
                    StepLog(QStringLiteral(" SaveNewWord error : message: ") + R.eMessage +
                            QStringLiteral(" word=") + t.word);
                return nullptr;
            }
            // Refers to found.Word, not to MyWord, so the stored texts and flags can still be read
            // below while MyWord is being changed.
            const TeWord& stored = found.Word;
            StepLog(QStringLiteral(" MyWord.translated : ") + MyWord.translated +
                    QStringLiteral(" WTransl : ") + stored.translated);
            MyWord = stored;
            MyWord.transkript = MergeTranslations(t.transkr, stored.transkript);
            MyWord.translated = MergeTranslations(t.transl, stored.translated);
            // One part of speech at most: the first the line names or the word has.
            TeWord named;
            SetPartFlag(t.Part, named);
            bool TeWord::*const order[] = {&TeWord::adjective, &TeWord::adverb, &TeWord::noun,
                                           &TeWord::pverb,     &TeWord::phr,    &TeWord::verb};
            bool set = false;
            for (auto f : order) {
                // The array's order decides, not where the flag came from. With named.verb and
                // stored.noun set, noun comes first and is kept, and verb is then written as false
                // because set is already true.
                MyWord.*f = !set && (named.*f || stored.*f);
                set = set || MyWord.*f;
            }
            const QString edit =
                QStringLiteral(" edit word : ") + QString::number(MyWord.N) + QStringLiteral("; ") +
                MyWord.word + QStringLiteral("; ") + MyWord.transkript + QStringLiteral("; ") +
                MyWord.translated + QStringLiteral("; ") + flagDigit(MyWord.noun) +
                QStringLiteral("; ") + flagDigit(MyWord.verb) + QStringLiteral("; ") +
                flagDigit(MyWord.adjective) + QStringLiteral("; ") + flagDigit(MyWord.adverb) +
                QStringLiteral("; ") + flagDigit(MyWord.pverb) + QStringLiteral("; ") +
                flagDigit(MyWord.phr) + QStringLiteral(" wPart=") + t.Part;
            StepLog(edit);
            R = Write(&TDM::SecondShortEditWord, MyWord);
            if (!R.Ok)
                StepLog(edit);
            return nullptr;
        });
}

// ---------------------------------------------------------------- irregular verbs

void TImportIrregVerbsThread::Execute() {
    Run(
        true, [this] { return QString::number(Count() - 1) + QStringLiteral(" words imported"); },
        [this](const QString& line, qint64 index) -> const char* {
            EmptyWord(MyWord);
            const TWordFromIrreg v = ParseIrregLine(line);
            if (v.word.isEmpty())
                return kNoWord;
            StepLog(line);
            // The raw line and the line rebuilt from the parsed fields stand one below the other
            // in the log, so a wrong split can be seen there.
            StepLog(RebuiltIrregLine(v, ClampToInt(index)));
            QStringList forms2, trans2, forms3, trans3;
            // Each form has three slots for variants. Words and transcriptions are collected in
            // the same order, so slot i of one list belongs to slot i of the other.
            for (int i = 0; i < 3; ++i) {
                forms2 << v.verb2[i].w;
                trans2 << v.verb2[i].t;
                forms3 << v.verb3[i].w;
                trans3 << v.verb3[i].t;
            }
            TWordLookup found;
            const bool looked = LookUp(v.word, found);
            Pause(ShortPause);
            if (!looked)
                return nullptr;
            if (!found.Found) {
                MyWord.word = v.word;
                MyWord.transkript = v.transkript;
                MyWord.translated = v.translated;
            } else {
                MyWord = found.Word;
                // An empty column leaves the stored value as it is. A transcription from the list
                // replaces the stored one, while a translation is merged with it.
                if (!v.transkript.isEmpty())
                    MyWord.transkript = v.transkript;
                if (!v.translated.isEmpty())
                    MyWord.translated =
                        found.Word.translated.isEmpty()
                            ? v.translated
                            : MergeTranslations(v.translated, found.Word.translated);
            }
            // Set for new and known words alike. The second and third forms below also replace
            // whatever was stored; they are not merged.
            MyWord.verb = MyWord.irregular = true;
            MyWord.verb2 = JoinVariants(forms2);
            MyWord.transkript2 = JoinVariants(trans2);
            MyWord.verb3 = JoinVariants(forms3);
            MyWord.transkript3 = JoinVariants(trans3);
            const QString summary = MyWord.word + QStringLiteral("; ") + MyWord.transkript +
                                    QStringLiteral("; ") + MyWord.translated;
            // MyWord is complete at this point in both cases; what is left is whether to add a
            // record or to change the one found.
            if (!found.Found) {
                R = Write(&TDM::AddNewFromThread, MyWord);
                StepLog(QStringLiteral(" new word : ") + summary);
                if (!R.Ok)
                    StepLog(QStringLiteral(" SaveNewWord error : message: ") + R.eMessage +
                            QStringLiteral(" word=") + v.word);
            } else {
                StepLog(QStringLiteral(" edit word : ") + summary);
                R = Write(&TDM::EditWordFromThread, MyWord);
                if (!R.Ok)
                    StepLog(QStringLiteral(" SaveWord error : message: ") + R.eMessage +
                            QStringLiteral(" word=") + v.word);
            }
            return nullptr;
        });
}
