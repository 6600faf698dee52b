// Creating a new, empty word base. The program itself never does this; the
// lexaro-newbase tool and the tests do.
#pragma once

#include <QString>
#include <QStringList>

// The user the word list reads the base as: it may select from the table of words
// and do nothing else (its statements may come from the user).
inline constexpr const char* kWordListReader = "LEXARO_READER";

// The statements that lay out an empty base, in order.
QStringList WordBaseSchema();

// The learning schedule's tables: one row per answer (the truth) and one per word and
// learner (what replaying the answers gives), both read by the list's reader too.
// A new base gets them with the rest; an older one the first time it is opened.
QStringList ScheduleSchema();
// The tables ScheduleSchema lays out, as the engine names them.
inline constexpr const char* kScheduleTables[] = {"REVIEWS", "SCHEDULE"};

// Creates a new base with the schema: a file at path, or a base on a server when path
// is a connection string (then userName must be allowed to create one there). Refuses
// an existing file and never touches it; a base that fails half-way is removed again.
bool CreateWordBase(const QString& path, QString* error = nullptr,
                    const QString& userName = QStringLiteral("sysdba"),
                    const QString& password = QStringLiteral("plumtrove"));

// A user name the server takes as it is written, with nothing that could end the
// statement it stands in: a letter, then letters, digits, "_" or "$", at most 63.
bool IsPlainUserName(const QString& name);

// What readying a server's base for its learners did.
struct TServerSetup {
    bool ReaderCreated = false; // the reader's user was made, with the password given
    QStringList Learners;       // the learners given the rights, as the server names them
};

// Readies a base on a server for the learners, connected as the server's
// administrator: the word list's reader user (made with readerPassword when the
// server has no user of that name; an existing one keeps its password), and for each
// learner (a user of the server) the rights to read and change the words and
// collections and to keep their own answers and schedule. All or nothing.
bool SetUpServerBase(const QString& location, const QString& admin, const QString& adminPassword,
                     const QStringList& learners, const QString& readerPassword, TServerSetup* done,
                     QString* error);

// The statements that give one learner (a checked, plain name) their rights.
QStringList LearnerGrants(const QString& learner);
