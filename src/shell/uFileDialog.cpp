/*
 * Shows Qt's open or save dialog from a filter written as "description|pattern" pairs, and stores
 * the chosen name and filter back in the struct for the next call.
 */
#include "uFileDialog.h"

#include "uGlobals.h"

#include <QFileDialog>
#include <QFileInfo>

// "Text|*.txt|All|*" becomes "Text (*.txt);;All (*)". A last description without a pattern is
// dropped.
QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        if (!desc.contains(QLatin1Char('(')))
            desc += QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
        out << desc;
    }
    return out.join(QStringLiteral(";;"));
}

bool TFileDialog::Execute(QWidget* owner) {
    const QString title = save ? SharedTexts.SaveTitle : SharedTexts.OpenTitle;
    const QString filters = QtFileFilter(filter);
    const QStringList list = filters.split(QStringLiteral(";;"));
    // value() gives an empty string when FilterIndex is out of range, so no filter is preselected.
    QString chosen = list.value(FilterIndex - 1);
    QString name = save ? QFileDialog::getSaveFileName(owner, title, FileName, filters, &chosen)
                        : QFileDialog::getOpenFileName(owner, title, FileName, filters, &chosen);
    // Cancelling leaves FileName and FilterIndex as they were.
    if (name.isEmpty())
        return false;
    FilterIndex = static_cast<int>(list.indexOf(chosen)) + 1;
    // An unlisted filter makes indexOf return -1, hence 0 here.
    if (FilterIndex < 1)
        FilterIndex = 1;
    if (save && !DefaultExt.isEmpty() && QFileInfo(name).suffix().isEmpty())
        name += QLatin1Char('.') + DefaultExt;
    FileName = name;
    return true;
}
