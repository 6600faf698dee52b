// The word list: its own read-only attachment, its statement's checks and its loads.
#include "uDM.h"

#include "uDMPrivate.h"
#include "uSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

using namespace dm_private;

const QStringList& TDM::ListColumns() {
    static const QStringList columns = {"N",          "word",        "transkript",
                                        "translated", "verb2",       "transkript2",
                                        "verb3",      "transkript3", "hidden"};
    return columns;
}

namespace {

// A statement of the word list must be one select; a trailing ";" is forgiven.
QString listStatementText(const QString& text) {
    QString t = text.trimmed();
    while (t.endsWith(QLatin1Char(';')))
        t = t.left(t.size() - 1).trimmed();
    return t;
}

// The first word of a statement, past blanks and comments, in upper case.
QString firstKeyword(const QString& s) {
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s.mid(i, 2) == QLatin1String("--")) {
            const qsizetype e = s.indexOf(QLatin1Char('\n'), i);
            i = e < 0 ? s.size() : e + 1;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? s.size() : e + 2;
        } else {
            break;
        }
    }
    qsizetype j = i;
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
        ++j;
    return s.mid(i, j - i).toUpper();
}

// The plan of a query that reads one stream of one table (no join, union,
// subquery or derived table).
const QRegularExpression kOneStreamPlan(QStringLiteral(
    R"(^PLAN (SORT )?\([\w$]+ (NATURAL|INDEX \([^()]*\)|ORDER [\w$]+( INDEX \([^()]*\))?)\)$)"));

QString onlyOneSelect() {
    return QString::fromUtf8(
        "Список слов можно получить только одним запросом SELECT; запрос не выполнен.");
}

// Required columns that are not the table's own columns of the same name (an
// expression, a column of another source or of another name under that alias).
QStringList foreignListColumns(const TIBSQL& q) {
    QStringList foreign;
    const QStringList aliases = q.FieldNames();
    for (const QString& c : TDM::ListColumns()) {
        for (int i = 0; i < aliases.size(); ++i) {
            if (aliases[i].compare(c, Qt::CaseInsensitive) != 0)
                continue;
            if (q.FieldRelation(i).compare(QLatin1String("WORDS"), Qt::CaseInsensitive) != 0 ||
                q.FieldOrigin(i).compare(c, Qt::CaseInsensitive) != 0) {
                foreign << c;
                break;
            }
        }
    }
    return foreign;
}

// The word numbers a list load has met. Numbers come from a generator, so they
// are mostly small and dense: a bit each is much cheaper than a hash of them.
class TSeenNumbers {
public:
    // False when n was already there.
    bool Insert(qint64 n) {
        if (n < 0 || n >= kDenseLimit) {
            const qsizetype before = sparse_.size();
            sparse_.insert(n);
            return sparse_.size() != before;
        }
        const size_t i = static_cast<size_t>(n);
        if (i >= dense_.size())
            dense_.resize(std::min<size_t>(std::max(i + 1, dense_.size() * 2), kDenseLimit));
        if (dense_[i])
            return false;
        dense_[i] = true;
        return true;
    }

private:
    static constexpr qint64 kDenseLimit = qint64(1) << 24; // 2 MiB of bits at most
    std::vector<bool> dense_;
    QSet<qint64> sparse_;
};

// Drops input to every window while a long list loads, as a modal window would;
// a window that runs its own event loop meanwhile (a message) takes input.
class TInputBlocker : public QObject {
public:
    bool eventFilter(QObject*, QEvent* e) override {
        if (QThread::currentThread()->loopLevel() > level_)
            return false;
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            return e->spontaneous(); // the window manager's close button
        default:
            return false;
        }
    }

private:
    const int level_ = QThread::currentThread()->loopLevel();
};

} // namespace

void TDM::DetachReader() {
    Session s(*this);
    detachReaderLocked();
}

// Ends a load of the list: its statements closed, its snapshot given back.
void TDM::endListReadLocked() {
    qWords.Close();
    qListCheck.Close();
    rollbackQuietly(TRWords);
}

void TDM::detachReaderLocked(bool broken) {
    endListReadLocked();
    // Dropping the statements before their attachment; they prepare again on the next load.
    qWords.SetSQL(qWords.SQL());
    qListCheck.SetSQL(qListCheck.SQL());
    if (broken) {
        IBReader.Abandon();
        return;
    }
    try {
        IBReader.Close();
    } catch (const EIBError&) {
    }
}

