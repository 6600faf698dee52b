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

// Creates a new base file at path with the schema. Refuses an existing path and
// never touches it; a base that fails half-way is removed again.
bool CreateWordBase(const QString& path, QString* error = nullptr,
                    const QString& userName = QStringLiteral("sysdba"),
                    const QString& password = QStringLiteral("plumtrove"));
