/*
 * Turns a word frequency list and Mueller's dictionary into ranked starter words with
 * translations, transcriptions, parts of speech and irregular verb forms. Open has to run first,
 * because it learns from the dictionary itself which marks name a part of speech. Select then
 * drives the work: Candidates maps rows to dictionary keys through CountsFor and adds up their
 * counts, and Word builds the entry for a key. The counting leaves usage_ and totals_ behind, from
 * which Word learns which parts of an entry are really used; without them that step changes
 * nothing. Parsed articles and lookups depend on the dictionary alone, so their caches outlast a
 * recount. WriteExchangeFile saves the finished words.
 */
#include "uStarterBase.h"

#include "store/uFunctions.h"
#include "uDictionary.h"
#include "uExchangeFormat.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace {

constexpr int kMaxEquivalents = 5;
// In characters, the ", " between equivalents included.
constexpr int kMaxTranslation = 150;

// The range 0x0410 to 0x044F runs from "А" to "я"; "Ё" (0x0401) and "ё" (0x0451) lie outside it
// and need their own tests. One such letter anywhere is enough.
bool HasCyrillicText(const QString& s) {
    for (const QChar c : s)
        if ((c >= QChar(0x0410) && c <= QChar(0x044F)) || c == QChar(0x0401) || c == QChar(0x0451))
            return true;
    return false;
}

// People's names: subtitles write them capitalised, and their count is the name's
// even where the dictionary lists a word of that spelling ("Jack", "Bill", "Rose") or a
// slang sense ("John" = "сортир").
const QSet<QString>& PeoplesNames() {
    // Spelled in lower case, because countsFor looks up the lowered word. The capital letter is
    // tested there on the word as the list gives it, so "rose" still counts as a word while "Rose"
    // counts as a name.
    static const QSet<QString> names = {
        QStringLiteral("albert"),   QStringLiteral("ally"),      QStringLiteral("amber"),
        QStringLiteral("anna"),     QStringLiteral("archer"),    QStringLiteral("bailey"),
        QStringLiteral("baker"),    QStringLiteral("beau"),      QStringLiteral("belle"),
        QStringLiteral("ben"),      QStringLiteral("benjamin"),  QStringLiteral("bill"),
        QStringLiteral("billy"),    QStringLiteral("bob"),       QStringLiteral("bobby"),
        QStringLiteral("bond"),     QStringLiteral("boston"),    QStringLiteral("brad"),
        QStringLiteral("buck"),     QStringLiteral("bud"),       QStringLiteral("bullock"),
        QStringLiteral("burke"),    QStringLiteral("buster"),    QStringLiteral("carol"),
        QStringLiteral("caroline"), QStringLiteral("carpenter"), QStringLiteral("carter"),
        QStringLiteral("charley"),  QStringLiteral("charlie"),   QStringLiteral("charlotte"),
        QStringLiteral("chuck"),    QStringLiteral("clarence"),  QStringLiteral("clay"),
        QStringLiteral("cole"),     QStringLiteral("conn"),      QStringLiteral("cooper"),
        QStringLiteral("crane"),    QStringLiteral("cynthia"),   QStringLiteral("daisy"),
        QStringLiteral("dale"),     QStringLiteral("dan"),       QStringLiteral("dean"),
        QStringLiteral("deb"),      QStringLiteral("dexter"),    QStringLiteral("diana"),
        QStringLiteral("dodge"),    QStringLiteral("dolly"),     QStringLiteral("dom"),
        QStringLiteral("drake"),    QStringLiteral("erica"),     QStringLiteral("erin"),
        QStringLiteral("eve"),      QStringLiteral("ewing"),     QStringLiteral("fay"),
        QStringLiteral("felicity"), QStringLiteral("finn"),      QStringLiteral("fisher"),
        QStringLiteral("fleming"),  QStringLiteral("foster"),    QStringLiteral("frank"),
        QStringLiteral("franklin"), QStringLiteral("frost"),     QStringLiteral("gene"),
        QStringLiteral("george"),   QStringLiteral("gilbert"),   QStringLiteral("glen"),
        QStringLiteral("gloria"),   QStringLiteral("grace"),     QStringLiteral("graham"),
        QStringLiteral("grant"),    QStringLiteral("griffin"),   QStringLiteral("hank"),
        QStringLiteral("harper"),   QStringLiteral("harry"),     QStringLiteral("hart"),
        QStringLiteral("heather"),  QStringLiteral("hector"),    QStringLiteral("henry"),
        QStringLiteral("hilary"),   QStringLiteral("holly"),     QStringLiteral("holmes"),
        QStringLiteral("holt"),     QStringLiteral("homer"),     QStringLiteral("hong"),
        QStringLiteral("hopper"),   QStringLiteral("hunter"),    QStringLiteral("iris"),
        QStringLiteral("jack"),     QStringLiteral("jane"),      QStringLiteral("jasmine"),
        QStringLiteral("jay"),      QStringLiteral("jenny"),     QStringLiteral("jerry"),
        QStringLiteral("jersey"),   QStringLiteral("jess"),      QStringLiteral("jill"),
        QStringLiteral("jimmy"),    QStringLiteral("jock"),      QStringLiteral("joe"),
        QStringLiteral("joey"),     QStringLiteral("john"),      QStringLiteral("johnny"),
        QStringLiteral("jonathan"), QStringLiteral("josh"),      QStringLiteral("judy"),
        QStringLiteral("julian"),   QStringLiteral("ken"),       QStringLiteral("kirk"),
        QStringLiteral("kitty"),    QStringLiteral("lance"),     QStringLiteral("lane"),
        QStringLiteral("lee"),      QStringLiteral("leo"),       QStringLiteral("lewis"),
        QStringLiteral("lily"),     QStringLiteral("ling"),      QStringLiteral("lizzie"),
        QStringLiteral("lulu"),     QStringLiteral("lynch"),     QStringLiteral("mac"),
        QStringLiteral("mack"),     QStringLiteral("mark"),      QStringLiteral("martin"),
        QStringLiteral("mason"),    QStringLiteral("maxwell"),   QStringLiteral("merlin"),
        QStringLiteral("mike"),     QStringLiteral("miller"),    QStringLiteral("missy"),
        QStringLiteral("molly"),    QStringLiteral("morris"),    QStringLiteral("murphy"),
        QStringLiteral("nancy"),    QStringLiteral("nelson"),    QStringLiteral("nick"),
        QStringLiteral("noel"),     QStringLiteral("norman"),    QStringLiteral("olive"),
        QStringLiteral("otto"),     QStringLiteral("palmer"),    QStringLiteral("pat"),
        QStringLiteral("patty"),    QStringLiteral("peg"),       QStringLiteral("perry"),
        QStringLiteral("peter"),    QStringLiteral("phoebe"),    QStringLiteral("pierce"),
        QStringLiteral("piper"),    QStringLiteral("polly"),     QStringLiteral("porter"),
        QStringLiteral("potter"),   QStringLiteral("randy"),     QStringLiteral("ray"),
        QStringLiteral("reed"),     QStringLiteral("rick"),      QStringLiteral("robin"),
        QStringLiteral("rocky"),    QStringLiteral("roger"),     QStringLiteral("roland"),
        QStringLiteral("rose"),     QStringLiteral("ruby"),      QStringLiteral("rusty"),
        QStringLiteral("ruth"),     QStringLiteral("sal"),       QStringLiteral("sally"),
        QStringLiteral("sammy"),    QStringLiteral("samuel"),    QStringLiteral("sandy"),
        QStringLiteral("sawyer"),   QStringLiteral("shelly"),    QStringLiteral("shepherd"),
        QStringLiteral("sherry"),   QStringLiteral("sissy"),     QStringLiteral("skinner"),
        QStringLiteral("smith"),    QStringLiteral("sonny"),     QStringLiteral("spencer"),
        QStringLiteral("spike"),    QStringLiteral("stark"),     QStringLiteral("stern"),
        QStringLiteral("sue"),      QStringLiteral("ted"),       QStringLiteral("terry"),
        QStringLiteral("thomas"),   QStringLiteral("tiffany"),   QStringLiteral("toby"),
        QStringLiteral("tom"),      QStringLiteral("tommy"),     QStringLiteral("tony"),
        QStringLiteral("trey"),     QStringLiteral("troy"),      QStringLiteral("tucker"),
        QStringLiteral("turner"),   QStringLiteral("van"),       QStringLiteral("victor"),
        QStringLiteral("victoria"), QStringLiteral("violet"),    QStringLiteral("virginia"),
        QStringLiteral("wade"),     QStringLiteral("walker"),    QStringLiteral("warren"),
        QStringLiteral("weaver"),   QStringLiteral("woody"),
    };
    return names;
}

