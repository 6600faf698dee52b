// What the Anki reader's files share; not for the callers.
#pragma once

#include "uAnkiPackage.h"

#include <QFile>

namespace anki::detail {

using Progress = std::function<bool(qint64, qint64)>;

enum class Result { Ok, Failed, Stopped };

// The path as the learner sees it in a message.
QString Shown(const QString& path);

// The text cut at `max` characters, never inside a surrogate pair.
QString Capped(QString s, qsizetype max);

// Anki's text export (UTF-8, a BOM allowed), the file open at its start.
Result ReadTextExport(const QString& path, QFile& file, TCollection& out, QString& why,
                      const Progress& progress);

} // namespace anki::detail
