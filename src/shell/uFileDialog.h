// A file open or save dialog whose title comes from the language file.
#pragma once

#include <QString>

class QWidget;

struct TFileDialog {
    bool save = false;
    QString filter; // "description|pattern|description|pattern"
    QString FileName;
    QString DefaultExt;
    int FilterIndex = 1; // the filter chosen, counted from 1
    bool Execute(QWidget* owner);
};

// "description|pattern|description|pattern" into Qt's "description;;description".
QString QtFileFilter(const QString& filter);