// Parts that say nothing of their own: no Russian text and no reference.
bool IsEmptyPart(const TPart& p) {
    // References are sought in the lead and the first sense alone; value(0) gives an empty text
    // when there are no senses. Russian text in any sense is enough to keep the part.
    const QString all = p.lead + QLatin1Char(' ') + p.senses.join(QLatin1Char(' '));
    return !HasCyrillicText(all) && ReferenceIn(p.lead).IsEmpty() &&
           ReferenceIn(p.senses.value(0)).IsEmpty();
}

// A part every text of which names a base word ("_p. от go 1"): the base, else empty.
TReference FormPart(const TPart& p) {
    TReference first;
    const QStringList leaves = p.Leaves();
    for (int i = 0; i < leaves.size(); ++i) {
        // With no senses the only leaf is the lead, whose marks were already cut off into p.marks,
        // so they are handed over separately. A sense still carries its own marks in its text, and
        // the section's marks would mislead there.
        const TReference r = FormOf(leaves[i], p.senses.isEmpty() ? p.marks : QStringList{});
        // One text that names no base makes the whole part an ordinary one, so a section mixing a
        // form with real senses is still translated.
        if (r.IsEmpty())
            return {};
        if (first.IsEmpty())
            first = r;
    }
    // When the texts name different bases, the first one stands for the part.
    return first;
}

// A part gives something to translate with: equivalents, an article's name or a
// reference.
bool HasEquivalents(const TPart& p) {
    // An article's name counts even where the text holds no equivalent, because TranslationOf adds
    // that name by itself.
    if (!ArticleName(p).isEmpty())
        return true;
    for (const QString& leaf : p.Leaves())
        if (!SenseEquivalents(leaf, 1).isEmpty() || !ReferenceIn(leaf).IsEmpty())
            return true;
    return false;
}

// The gate for parts with a meaning of their own. Ordering, translating, the sense list and the
// CEFR step all use it, so a change here moves all of them together.
bool IsSourcePart(const TPart& p) {
    return !IsLetterPart(p) && !IsAffixPart(p) && !IsEmptyPart(p) && FormPart(p).IsEmpty();
}

// The parts without the senses and sections marked dialectal, obsolete, rare, slang or
// coarse ("crap": "_диал. гречиха" before "_разг. чепуха").
QList<TPart> Mainstream(const QList<TPart>& parts) {
    // Works on copies, so the caller's list keeps its marginal senses for the second attempt in
    // Word. Parts that are no source pass through untouched, since they may still give an
    // article's name. A part whose senses are all marginal is dropped whole; left with an empty
    // sense list, its Leaves would fall back to the lead.
    QList<TPart> out;
    for (TPart p : parts) {
        if (IsSourcePart(p)) {
            if (HasMarginalMark(p.marks))
                continue;
            if (!p.senses.isEmpty()) {
                QStringList kept;
                for (const QString& sense : p.senses)
                    if (!IsMarginalSense(sense))
                        kept << sense;
                if (kept.isEmpty())
                    continue;
                p.senses = kept;
            }
        }
        out << p;
    }
    return out;
}

} // namespace

// Expects lower case. These are the pieces left when a contraction is split at its apostrophe,
// such as "don" and "t" from "don't". Since countsFor asks this before any lookup, "won" and "don"
// are dropped although they are also words.
bool IsFragment(const QString& w) {
    static const QSet<QString> fragments = {
        QStringLiteral("s"),      QStringLiteral("t"),       QStringLiteral("m"),
        QStringLiteral("d"),      QStringLiteral("ll"),      QStringLiteral("re"),
        QStringLiteral("ve"),     QStringLiteral("don"),     QStringLiteral("didn"),
        QStringLiteral("doesn"),  QStringLiteral("isn"),     QStringLiteral("wasn"),
        QStringLiteral("aren"),   QStringLiteral("weren"),   QStringLiteral("haven"),
        QStringLiteral("hasn"),   QStringLiteral("hadn"),    QStringLiteral("couldn"),
        QStringLiteral("wouldn"), QStringLiteral("shouldn"), QStringLiteral("mustn"),
        QStringLiteral("mightn"), QStringLiteral("needn"),   QStringLiteral("shan"),
        QStringLiteral("ain"),    QStringLiteral("won"),     QStringLiteral("em"),
        QStringLiteral("ca"),     QStringLiteral("wo"),
    };
    // Of the one-letter words just "a" and "i" go on to the dictionary; an empty string is no
    // fragment and is looked up like any other word.
    if (w.size() == 1)
        return w != QLatin1String("a") && w != QLatin1String("i");
    return fragments.contains(w);
}

