// The texts of the dictionary's windows and commands: Russian built in, each line of
// the language file's "<dictionary>" section put over its own.
#pragma once

#include <QString>

struct TDictionaryTexts {
    // The command and the window.
    QString AddListCommand, AddListTitle, AddListPrompt, Fill, Stop, TakeBase, ToCollection,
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
};

// The texts for the interface language in force (read again when it changes).
const TDictionaryTexts& DictionaryTexts();
