#include "uAnkiImport.h"

#include "uListMerge.h"

#include <QCryptographicHash>

#include <optional>

namespace anki {

namespace {

const QHash<qint64, const TNoteType*> typesById(const TCollection& c) {
    QHash<qint64, const TNoteType*> types;
    for (const TNoteType& t : c.Types)
        types.insert(t.Id, &t);
    return types;
}

int fieldOf(const QList<TRole>& roles, TRole role) {
    return int(roles.indexOf(role));
}

QString fieldText(const TNote& n, int field) {
    return field >= 0 && field < n.Fields.size() ? PlainText(n.Fields[field]) : QString();
}

// A transcription as the base keeps it: without the slashes or brackets around it.
QString bareTranscription(QString t) {
    t = t.trimmed();
    if (t.size() >= 2 &&
        ((t.front() == u'/' && t.back() == u'/') || (t.front() == u'[' && t.back() == u']')))
        t = t.mid(1, t.size() - 2).trimmed();
    return t;
}

const char* const kRoleCodes[] = {"-", "word", "translation", "transcription", "note"};

} // namespace

QList<QStringList> SampleNotes(const TCollection& c, qint64 typeId, int count) {
    QList<QStringList> samples;
    for (const TNote& n : c.Notes) {
        if (n.TypeId != typeId)
            continue;
        QStringList fields;
        for (const QString& f : n.Fields)
            fields << PlainText(f);
        samples << fields;
        if (samples.size() >= count)
            break;
    }
    return samples;
}

QHash<qint64, int> NotesPerType(const TCollection& c) {
    QHash<qint64, int> counts;
    for (const TNote& n : c.Notes)
        ++counts[n.TypeId];
    return counts;
}

QHash<qint64, int> NotesPerDeck(const TCollection& c) {
    QHash<qint64, int> counts;
    for (const TNote& n : c.Notes)
        ++counts[n.DeckId];
    return counts;
}

TImportChoice GuessChoice(const TCollection& c) {
    TImportChoice choice;
    for (const TNoteType& t : c.Types)
        choice.Roles.insert(t.Id, GuessRoles(t.Fields, SampleNotes(c, t.Id)));
    for (const TDeck& d : c.Decks)
        choice.Decks.insert(d.Id);
    choice.Decks.insert(0); // notes without a card
    return choice;
}

QString TypeKey(const TNoteType& t) {
    const QString text = t.Name + QChar(0x1f) + t.Fields.join(QChar(0x1f));
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

QString EncodeRoles(const QList<TRole>& roles) {
    QStringList codes;
    for (const TRole r : roles)
        codes << QString::fromLatin1(kRoleCodes[int(r)]);
    return codes.join(QLatin1Char(','));
}

std::optional<QList<TRole>> DecodeRoles(const QString& text, int fields) {
    const QStringList codes = text.split(QLatin1Char(','));
    if (codes.size() != fields)
        return std::nullopt;
    QList<TRole> roles;
    for (const QString& code : codes) {
        int found = -1;
        for (int i = 0; i < int(std::size(kRoleCodes)); ++i)
            if (code == QLatin1String(kRoleCodes[i]))
                found = i;
        if (found < 0 || (found > 0 && roles.contains(TRole(found))))
            return std::nullopt;
        roles << TRole(found);
    }
    return roles;
}

TImportRows ImportRows(const TCollection& c, const TImportChoice& choice,
                       const TTextLimits& limits) {
    TImportRows rows;
    const auto types = typesById(c);
    QHash<qint64, QList<TDM::TWordAnswer>> answersOf;
    for (const TAnswer& a : c.Answers)
        answersOf[a.NoteId] << TDM::TWordAnswer{QString(), a.At, a.Rating, a.DurationMs};
    QHash<QString, qsizetype> rowOfWord;
    const auto cut = [&](const QString& text, QString TeWord::*field) {
        const int limit = limits.Of(field);
        if (CharacterCount(text) <= limit)
            return text;
        ++rows.Cut;
        return CutToCharacters(text, limit);
    };
    for (const TNote& n : c.Notes) {
        const QList<TRole> roles = choice.Roles.value(n.TypeId);
        const int wordField = fieldOf(roles, TRole::Word);
        const bool deckTaken = c.Decks.isEmpty() || choice.Decks.contains(n.DeckId);
        if (wordField < 0 || !types.contains(n.TypeId) || !deckTaken) {
            ++rows.NotChosen;
            continue;
        }
        ++rows.Notes;
        const QString word = fieldText(n, wordField);
        if (word.isEmpty()) {
            ++rows.EmptyWord;
            continue;
        }
        if (CharacterCount(word) > limits.Of(&TeWord::word)) {
            ++rows.TooLong;
            continue;
        }
        const QList<TDM::TWordAnswer> answers = answersOf.value(n.Id);
        rows.Answers += answers.size();
        if (const auto it = rowOfWord.constFind(word); it != rowOfWord.cend()) {
            ++rows.Repeated;
            rows.Words[*it].Answers << answers;
            continue;
        }
        TDM::TImportedWord w;
        w.Word.word = word;
        w.Word.translated =
            cut(fieldText(n, fieldOf(roles, TRole::Translation)), &TeWord::translated);
        w.Word.transkript =
            cut(bareTranscription(fieldText(n, fieldOf(roles, TRole::Transcription))),
                &TeWord::transkript);
        w.Word.note = cut(fieldText(n, fieldOf(roles, TRole::Note)), &TeWord::note);
        w.Word.theme1 = choice.Collection == 1;
        w.Word.theme2 = choice.Collection == 2;
        w.Word.theme3 = choice.Collection == 3;
        w.Answers = answers;
        rowOfWord.insert(word, rows.Words.size());
        rows.Words << w;
    }
    return rows;
}

TImportPreview PreviewImport(const TImportRows& rows, const QSet<QString>& stored) {
    TImportPreview out;
    for (const TDM::TImportedWord& w : rows.Words)
        ++(stored.contains(w.Word.word) ? out.Stored : out.New);
    return out;
}

bool StoredTexts(TDM& dm, QSet<QString>& texts, QString* error) {
    texts.clear();
    return dm.ExportWords(
        QStringLiteral("select word from words"), [&](const TeWord& w) { texts.insert(w.word); },
        error);
}

bool PreviewImport(TDM& dm, const TImportRows& rows, TImportPreview& out, QString* error) {
    QSet<QString> stored;
    if (!StoredTexts(dm, stored, error))
        return false;
    out = PreviewImport(rows, stored);
    return true;
}

TResult ImportWords(TDM& dm, const TImportRows& rows, TDM::TExisting existing,
                    const fsrs::TParameters& parameters, TDM::TWordsImport& outcome,
                    const std::function<bool(qint64, qint64)>& progress) {
    return dm.ImportWords(
        rows.Words, existing,
        [](const QString& imported, const QString& stored) {
            return MergeTranslations(imported, stored);
        },
        parameters, outcome, progress);
}

} // namespace anki