// Reads lines of a word, a tab and a count. The rows are cleared at once, so a failure leaves no
// old ones behind, and error must point to a string because it is written without a test. The word
// keeps its case, which the test for people's names depends on.
bool ReadFrequencies(const QString& path, QList<TFrequencyRow>& rows, QString* error) {
    rows.clear();
    QFile f(path);
    if (!f.exists()) {
        *error = QStringLiteral("frequency list %1 not found").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open frequency list %1: %2").arg(path, f.errorString());
        return false;
    }
    const QString text = QString::fromUtf8(f.readAll());
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Trimming also takes off the "\r" of a Windows line end, which would otherwise make the
        // count unreadable when it is the last column.
        const QStringList cols = line.trimmed().split(QLatin1Char('\t'));
        if (cols.size() < 2 || cols[0].isEmpty())
            continue;
        bool ok = false;
        const qint64 count = cols[1].toLongLong(&ok);
        // A second column that is no whole number, such as a heading's, drops the line without an
        // error; the list fails only when no row is left.
        if (ok)
            rows.append({cols[0], count});
    }
    if (rows.isEmpty()) {
        *error = QStringLiteral("frequency list %1 holds no rows").arg(path);
        return false;
    }
    return true;
}

bool TStarterBase::Open(const QString& dictFile, const QString& indexFile, QString* error) {
    if (!dict_.Open(dictFile, indexFile, error))
        return false;
    // Keys that start with "_" are the dictionary's own entries for its marks. Reading them here
    // spares a fixed table of marks in the code.
    for (const QString& key : dict_.Headwords()) {
        if (!key.startsWith(QLatin1Char('_')))
            continue;
        for (const QString& entry : dict_.Entries(key)) {
            // The entry's first line is the mark as the articles print it, and the lines below it
            // are its meaning. The map is keyed by that line and not by the index key, because
            // PartOfSpeech is asked with marks taken from article text.
            const QString mark = entry.section(QLatin1Char('\n'), 0, 0).trimmed();
            const QString meaning = entry.section(QLatin1Char('\n'), 1).simplified();
            const TPartOfSpeech pos = PartOfSpeechOfMeaning(meaning);
            if (pos != TPartOfSpeech::None)
                marks_.insert(mark, pos);
        }
    }
    // Without marks nearly every part would come out with no part of speech, so an empty map
    // counts as a failed opening.
    if (marks_.isEmpty()) {
        *error = QStringLiteral("dictionary %1 lists no part-of-speech marks").arg(indexFile);
        return false;
    }
    return true;
}

TPartOfSpeech TStarterBase::PartOfSpeech(const QString& mark) const {
    // Mueller's few unmarked particles ("yeah [jɛɜ] part").
    if (mark == QLatin1String("part"))
        return TPartOfSpeech::Other;
    // Labels that name no part of speech were left out by Open, so they and unknown marks both
    // give None.
    return marks_.value(mark, TPartOfSpeech::None);
}

// Parses an entry on first use and keeps the result. The reference points into the cache, so
// finish with it before asking for another key, or copy the list as ContentOrder does. A key
// without entries is remembered as an empty list.
const QList<TArticle>& TStarterBase::Articles(const QString& key) {
    auto it = articles_.find(key);
    if (it == articles_.end()) {
        QList<TArticle> list;
        for (const QString& entry : dict_.Entries(key))
            list << ParseArticle(entry);
        it = articles_.insert(key, list);
    }
    return *it;
}

// Gives the spelling under which the index files a lower-case word, or empty. Keys with "_" are
// marks and those with "00-" are dictd's own information entries, so neither may pass for a word.
// The exact spelling is tried first, then one with a full stop ("mr" gives "mr."), then one
// without spaces ("o. k." gives "o.k.").
QString TStarterBase::IndexKey(const QString& w) const {
    if (w.isEmpty() || w.startsWith(QLatin1Char('_')) || w.startsWith(QLatin1String("00-")))
        return {};
    if (dict_.Contains(w))
        return w;
    // "Mr" is filed as "mr.", "O. K." as "o.k."
    for (const QString& other : {w + QLatin1Char('.'), QString(w).remove(QLatin1Char(' '))})
        if (dict_.Contains(other))
            return other;
    return {};
}

// Decides whether a spelling is a word of its own, a form of another word, or neither. The key is
// filled in whenever the index has one, so callers must test kind before they use it.
TStarterBase::TLookup TStarterBase::Lookup(const QString& w) {
    if (const auto it = lookups_.constFind(w); it != lookups_.constEnd())
        return *it;
    TLookup l;
    l.key = IndexKey(w);
    if (!l.key.isEmpty()) {
        bool content = false;
        bool formFirst = false;
        bool smallNoun = true; // the content is a noun's, in few words
        qsizetype contentSize = 0;
        TReference base;
        for (const TArticle& a : Articles(l.key))
            for (const TPart& p : a.parts) {
                if (IsLetterPart(p) || IsAffixPart(p) || IsEmptyPart(p))
                    continue;
                // A part either names a base or brings content. Content wins in the end, apart
                // from the small noun case below, so a spelling that is both usually stays a word.
                const TReference form = FormPart(p);
                if (form.IsEmpty()) {
                    // "approved", "said": a participle, and an adjective only in a phrase
                    if (!HasEquivalents(p))
                        continue;
                    content = true;
                    contentSize += p.size;
                    // Stays true only while each content part carries "_n."; a single verb or
                    // adjective part makes the spelling a word in its own right.
                    smallNoun = smallNoun && p.marks.contains(QStringLiteral("_n."));
                } else {
                    // True only when the form comes before any content, so a noun listed first is
                    // not overruled by a form after it.
                    if (!content && base.IsEmpty())
                        formFirst = true;
                    if (base.IsEmpty())
                        base = form;
                }
            }
        // "are": first the form of "be", then a rare noun ("ар"); the form is the word.
        if (content && formFirst && smallNoun && contentSize < 150)
            content = false;
        // A base equal to the word itself is refused, since following it would lead straight back
        // here; such a spelling stays neither word nor form.
        if (content)
            l.kind = TKind::Word;
        else if (!base.IsEmpty() && base.word.toLower() != w)
            l = {TKind::Form, l.key, base.word.toLower(), base};
    }
    lookups_.insert(w, l);
    return l;
}