// The list's reader holds SELECT on the table of words and nothing else. Bases made
// before it existed get the grant here, through the owner's connection.
void TDM::attachReaderLocked() {
    if (IBReader.Connected())
        return;
    const QString reader = QString::fromLatin1(kWordListReader);
    if (reader.compare(userName_, Qt::CaseInsensitive) == 0)
        throw EIBError(QString::fromUtf8("Пользователь базы \"%1\" зарезервирован для чтения "
                                         "списка слов; укажите другого пользователя.")
                           .arg(userName_));
    {
        TIBTransaction tr(&IBDatabase1, writeOptions());
        tr.StartTransaction();
        TIBQuery q(&IBDatabase1, &tr, QStringLiteral("qReaderGrant"));
        q.SetSQL(QStringLiteral("select count(*) from rdb$user_privileges where rdb$user = "
                                "'%1' and rdb$relation_name = 'WORDS' and rdb$privilege = 'S' "
                                "and rdb$field_name is null")
                     .arg(reader));
        q.ExecQuery();
        const bool granted = !q.Eof() && q.Fields(0).AsInteger() > 0;
        q.Close();
        if (!granted) {
            q.SetSQL(QStringLiteral("grant select on words to user %1").arg(reader));
            q.ExecQuery();
        }
        tr.Commit();
    }
    IBReader.DatabaseName = IBDatabase1.DatabaseName;
    // A server asks the reader for its password; the embedded engine checks none.
    IBReader.Params =
        LoginParams(reader, readerPassword_, IBReader.IsServer() ? connectTimeout_ : 0);
    IBReader.Open();
    // The guard holds only if the reader cannot move the word numbers (a grant to
    // PUBLIC, say, would let it): refuse to read through it then.
    bool mayUseGenerator = false;
    {
        TIBTransaction tr(&IBReader, {QStringLiteral("read"), QStringLiteral("concurrency")});
        tr.StartTransaction();
        TIBQuery probe(&IBReader, &tr);
        probe.SetSQL(QStringLiteral("select gen_id(NUMWORD, 0) from rdb$database"));
        try {
            probe.ExecQuery();
            mayUseGenerator = true;
        } catch (const EIBError&) {
        }
        probe.Close();
        tr.Commit();
    }
    if (mayUseGenerator) {
        detachReaderLocked();
        throw EIBError(QString::fromUtf8("Пользователь %1 может изменять генератор NUMWORD "
                                         "(права в базе шире, чем SELECT на WORDS); "
                                         "список слов не загружен.")
                           .arg(reader));
    }
}

bool TDM::RefreshTable(int num, const QString& sqlText, const QString& kWord) {
    if (listLoading_) { // asked from an event handled while a list loads
        deferred_ = {true, num, sqlText, kWord};
        return false;
    }
    listLoading_ = true;
    cdsWords.DisableControls();
    // The grid hears of the new rows after the lock is let go, so what it runs on a
    // move of the cursor may use the store.
    const bool loaded = refreshLocked(num, sqlText, kWord);
    cdsWords.EnableControls();
    listLoading_ = false;
    if (deferred_.pending) {
        const Deferred d = std::exchange(deferred_, Deferred{});
        RefreshTable(d.num, d.sqlText, d.kWord);
    }
    return loaded;
}

