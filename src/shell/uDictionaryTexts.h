// The texts of the dictionary's commands and windows: Russian built in, each line of the
// language file's "<dictionary>" section put over its own.
#pragma once

#include <QString>

struct TDictionaryTexts {
    // Why the dictionary's commands are off (%1 the reason).
    QString Unavailable;
    // The word editor's fill.
    QString Fill, FillTip, Senses, NoWord, NotFound, FormOf, Filled, FilledParts, NothingEmpty,
        SenseAdded;
    // The statistics page: the share of spoken English the learner's words cover.
    QString CoverageTitle, Coverage, CoverageNone, CoverageHelp, CoverageTop, CoverageAdd,
        CoverageAdded, CoverageAllKnown;
    // The window that adds a list of words: the command and the window.
    QString AddListCommand, AddListTitle, AddListPrompt, FillTable, Stop, TakeBase, ToCollection,
        ToWordSet, Add, Close;
    // The grid's columns.
    QString ColWord, ColTranscription, ColTranslation, ColVerb2, ColVerb3, ColStatus, ColNote;
    // A row's status.
    QString StatusNew, StatusStored, StatusForm, StatusUnknown, StatusPending;
    // What filling tells.
    QString Filling, FillStopped, Counts, ListRead, Duplicates, LeftOut, WordTooLong,
        TranslationTooLong, NoDictionary, StoreFailed;
    // What adding tells.
    QString Added, AddedToSet, NothingTicked, AddFailedAt, AddFailed, Busy;
    // The e-reader's look-up files in the list window.
    QString ReaderButton, ReaderFilter, ReaderReading, ReaderRead, ReaderSkipped, ReaderNotRead,
        ReaderImportedBefore, ReaderStopped;
    // The vocabulary section's add, continued.
    QString CoverageAddedNew, CoverageInSet;
    QString CoverageGain; // what a word adds to the share, %1 the number
};

// The texts for the interface language in force (read again when it changes).
const TDictionaryTexts& DictionaryTexts();