// Adds the test for coarse words to countsFor and lets counts be null. A coarse word has by then
// been tallied as a form where it was one, so the vulgar count comes on top of the form counts and
// the counters can overlap.
QString TStarterBase::CountsFor(const QString& word, TStarterCounts* counts, qint64 count) {
    TStarterCounts ignored;
    if (!counts)
        counts = &ignored;
    const QString key = countsFor(word, counts, count);
    if (!key.isEmpty() && isCoarse(key)) {
        ++counts->vulgar;
        return {};
    }
    return key;
}

// True when all parts of all articles under the key are marked coarse. One unmarked part keeps the
// word, and a key without parts is not coarse.
bool TStarterBase::isCoarse(const QString& key) {
    const QList<TArticle>& articles = Articles(key);
    bool any = false;
    for (const TArticle& a : articles)
        for (const TPart& p : a.parts) {
            if (!p.marks.contains(QStringLiteral("_груб.")))
                return false;
            any = true;
        }
    return any;
}

// Finds the key whose count a row adds to, or empty with the reason tallied. The order matters:
// fragments and names go first because the dictionary may hold the same spelling, then the
// spelling's own entry, then the base it names, and the regular endings are tried last. So a word
// the dictionary lists is not cut down to a shorter one.
QString TStarterBase::countsFor(const QString& word, TStarterCounts* counts, qint64 count) {
    const QString w = word.toLower();
    if (IsFragment(w)) {
        ++counts->fragments;
        return {};
    }
    if (!word.isEmpty() && word[0].isUpper() && PeoplesNames().contains(w)) {
        ++counts->names;
        return {};
    }
    TLookup l = Lookup(w);
    if (l.kind == TKind::Word)
        return l.key;
    if (l.kind == TKind::Form) {
        const TReference form = l.form;
        // A form of a form ("gotten" -> "get") is followed a few steps at most.
        int steps = 0;
        // steps ends as the number of bases followed: 1 when the first base is already a word. The
        // limit of three also ends a circle of entries that point to each other.
        for (; steps < 3 && l.kind == TKind::Form; ++steps)
            l = Lookup(l.base);
        if (l.kind == TKind::Word) {
            ++counts->pointerForms;
            // The homonym and section in a reference belong to the entry it names. After a longer
            // chain they would describe the word in the middle and not the final key, so nothing
            // is recorded then.
            if (steps == 1)
                usage_[l.key].append({form, count});
            return l.key;
        }
        // Either the base has no usable entry, or the chain was still at a form when the steps ran
        // out.
        ++counts->missing;
        return {};
    }
    // The likeliest base the dictionary holds, unless a later one is used ten times as
    // much ("letting" is "let", not "Lett"; "does" is "do", not "doe").
    TLookup chosen;
    QString chosenBase;
    // A later base replaces the one held now, not the first one tried. If the held base was
    // counted 50 times, a later one needs 500; if it was not in the list at all, the max with 1
    // makes that 10. rowCounts_ must therefore be complete before the first row is mapped.
    for (const QString& base : RegularBases(w)) {
        const TLookup b = Lookup(base);
        if (b.kind != TKind::Word)
            continue;
        if (chosen.key.isEmpty() ||
            rowCounts_.value(base) >= 10 * std::max<qint64>(1, rowCounts_.value(chosenBase))) {
            chosen = b;
            chosenBase = base;
        }
    }
    if (!chosen.key.isEmpty()) {
        ++counts->regularForms;
        // The endings -ed and -ing speak for the verb. Others do not: "calls" may be a noun's
        // plural as well as a verb's form, so it adds to the count but says nothing about the use.
        // No homonym is known here, and PreferUsed picks the verb part itself.
        if (w.endsWith(QLatin1String("ed")) || w.endsWith(QLatin1String("ing"))) {
            TReference verb;
            verb.word = chosenBase;
            verb.verbForm = true;
            usage_[chosen.key].append({verb, count});
        }
        return chosen.key;
    }
    ++counts->missing;
    return {};
}

// Orders the articles under a key by how much they can give the word w. The list is a copy, so the
// cache stays in the dictionary's order.
QList<TArticle> TStarterBase::ContentOrder(const QString& key, const QString& w) {
    QList<TArticle> list = Articles(key);
    // Content weighs 2 and the exact spelling 1, so an article with content under another spelling
    // (2) goes before an empty one spelled just like w (1). Only equal ranks are compared by the
    // total length of their sections.
    const auto rank = [&](const TArticle& a) {
        int r = 0;
        if (std::any_of(a.parts.begin(), a.parts.end(), IsSourcePart))
            r += 2;
        if (a.headword == w)
            r += 1;
        return r;
    };
    std::stable_sort(list.begin(), list.end(), [&](const TArticle& a, const TArticle& b) {
        const int ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra > rb;
        qsizetype sa = 0, sb = 0;
        for (const TPart& p : a.parts)
            sa += p.size;
        for (const TPart& p : b.parts)
            sb += p.size;
        return sa > sb;
    });
    return list;
}