bool TDM::refreshLocked(int num, const QString& sqlText, const QString& kWord) {
    Session s(*this);
    const QString previousText = qWords.SQL();
    const int previousRecNo = cdsWords.RecNo();
    try {
        if (!sqlText.isEmpty())
            qWords.SetSQL(listStatementText(sqlText));
        attachReaderLocked();
        TRWords.StartTransaction();
        // Preparing runs nothing; the engine names a mistake in the text. A block of
        // procedure language passes as a select, so the text itself must be one.
        const QString first = firstKeyword(qWords.SQL());
        const bool selectText = first == QLatin1String("SELECT") || first == QLatin1String("WITH");
        int type = 0;
        try {
            type = qWords.StatementType();
        } catch (const EIBError& e) {
            if (!selectText)
                throw EIBError(onlyOneSelect() + QLatin1Char('\n') + e.Message());
            throw;
        }
        if (type != 1 /* select */ || !selectText)
            throw EIBError(onlyOneSelect());
        QStringList missing;
        for (const QString& c : ListColumns())
            if (qWords.FieldIndex(c) < 0)
                missing << c;
        if (!missing.isEmpty())
            throw EIBError(QString::fromUtf8("В результате запроса нет нужных столбцов: ") +
                           missing.join(QStringLiteral(", ")) + QLatin1Char('.'));
        if (const QStringList foreign = foreignListColumns(qWords); !foreign.isEmpty())
            throw EIBError(QString::fromUtf8("Столбцы %1 должны быть столбцами таблицы WORDS, "
                                             "а не выражениями или столбцами других "
                                             "источников; запрос не выполнен.")
                               .arg(foreign.join(QStringLiteral(", "))));

        // Every row must be a stored word, each at most once: the commands act on a
        // row by its number. So the list can never hold more rows than the table.
        // A query of one stream of the table gives each stored row as it is; any
        // other (joins, unions, subqueries) is checked against the stored words.
        const bool oneStream = kOneStreamPlan.match(qWords.Plan()).hasMatch();
        QHash<qint64, QString> stored;
        if (!oneStream) {
            qListCheck.ExecQuery();
            for (; !qListCheck.Eof(); qListCheck.Next())
                stored.insert(qListCheck.Fields(0).AsInteger(), qListCheck.Fields(1).AsString());
            qListCheck.Close();
        }
        TSeenNumbers seen;

        QElapsedTimer clock;
        clock.start();
        qint64 lastPump = 0;
        struct Busy {
            const std::function<void(bool)>& report;
            bool shown = false;
            ~Busy() {
                if (shown)
                    report(false);
            }
        } busy{ListBusy};
        const bool mayPump = QCoreApplication::instance() &&
                             QThread::currentThread() == QCoreApplication::instance()->thread();

        qWords.ExecQuery();
        const QStringList fields = qWords.FieldNames();
        const int nCol = qWords.FieldIndex(QStringLiteral("N"));
        const int wordCol = qWords.FieldIndex(QStringLiteral("word"));
        TTableLoader rows(fields, cdsWords);
        std::vector<TIBValueKind> kinds; // the same on every row
        for (int i = 0; i < fields.size(); ++i)
            kinds.push_back(qWords.Fields(i).Kind());
        for (; !qWords.Eof(); qWords.Next()) {
            const TIBField nField = qWords.Fields(nCol);
            // Only the checks read the word alone, and mostly only to name it.
            const auto currentWord = [&] { return qWords.Fields(wordCol).AsString(); };
            if (nField.IsNull())
                throw EIBError(QString::fromUtf8("В результате запроса есть строка без номера "
                                                 "слова (N), слово \"%1\"; список не загружен.")
                                   .arg(currentWord()));
            const qint64 n = nField.AsInteger();
            if (!oneStream) {
                const QString word = currentWord();
                const auto it = stored.constFind(n);
                if (it == stored.constEnd())
                    throw EIBError(QString::fromUtf8("В результате запроса у слова \"%1\" номер "
                                                     "%2, а в базе нет слова с таким номером; "
                                                     "список не загружен.")
                                       .arg(word)
                                       .arg(n));
                if (*it != word)
                    throw EIBError(QString::fromUtf8("В результате запроса у слова \"%1\" номер "
                                                     "%2, а в базе это номер слова \"%3\"; список "
                                                     "не загружен.")
                                       .arg(word)
                                       .arg(n)
                                       .arg(*it));
            }
            if (!seen.Insert(n))
                throw EIBError(
                    QString::fromUtf8("Запрос возвращает слово \"%1\" (номер %2) больше одного "
                                      "раза, а в списке каждое слово стоит один раз; список "
                                      "не загружен.")
                        .arg(currentWord())
                        .arg(n));
            // As plain values, not variants: a variant per value costs more than the
            // rest of the row's work together.
            for (int i = 0; i < fields.size(); ++i) {
                const TIBField f = qWords.Fields(i);
                if (f.IsNull())
                    rows.AddNull(i);
                else if (kinds[i] == TIBValueKind::Integer)
                    rows.AddInteger(i, f.AsInteger());
                else if (kinds[i] == TIBValueKind::Text)
                    rows.AddUtf8(i, f.AsUtf8());
                else
                    rows.AddValue(i, f.AsVariant());
            }
            rows.EndRow();
            if (mayPump && (rows.Count() & 63) == 0 &&
                clock.elapsed() - lastPump >= ListPumpInterval) {
                s.Unlocked([&busy] {
                    if (!busy.shown && busy.report) {
                        busy.shown = true;
                        busy.report(true);
                    }
                    TInputBlocker blocker;
                    QCoreApplication::instance()->installEventFilter(&blocker);
                    QCoreApplication::processEvents();
                    QCoreApplication::instance()->removeEventFilter(&blocker);
                });
                lastPump = clock.elapsed();
                if (!IBReader.Connected()) { // the store shut down meanwhile
                    if (!sqlText.isEmpty())
                        qWords.SetSQL(previousText);
                    deferred_ = Deferred{};
                    return false;
                }
            }
        }
        qWords.Close();
        TRWords.Commit();
        cdsWords.Open(std::move(rows));
        bool found = false;
        if (num != -1)
            found = cdsWords.Locate(QStringLiteral("N"), num);
        else if (!kWord.isEmpty())
            found = cdsWords.FindKey(kWord);
        if (!found && previousRecNo >= 0)
            cdsWords.SetRecNo(previousRecNo); // near where the user was
        return true;
    } catch (const EIBError& e) {
        endListReadLocked();
        if (!sqlText.isEmpty() && qWords.SQL() != previousText)
            qWords.SetSQL(previousText); // a refused statement does not stay in force
        showMessage(e.Message());
        return false;
    }
}

bool TDM::FindWordInBase(const QString& word) {
    if (word.isEmpty())
        return false;
    cdsWords.DisableControls();
    const bool found = cdsWords.Active() && cdsWords.FindKey(word);
    cdsWords.EnableControls();
    return found;
}
