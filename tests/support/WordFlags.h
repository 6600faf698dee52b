// The flags of a word as the tests compare them.
#pragma once

#include "store/uTypes.h"

#include <QStringList>

// The column names of the flags set on the word, in the table's order.
inline QStringList SetFlagNames(const TeWord& w) {
    QStringList set;
    for (const auto& f : kWordFlags)
        if (w.*f.field)
            set << QString::fromLatin1(f.column);
    return set;
}