// Joins equivalents from the parts into one line, within the limits on number and length. The
// order of parts decides what comes first, so callers sort them beforehand. The result may be
// empty, which Word takes as the sign to try another source.
QString TStarterBase::TranslationOf(const QList<TPart>& parts, bool phrases) const {
    QStringList items;
    int length = 0;
    bool full = false;
    const auto add = [&](const QStringList& got) {
        int added = 0;
        for (QString item : got) {
            // Done before the comparison, so that duplicates are sought in the form in which items
            // are stored.
            item.replace(QLatin1Char(';'), QLatin1Char(','));
            if (full || items.contains(item, Qt::CaseInsensitive))
                continue;
            const int extra = int(item.size()) + (items.isEmpty() ? 0 : 2);
            // The first item that does not fit closes the list for good, even if a shorter one
            // follows. With 145 characters held, an item of 4 needs 2 more for the separator and
            // makes 151, over the limit of 150.
            if (length + extra > kMaxTranslation || items.size() >= kMaxEquivalents) {
                full = true;
                continue;
            }
            items << item;
            length += extra;
            ++added;
        }
        // Counts just the new items, so takeFrom can tell a sense that only repeats others from
        // one that gave something.
        return added;
    };

    struct TSource {
        QStringList leaves;
        qsizetype size = 0;
        // The next leaf to read. It is kept between the rounds, so no sense is read twice.
        int next = 0;
        bool explained = false;
    };
    QList<TSource> sources;
    for (const TPart& p : parts) {
        const QString article = ArticleName(p);
        // An article's name goes in while the sources are still being gathered, and so stands
        // ahead of the other equivalents, even those of an earlier part.
        if (!article.isEmpty() && !IsLetterPart(p))
            add({article});
        if (!IsSourcePart(p))
            continue;
        // "_adv. указывает на: 1) движение дальше, далее, вперёд": each sense goes on
        // the explanation first, the equivalents after it.
        const bool explained = !p.senses.isEmpty() && IsExplanation(p.lead);
        sources.append({p.Leaves(), p.size, 0, explained});
    }
    if (sources.isEmpty())
        return items.join(QStringLiteral(", "));

    // The first part gives two equivalents; when it outweighs every other part (the
    // verb "go" and its rare noun) it gives its second sense's too before the others
    // get one each. Then one more from each part in turn.
    qsizetype others = 0;
    // The largest single part among the others, not their sum. A first part of 400 characters
    // dominates when the largest other has 200, but not when it has 201. A sole part dominates
    // too, since others stays 0.
    for (int i = 1; i < sources.size(); ++i)
        others = std::max(others, sources[i].size);
    const bool dominant = sources[0].size >= 2 * others;
    // Reads on until one sense gives something new or the list is full, so a sense made only of
    // remarks or repeats does not use up the part's turn.
    const auto takeFrom = [&](TSource& s, int cap) {
        while (s.next < s.leaves.size()) {
            const int got = add(SenseEquivalents(s.leaves[s.next++], cap, phrases, s.explained));
            if (got > 0 || full)
                return;
        }
    };
    takeFrom(sources[0], 2);
    if (dominant)
        takeFrom(sources[0], 2);
    for (int i = 1; i < sources.size(); ++i)
        takeFrom(sources[i], 1);
    // Ends because each turn moves some part on by at least one leaf; when all leaves are read,
    // more stays false.
    for (bool more = true; more && !full && items.size() < kMaxEquivalents;) {
        more = false;
        for (TSource& s : sources) {
            if (s.next >= s.leaves.size())
                continue;
            more = true;
            takeFrom(s, 1);
        }
    }
    return items.join(QStringLiteral(", "));
}

// Sets flags and clears none, so it can be called for several lists of parts. All marks of a part
// count here, unlike in PartOfSpeechOf, which stops at the first. Parts that are forms or affixes
// count as well; only those about letters are left out.
void TStarterBase::AddPartsOfSpeech(TeWord& w, const QList<TPart>& parts) const {
    for (const TPart& p : parts) {
        if (IsLetterPart(p))
            continue;
        if (!ArticleName(p).isEmpty())
            w.other = true;
        for (const QString& mark : p.marks) {
            switch (PartOfSpeech(mark)) {
            case TPartOfSpeech::Noun:
                w.noun = true;
                break;
            case TPartOfSpeech::Verb:
                w.verb = true;
                break;
            case TPartOfSpeech::Adjective:
                w.adjective = true;
                break;
            case TPartOfSpeech::Adverb:
                w.adverb = true;
                break;
            case TPartOfSpeech::Numeral:
                w.numeral = true;
                break;
            case TPartOfSpeech::Pronoun:
                w.pronoun = true;
                break;
            case TPartOfSpeech::Preposition:
                w.preposition = true;
                break;
            case TPartOfSpeech::Other:
                w.other = true;
                break;
            case TPartOfSpeech::None:
                break;
            }
        }
    }
}

// A word whose entry only refers to another ("okay = O. K.", "oh см. O II", "lab
// _сокр. от laboratory") takes that entry's translation, and its parts of speech when
// it names none.
QString TStarterBase::ReferencedTranslation(TeWord& w, const QList<TPart>& parts, bool phrases) {
    for (const TPart& p : parts) {
        // A form's reference leads to its base word, which is not a translation of this entry, so
        // such parts are passed over.
        if (IsLetterPart(p) || !FormPart(p).IsEmpty())
            continue;
        for (const QString& text : QStringList{p.lead} + p.senses) {
            const TReference ref = ReferenceIn(text);
            // A reference to the word itself would only bring back the entry that has just failed
            // to give a translation.
            if (ref.IsEmpty() || ref.word.toLower() == w.word.toLower())
                continue;
            QList<TPart> target = ReferencedParts(ref);
            // Two rounds: the entry referred to, and one more that it refers to in turn. The limit
            // also ends two entries that point at each other.
            for (int depth = 0; depth < 2 && !target.isEmpty(); ++depth) {
                const QString t = TranslationOf(target, phrases);
                if (!t.isEmpty()) {
                    // Flags the entry set by its own marks win. That is why Word calls
                    // AddPartsOfSpeech before it comes here.
                    const bool none = !(w.noun || w.verb || w.adjective || w.adverb || w.numeral ||
                                        w.pronoun || w.preposition || w.other);
                    if (none)
                        AddPartsOfSpeech(w, target);
                    return t;
                }
                // A reference to a reference ("Charlie = Charley I").
                TReference next;
                for (const TPart& tp : target)
                    if (next.IsEmpty())
                        next = ReferenceIn(tp.lead);
                // Only leads are searched for the second reference, and the first one found is
                // taken. With none, the empty target ends the loop and the next text is tried.
                target = next.IsEmpty() ? QList<TPart>{} : ReferencedParts(next);
            }
        }
    }
    return {};
}

