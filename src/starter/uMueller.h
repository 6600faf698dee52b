// Articles of V.K. Mueller's English-Russian dictionary (the dictd edition): their
// layout of homonyms, sections and senses, and what the starter base reads from them.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

enum class TPartOfSpeech {
    None,
    Noun,
    Verb,
    Adjective,
    Adverb,
    Numeral,
    Pronoun,
    Preposition,
    Other
};

// The part of speech a mark stands for, judged by the meaning the dictionary's own
// header entry gives it (e.g. "_a." = "adjective имя прилагательное"); None for labels
// such as "_pl." or "_разг.".
TPartOfSpeech PartOfSpeechOfMeaning(const QString& meaning);

// What a head line starts with: the transcriptions and marks before its first word
// (parenthesised remarks among them skipped), and the text after them. The marks also
// take those later in the head's first ";" piece, outside parentheses.
struct THead {
    QStringList transcriptions;
    QStringList marks;
    QString rest;
};
THead ReadHead(const QString& text);

// One section of an article: the marks heading it (its homonym's included), the text
// after them, and the texts of its numbered senses (a sense made only of lettered
// subsenses gives its first subsense).
struct TPart {
    int homonym = 0;           // the roman numeral's value, 0 when the article has one homonym
    int section = 1;           // the section's number
    qsizetype homonymSize = 0; // the length of the homonym's text
    qsizetype size = 0;        // the length of the section's text
    QStringList marks;
    QString lead;
    QStringList senses;
    QString forms;         // the bracket after "_v.", e.g. "went - gone"
    QString transcription; // the first one of its homonym's head or its own head
    // The texts a translation comes from: the senses, or the lead when there are none.
    QStringList Leaves() const { return senses.isEmpty() ? QStringList{lead} : senses; }
};

struct TArticle {
    QString headword;
    QString transcription; // the first one outside parentheses, as written
    QList<TPart> parts;
};

TArticle ParseArticle(const QString& entry);

// Where a text points to another headword: "= x", "см. x", "от x", with the homonym
// (roman numeral, 1-based) and section (arabic) when given.
struct TReference {
    QString word;
    int homonym = 0;
    int section = 0;
    bool verbForm = false; // for an inflected form: a verb's (past, participle)
    bool IsEmpty() const { return word.isEmpty(); }
};

// An inflected form's text ("_p. от go 1", "прошедшее время ед. ч. гл. to be",
// "_pl. от child"): the base word, or empty. partMarks are the marks read before the
// text.
TReference FormOf(const QString& text, const QStringList& partMarks = {});
// The first "= x", "см. x" or "от x" reference of a text.
TReference ReferenceIn(const QString& text);

// The Russian equivalents a sense starts with: its first ";" pieces up to the first
// example, without labels, remarks, references or explanations, at most cap of them.
// With phrases, a first piece made of an English phrase and its Russian gives the
// Russian. With explainedStart the text goes on an explanation ("указывает на" then
// "противоположное направление против"): its first item gives only the word it ends in.
QStringList SenseEquivalents(const QString& text, int cap, bool phrases = false,
                             bool explainedStart = false);

// True for Mueller's explanations of function words ("указывает на направление к",
// "соединительный союз и"), which are no equivalents.
bool IsExplanation(const QString& text);

// Marks of use a learner's first translation passes over when the entry has other
// senses: dialectal and regional ("_диал.", "_шотл.", "_ирл.", "_австрал." ...; not
// "_ам."), obsolete ("_уст."), rare ("_редк."), slang ("_жарг.") and coarse ("_груб.").
bool IsMarginalMark(const QString& mark);
// The marks a sense's text starts with ("_диал. гречиха" -> "_диал."), parenthesised
// remarks between them skipped.
QStringList LeadingMarks(const QString& text);
// A sense or a section whose marks include a marginal one.
bool IsMarginalSense(const QString& text);
bool HasMarginalMark(const QStringList& marks);

// True for sections about a letter's name ("9-я буква англ. алфавита").
bool IsLetterPart(const TPart& part);
// True for prefixes and parts of compounds.
bool IsAffixPart(const TPart& part);
// The article an entry names ("определённый артикль"), or empty.
QString ArticleName(const TPart& part);

// A verb's forms from the bracket after "_v.": the past and the participle, each a
// comma list; both empty when the bracket lists no irregular form.
struct TVerbForms {
    QString past;
    QString participle;
    QHash<QString, QString> given; // a form's transcription in the bracket, old notation
    bool IsEmpty() const { return past.isEmpty(); }
};
TVerbForms ReadVerbForms(const QString& bracket, const QString& verb, bool modal);
// True when a form is made from the verb by the regular rules (-ed, -d, -ied, a doubled
// consonant).
bool IsRegularForm(const QString& verb, const QString& form);
