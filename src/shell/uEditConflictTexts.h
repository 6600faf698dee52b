// The texts of an edit that met another user's change or deletion of the word, and of
// the exercise's commands on a word someone else deleted: Russian built in, each line
// of the language file's "<editconflict>" section put over its own.
#pragma once

#include <QString>

struct TEditConflictTexts {
    // The window over a changed word: caption, text (%1 the word), the columns, the
    // choices and what keeping one's own says (%1 the word).
    QString ChangedCaption, ChangedText, StoredColumn, MineColumn, KeepMine, TakeTheirs, KeptMine;
    // The window over a deleted word: caption, text (%1 the word), the choices.
    QString DeletedCaption, DeletedText, SaveAsNew, Discard;
    // The rows of the comparison.
    QString Word, Verb2, Verb3, Transkript, Transkript2, Transkript3, Translated, Note;
    // A word gone before its edit began, and a set row whose word is gone (%1 the word).
    QString Gone, GoneFromSet;
};

// The texts for the interface language in force (read again when it changes).
const TEditConflictTexts& EditConflictTexts();