// Parts the word's frequent forms come from go first: "meant" points to "mean III",
// "wanted" makes "want" a verb first.
TStarterBase::TUse TStarterBase::PreferUsed(const QString& key, QList<TPart>& parts) const {
    // Both maps are filled by Candidates. For a key that was not counted the parts keep their
    // order, and the empty use lets the CEFR levels decide freely.
    const qint64 total = totals_.value(key);
    const QList<TUsage> usage = usage_.value(key);
    if (total <= 0 || usage.isEmpty())
        return {};
    // A verb's forms without a homonym named ("wanted") speak for the largest verb part.
    const TPart* largestVerb = nullptr;
    for (const TPart& p : parts)
        if (p.marks.contains(QStringLiteral("_v.")) && (!largestVerb || p.size > largestVerb->size))
            largestVerb = &p;
    // Keyed by the address of each element, so parts must not be changed until the split below is
    // finished.
    QHash<const TPart*, qint64> weights;
    for (const TPart& p : parts) {
        qint64 n = 0;
        for (const TUsage& u : usage) {
            const TReference& r = u.part;
            // A missing number fits any part. "mean III" has homonym 3 and no section, so its
            // whole count goes to each section of the third homonym; the weights may thus add up
            // to more than the total.
            if (r.homonym || r.section) {
                if ((!r.homonym || r.homonym == p.homonym) &&
                    (!r.section || r.section == p.section))
                    n += u.count;
            } else if (r.verbForm && &p == largestVerb) {
                n += u.count;
            }
        }
        weights.insert(&p, n);
    }
    // A twentieth of the word's count is use enough.
    QList<TPart> used, rest;
    TUse use;
    qint64 most = 0;
    for (const TPart& p : parts) {
        const qint64 n = weights.value(&p);
        (n * 20 >= total ? used : rest) << p;
        // The heaviest used part with a known part of speech speaks for the word. With a total of
        // 1000 a part needs 50 to count as used, and 500 to make the use strong.
        if (n * 20 >= total && n > most && PartOfSpeechOf(p) != TPartOfSpeech::None) {
            most = n;
            use = {PartOfSpeechOf(p), n * 2 >= total};
        }
    }
    // Both halves keep the order they came in, so the sorting by size done in Word still holds
    // within them.
    parts = used + rest;
    return use;
}

// The first mark that names a part of speech decides; labels of style or grammar before it are
// passed over.
TPartOfSpeech TStarterBase::PartOfSpeechOf(const TPart& part) const {
    for (const QString& mark : part.marks)
        if (const TPartOfSpeech pos = PartOfSpeech(mark); pos != TPartOfSpeech::None)
            return pos;
    return TPartOfSpeech::None;
}

// The parts of speech the CEFR list ranks lowest go first ("kid": the A1 noun before the
// B1 verb), unless the forms show the word used as one the list ranks at most a level
// higher ("call": the A1 noun, the A2 verb, "called" and "calling") or as another one for
// half its count or more; the used parts are first already. A word the list knows best
// as an auxiliary ("can", "will") keeps its order: the dictionary explains that use.
void TStarterBase::PreferLevelled(QList<TPart>& parts, const QList<TCefrRow>& rows,
                                  const TUse& use) const {
    // One bit for each part of speech, so that a set of them fits in an unsigned and is tested
    // with a single "and".
    const auto bit = [](TPartOfSpeech pos) { return 1u << int(pos); };
    unsigned present = 0;
    for (const TPart& p : parts)
        if (IsSourcePart(p))
            present |= bit(PartOfSpeechOf(p));
    // Rows for a part of speech the entry cannot translate are left out. Otherwise such a row
    // could set the lowest level and no part would match it.
    QList<TCefrRow> listed;
    for (const TCefrRow& r : rows)
        if (r.pos != TPartOfSpeech::None && (present & bit(r.pos)))
            listed << r;
    const TCefrLevel lowest = LowestLevel(listed);
    if (lowest == TCefrLevel::None)
        return;
    for (const TCefrRow& r : listed)
        if (r.auxiliary && r.level == lowest)
            return;
    unsigned easiest = 0, near = 0;
    for (const TCefrRow& r : listed) {
        if (r.level == lowest)
            easiest |= bit(r.pos);
        // The levels are compared as numbers, one step apart. With A1 as the lowest, near holds
        // the A1 and A2 parts of speech, the easiest ones included.
        if (int(r.level) <= int(lowest) + 1)
            near |= bit(r.pos);
    }
    // For "call" the verb use falls within near, so the order stays. For "kid" the verb is two
    // levels above the noun, so the noun is moved up unless the verb forms make up half the count.
    if (use.pos != TPartOfSpeech::None && ((near & bit(use.pos)) || use.strong))
        return;
    // Stable, so the order by use and by size survives within both groups.
    std::stable_partition(parts.begin(), parts.end(), [&](const TPart& p) {
        return IsSourcePart(p) && (easiest & bit(PartOfSpeechOf(p)));
    });
}

// Other senses to pick a translation from: each sense's first equivalents not in the
// translation, in the dictionary's order, the passed-over senses after the rest.
QStringList TStarterBase::SensesOf(const QList<TArticle>& articles,
                                   const QString& translated) const {
    // At most 12 senses are returned, each with up to 3 equivalents in about 60 characters.
    constexpr int kMaxSenses = 12;
    constexpr int kMaxItems = 3;
    constexpr int kMaxSense = 60;
    // Held in lower case, so comparisons ignore case. It starts with the translation's items and
    // grows with each sense taken, so an equivalent already shown under an earlier sense is not
    // offered again.
    QStringList taken;
    for (const QString& item : translated.split(QStringLiteral(", "), Qt::SkipEmptyParts))
        taken << item.toLower();
    QStringList main, marginal;
    for (const TArticle& a : articles)
        for (const TPart& p : a.parts) {
            if (!IsSourcePart(p))
                continue;
            const bool explained = !p.senses.isEmpty() && IsExplanation(p.lead);
            const bool marginalPart = HasMarginalMark(p.marks);
            for (const QString& leaf : p.Leaves()) {
                QStringList items;
                int length = 0;
                // Asks for six although three are kept, because some of them may already be taken.
                for (QString item : SenseEquivalents(leaf, 6, false, explained)) {
                    item.replace(QLatin1Char(';'), QLatin1Char(','));
                    if (taken.contains(item.toLower()))
                        continue;
                    const int extra = int(item.size()) + (items.isEmpty() ? 0 : 2);
                    // The first item is accepted whatever its length, so a sense with one long
                    // equivalent is not lost. The limit of 60 applies from the second on.
                    if (items.size() >= kMaxItems ||
                        (!items.isEmpty() && length + extra > kMaxSense))
                        break;
                    items << item;
                    length += extra;
                }
                if (items.isEmpty())
                    continue;
                for (const QString& item : items)
                    taken << item.toLower();
                (marginalPart || IsMarginalSense(leaf) ? marginal : main)
                    << items.join(QStringLiteral(", "));
            }
        }
    // The marginal senses stand last, so they are the first to be cut by the limit.
    return (main + marginal).mid(0, kMaxSenses);
}

