// The word record and the small records the store and the windows exchange.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

struct TeWord {
    int32_t N = 0;
    QString word;
    QString verb2;
    QString verb3;
    QString transkript;
    QString transkript2;
    QString transkript3;
    QString translated;
    bool irregular = false;
    bool noun = false, verb = false, adjective = false, adverb = false, numeral = false,
         pronoun = false, preposition = false, pverb = false, phr = false, other = false;
    bool top100 = false, top200 = false, top500 = false, top1000 = false, top2000 = false,
         top3000 = false, top5000 = false;
    bool A1 = false, A2 = false, B1 = false, B2 = false, C1 = false, C2 = false;
    bool theme1 = false, theme2 = false, theme3 = false;
    bool hidden = false;
    QString note;

    bool operator==(const TeWord&) const = default;
};

// A flag of TeWord with the column that stores it.
struct TFlagColumn {
    const char* column;
    bool TeWord::*field;
};

// The 28 flags in the record's order (hidden last).
inline constexpr std::array<TFlagColumn, 28> kWordFlags = {{
    {"irregular", &TeWord::irregular},
    {"noun", &TeWord::noun},
    {"verb", &TeWord::verb},
    {"adjective", &TeWord::adjective},
    {"adverb", &TeWord::adverb},
    {"numeral", &TeWord::numeral},
    {"pronoun", &TeWord::pronoun},
    {"preposition", &TeWord::preposition},
    {"pverb", &TeWord::pverb},
    {"phr", &TeWord::phr},
    {"other", &TeWord::other},
    {"top100", &TeWord::top100},
    {"top200", &TeWord::top200},
    {"top500", &TeWord::top500},
    {"top1000", &TeWord::top1000},
    {"top2000", &TeWord::top2000},
    {"top3000", &TeWord::top3000},
    {"top5000", &TeWord::top5000},
    {"A1", &TeWord::A1},
    {"A2", &TeWord::A2},
    {"B1", &TeWord::B1},
    {"B2", &TeWord::B2},
    {"C1", &TeWord::C1},
    {"C2", &TeWord::C2},
    {"theme1", &TeWord::theme1},
    {"theme2", &TeWord::theme2},
    {"theme3", &TeWord::theme3},
    {"hidden", &TeWord::hidden},
}};

// A text of TeWord with the column that stores it.
struct TTextColumn {
    const char* column;
    QString TeWord::*field;
};

inline constexpr std::array<TTextColumn, 8> kWordTexts = {{
    {"word", &TeWord::word},
    {"verb2", &TeWord::verb2},
    {"verb3", &TeWord::verb3},
    {"transkript", &TeWord::transkript},
    {"transkript2", &TeWord::transkript2},
    {"transkript3", &TeWord::transkript3},
    {"translated", &TeWord::translated},
    {"note", &TeWord::note},
}};

// How many characters the text columns of a new base hold. They are far above what a
// learner types, and all of them together stay within the engine's row size limit
// with four bytes per character; "word" stays within the index key limit of a 16 KiB
// page.
inline constexpr int kWordColumnLength = 1000;
inline constexpr int kShortColumnLength = 1000; // transcriptions and verb forms
inline constexpr int kLongColumnLength = 4000;  // translation and note

// How many characters each text column of an open base holds (an older base may hold
// fewer); in the order of kWordTexts.
struct TTextLimits {
    std::array<int, kWordTexts.size()> Length = {
        kWordColumnLength,  kShortColumnLength, kShortColumnLength, kShortColumnLength,
        kShortColumnLength, kShortColumnLength, kLongColumnLength,  kLongColumnLength};
    int Of(QString TeWord::*field) const {
        for (size_t i = 0; i < kWordTexts.size(); ++i)
            if (kWordTexts[i].field == field)
                return Length[i];
        return 0;
    }
};

// The number of characters (code points) of a text, as the base counts them.
qsizetype CharacterCount(const QString& text);
// The text cut to at most n characters; a text that fits is returned as it is.
QString CutToCharacters(const QString& text, qsizetype n);

struct TResult {
    bool Ok = false;
    QString eMessage;
    int32_t N = -1;
    bool wasCancel = false;
    // The failure was the base's (disk, connection, locks), not a value of the row:
    // a job writing many rows cannot go on after it.
    bool Fatal = false;
};

struct TSetWords {
    int32_t N = -1;
    QString Word, Verb2, Verb3, Transkript, Transkript2, Transkript3, Translated;
    uint16_t irregular = 0;
    uint16_t hidden = 0;
};

struct TCountRows {
    int Total = 0;
    int Hidden = 0;
};

struct TTwoInteger {
    int number1 = 0;
    int number2 = 0;
};

struct TNextWord {
    QString Word;
    bool OneTime = false;
};

struct TThreeWordsP {
    QString word, Transk, Transl, verb2, verb3, Transk2, Transk3;
};

struct TWordWithRanking {
    QString word;
    uint16_t count = 0;
};

struct TTwoLanguages {
    int native = 0;
    int target = 0;
    QString lsequence;
};
