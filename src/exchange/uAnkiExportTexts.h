// The texts of the export to Anki: its commands, its window and its report. Russian
// built in, each line of the language file's "<ankiexport>" section put over its own.
#pragma once

#include <QString>

struct TAnkiExportTexts {
    // The commands, and the window's titles.
    QString DeckCommand, TextCommand, DeckTitle, TextTitle;
    // The window: what goes out (%1 the words), the deck and its options.
    QString What, ScopeSet, ScopeTheme, ScopeAll, DeckName, Reverse, Sound, NoVoice;
    // The summary line (%1 the words, %2 the size), the sizes (%1 whole, %2 tenths).
    QString SummaryDeck, SummaryText, NoWords, ReadFailed, SizeKb, SizeMb;
    QString Export, Close, Stop;
    // The file dialog's filters.
    QString DeckFilter, TextFilter;
    // The job's status and its report.
    QString Reading, Speaking, Writing, WithSound, WithoutSound, ExportedDeck, ExportedText,
        Repeats, Stopped, Failed, NothingToExport, SoundFailed;
};

// The texts for the interface language in force (read again when it changes).
const TAnkiExportTexts& AnkiExportTexts();

// A size in bytes as the interface language writes it ("840 КБ", "12,4 МБ").
QString AnkiSizeText(qint64 bytes);