// Finds the parts a reference means, in the content order of the entry it names. The result is
// empty when no spelling leads to a matching part.
QList<TPart> TStarterBase::ReferencedParts(const TReference& ref) {
    QList<TPart> out;
    const QString w = ref.word.toLower();
    // One spelling as a rule. For "hallo(a)" the two tried are "halloa" and then "hallo", and the
    // first that gives any parts ends the search.
    QStringList keys{w};
    // "hallo(a)": the word with and without its bracketed ending.
    if (const qsizetype open = w.indexOf(QLatin1Char('(')); open > 0)
        keys = {QString(w).remove(QLatin1Char('(')).remove(QLatin1Char(')')), w.left(open)};
    for (QString k : keys) {
        // "hath = has": the entry of the form's base
        if (const TLookup l = Lookup(k); l.kind == TKind::Form)
            k = l.base;
        const QString key = IndexKey(k);
        if (key.isEmpty())
            continue;
        // Parts that fit the roman numeral, or all of them without one. They are kept apart from
        // the section test, because the fallback below needs to know whether the homonym is a
        // single part.
        QList<TPart> homonym;
        for (const TArticle& a : ContentOrder(key, k))
            for (const TPart& p : a.parts)
                if (!ref.homonym || p.homonym == ref.homonym)
                    homonym << p;
        for (const TPart& p : homonym)
            if (!ref.section || p.section == ref.section)
                out << p;
        // "см. fellow 2" where fellow has no sections: its second sense alone.
        if (out.isEmpty() && homonym.size() == 1 && ref.section <= homonym[0].senses.size()) {
            TPart p = homonym[0];
            // The section cannot be 0 here: without a number the single part would already be in
            // out. For "fellow 2" this keeps mid(1, 1), the second sense alone.
            p.senses = p.senses.mid(ref.section - 1, 1);
            out << p;
        }
        if (!out.isEmpty())
            break;
    }
    return out;
}

// Tries the dictionary first and eSpeak last. formOf, when given, must be in lower case, as it is
// compared with a lowered base word.
QString TStarterBase::TranscriptionOf(const QString& word, bool* fromEspeak,
                                      const QString& formOf) {
    if (fromEspeak)
        *fromEspeak = false;
    const QString w = word.toLower();
    const QString key = IndexKey(w);
    // A spelling may have an entry of its own with another pronunciation, so a part that names
    // formOf as its base is preferred to the article's general transcription.
    if (!key.isEmpty() && !formOf.isEmpty())
        for (const TArticle& a : Articles(key))
            for (const TPart& p : a.parts)
                if (FormPart(p).word.toLower() == formOf && !p.transcription.isEmpty())
                    return MuellerToIpa(p.transcription);
    if (!key.isEmpty())
        for (const TArticle& a : ContentOrder(key, w)) {
            const QString ipa = MuellerToIpa(a.transcription);
            // A transcription that starts with "-" is passed over, and the next article is tried.
            if (!ipa.isEmpty() && !ipa.startsWith(QLatin1Char('-')))
                return ipa;
        }
    const QString ipa = espeak_.Transcribe(word);
    // Set only when eSpeak really gave something, so the counters in Word leave out words with no
    // transcription at all.
    if (fromEspeak && !ipa.isEmpty())
        *fromEspeak = true;
    return ipa;
}

// Builds the whole entry for one headword. The optional outputs are reset first, and an unknown
// headword gives a word with an empty spelling, which Select tests for.
TeWord TStarterBase::Word(const QString& headword, QStringList* senses, TCefrLevel* level) {
    TeWord w;
    if (senses)
        senses->clear();
    if (level)
        *level = TCefrLevel::None;
    const QString lower = headword.toLower();
    const QString key = IndexKey(lower);
    if (key.isEmpty())
        return w;
    const QList<TArticle> articles = ContentOrder(key, lower);
    // The first article in content order gives the spelling unless another is headed by the key or
    // the lowered word itself; among several such articles the last one decides.
    w.word = articles[0].headword;
    for (const TArticle& a : articles)
        if (a.headword == key || a.headword == lower)
            w.word = a.headword;

    bool espeak = false;
    w.transkript = TranscriptionOf(w.word, &espeak);
    espeakWords_ += espeak;

    // Homonyms by size within each article, the largest first: Mueller orders them by
    // origin, and the common one is the one he says most about.
    QList<TPart> parts;
    // The sorting stays within an article, so the order of the articles from ContentOrder is kept.
    // It is stable, and sections of one homonym share the same homonymSize, so they stay in the
    // dictionary's order.
    for (const TArticle& a : articles) {
        QList<TPart> own = a.parts;
        std::stable_sort(own.begin(), own.end(), [](const TPart& x, const TPart& y) {
            return x.homonymSize > y.homonymSize;
        });
        parts += own;
    }
    // The steps depend on each other: the parts in use go first, and what was learned about the
    // use then limits how far the CEFR levels may reorder them.
    const TUse use = PreferUsed(key, parts);
    AddPartsOfSpeech(w, parts);
    PreferLevelled(parts, cefr_.Rows(w.word), use);
    // Marked senses give the translation only when nothing else does.
    const QList<TPart> mainstream = Mainstream(parts);
    const QList<TPart>* source = &parts;
    // The mainstream parts get all four attempts before the full list gets any: equivalents, a
    // reference, equivalents from phrases, a reference with phrases. So even a phrase from an
    // unmarked sense is preferred to a plain equivalent from a marginal one.
    for (const QList<TPart>* s : {&mainstream, static_cast<const QList<TPart>*>(&parts)}) {
        w.translated = TranslationOf(*s, false);
        if (w.translated.isEmpty())
            w.translated = ReferencedTranslation(w, *s, false);
        if (w.translated.isEmpty())
            w.translated = TranslationOf(*s, true);
        if (w.translated.isEmpty())
            w.translated = ReferencedTranslation(w, *s, true);
        if (!w.translated.isEmpty()) {
            // Remembers which list gave the translation, so that the main part of speech is read
            // from the same parts. If no attempt succeeded it stays on the full list.
            source = s;
            break;
        }
    }
    // The main part of speech: the one the translation starts with.
    TPartOfSpeech main = TPartOfSpeech::None;
    // A source part without a known part of speech does not settle it; the search goes on to the
    // next one.
    for (const TPart& p : *source)
        if (main == TPartOfSpeech::None && IsSourcePart(p))
            main = PartOfSpeechOf(p);
    const TCefrLevel found = cefr_.Level(w.word, main);
    // The rank is not known yet, so 0 is passed. Select sets the flags again with the real rank
    // and the level returned here.
    SetDictionaryFlags(w, 0, found);
    if (level)
        *level = found;
    if (senses)
        *senses = SensesOf(articles, w.translated);

    // The irregular forms of the first verb section that lists any; a capitalised
    // headword ("English", "(english)") has none.
    for (const TPart& p : parts) {
        if (w.word[0].isUpper() || p.forms.isEmpty() || !p.marks.contains(QStringLiteral("_v.")))
            continue;
        // The stems match any ending of the Russian words for "modal" and "auxiliary", in the lead
        // or the first sense. The answer changes how the bracket of forms is read.
        const QString about = p.lead + QLatin1Char(' ') + p.senses.value(0);
        const bool modal = about.contains(QStringLiteral(u"модальн")) ||
                           about.contains(QStringLiteral(u"вспомогательн"));
        const TVerbForms forms = ReadVerbForms(p.forms, lower, modal);
        // A bracket that lists no irregular form is passed over, so a later verb section may still
        // supply one.
        if (forms.IsEmpty())
            continue;
        w.verb2 = forms.past;
        w.verb3 = forms.participle;
        w.irregular = true;
        w.verb = true;
        // Works through a comma list and keeps its order. A transcription given in the bracket
        // wins; otherwise the form is looked up as a form of this verb, with eSpeak as the last
        // resort. A form found in both lists is transcribed and counted twice.
        const auto transcribe = [&](const QString& list) {
            QStringList out;
            for (const QString& f : list.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
                if (forms.given.contains(f)) {
                    out << MuellerToIpa(forms.given.value(f));
                    continue;
                }
                bool fromEspeak = false;
                out << TranscriptionOf(f, &fromEspeak, lower);
                espeakForms_ += fromEspeak;
            }
            return out.join(QStringLiteral(", "));
        };
        w.transkript2 = transcribe(w.verb2);
        w.transkript3 = transcribe(w.verb3);
        break;
    }
    return w;
}

// Groups the rows by dictionary key and sorts the groups by count: "go" with 100 and "went" with
// 40 make one candidate with 140. The results of an earlier count are dropped first, or uses and
// totals would mix two lists.
QList<TStarterBase::TCandidate> TStarterBase::Candidates(const QList<TFrequencyRow>& rows,
                                                         TStarterCounts* counts) {
    QList<TCandidate> candidates;
    QHash<QString, int> at;
    usage_.clear();
    totals_.clear();
    rowCounts_.clear();
    // A separate pass over all rows, because mapping one row to a regular base compares the counts
    // of words that may come later in the list. Spellings that differ in case are added together.
    for (const TFrequencyRow& row : rows)
        rowCounts_[row.word.toLower()] += row.count;
    for (int i = 0; i < rows.size(); ++i) {
        const QString key = CountsFor(rows[i].word, counts, rows[i].count);
        if (key.isEmpty())
            continue;
        auto it = at.find(key);
        if (it == at.end()) {
            // Stores a position and not a pointer, since appending may move the elements. The
            // positions hold only until the sort, after which the map is no longer used.
            it = at.insert(key, int(candidates.size()));
            // The last value is the index of the first row that led to this key.
            candidates.append({key, 0, i});
        }
        candidates[*it].count += rows[i].count;
    }
    // Stable, so candidates with equal counts stay in the order in which the list first mentions
    // them.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TCandidate& a, const TCandidate& b) { return a.count > b.count; });
    for (const TCandidate& c : candidates)
        totals_.insert(c.key, c.count);
    return candidates;
}

// Takes candidates by falling count until enough words are written, so a count of 0 gives an empty
// list. Some counters are added to and others assigned, so a caller should pass counters that
// start at zero.
QList<TeWord> TStarterBase::Select(const QList<TFrequencyRow>& rows, int count,
                                   TStarterCounts* counts) {
    TStarterCounts ignored;
    if (!counts)
        counts = &ignored;
    const QList<TCandidate> candidates = Candidates(rows, counts);
    QList<TeWord> words;
    QSet<QString> written;
    espeakWords_ = 0;
    espeakForms_ = 0;
    for (const TCandidate& c : candidates) {
        if (words.size() >= count)
            break;
        TCefrLevel level = TCefrLevel::None;
        TeWord w = Word(c.key, nullptr, &level);
        // Two keys can lead to the same headword; the more frequent one comes first and is kept.
        if (w.word.isEmpty() || written.contains(w.word.toLower()))
            continue;
        written.insert(w.word.toLower());
        // The rank counts the words written so far, so skipped candidates leave no gaps in it.
        const int rank = int(words.size()) + 1;
        SetDictionaryFlags(w, rank, level);
        counts->translations += !w.translated.isEmpty();
        counts->transcriptions += !w.transkript.isEmpty();
        words << w;
    }
    counts->words = int(words.size());
    counts->espeak = espeakWords_;
    counts->espeakForms = espeakForms_;
    return words;
}

// QSaveFile writes to a temporary file and replaces the target at commit, so a failure on the way
// leaves an existing file as it was. error must point to a string.
bool WriteExchangeFile(const QString& path, const QList<TeWord>& words, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    // The UTF-8 byte order mark, which lets programs that look for it recognise the encoding.
    QByteArray out("\xEF\xBB\xBF");
    for (const TeWord& w : words) {
        out += ExchangeLine(w).toUtf8();
        out += "\r\n";
    }
    // A short write skips the commit, and the temporary file is then discarded together with f.
    if (f.write(out) != out.size() || !f.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}
