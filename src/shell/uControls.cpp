/*
 * Small helpers for the program's widgets: the icon theme, button colours, actions that are not
 * ready yet, rounding, and a statement editor that picks its wrapping and limits pasted text. The
 * pending mark lives on the action itself, so it works only where actions are enabled through
 * EnableAction.
 */
#include "uControls.h"

#include "uGlobals.h"
#include "uMyMessage.h"

#include <QAction>
#include <QIcon>
#include <QMimeData>
#include <QStandardPaths>
#include <QTextDocumentFragment>

#include <cmath>

void UseIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& dir :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory))
        if (!paths.contains(dir))
            paths << dir;
    QIcon::setThemeSearchPaths(paths);
    // hicolor is only the fallback theme, so it counts as no theme chosen.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("breeze"));
}

void TColorButton::SetFaceColor(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::Button, c);
    setPalette(p);
    setAutoFillBackground(true);
}

namespace {
constexpr char kPending[] = "lexaroPending";
} // namespace

void MarkPending(QAction* action) {
    action->setProperty(kPending, true);
    action->setEnabled(false);
}

// An invalid QVariant removes the property. The action stays disabled until EnableAction is called
// for it.
void MarkReady(QAction* action) {
    action->setProperty(kPending, QVariant());
}

void EnableAction(QAction* action, bool enabled) {
    action->setEnabled(enabled && !action->property(kPending).toBool());
}

// 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double v) {
    // The default floating-point rounding mode rounds halves to even.
    return static_cast<int>(std::nearbyint(v));
}

// "ab cde f" gives 3; empty text gives 0.
qsizetype LongestUnbrokenRun(QStringView text) {
    qsizetype longest = 0, run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) {
            run = 0;
        } else if (++run > longest) {
            longest = run;
        }
    }
    return longest;
}

TStatementEdit::TStatementEdit(qsizetype maxBytes, QWidget* parent)
    : QPlainTextEdit(parent), maxBytes_(maxBytes) {
    // The document announces a change before it lays the text out again: the wrap
    // is chosen in time for that layout.
    connect(document(), &QTextDocument::contentsChange, this, &TStatementEdit::chooseWrap);
}

void TStatementEdit::chooseWrap() {
    const QTextOption::WrapMode mode =
        LongestUnbrokenRun(document()->toPlainText()) > kLongestWordWrappedRun
            ? QTextOption::WrapAnywhere
            : QTextOption::WrapAtWordBoundaryOrAnywhere;
    // Setting the mode lays the text out again, so it is set only on a change.
    if (wordWrapMode() != mode)
        setWordWrapMode(mode);
}

void TStatementEdit::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText() && maxBytes_ > 0) {
        // The size after the paste: the selection is subtracted because the pasted text replaces
        // it.
        const qsizetype bytes = toPlainText().toUtf8().size() -
                                textCursor().selection().toPlainText().toUtf8().size() +
                                source->text().toUtf8().size();
        if (bytes > maxBytes_) {
            // The size is rounded up, so 65537 bytes against a limit of 65536 read as 65 over 64.
            ShowMyMessage(this,
                          SharedTexts.SqlTooLong.arg((bytes + 1023) / 1024).arg(maxBytes_ / 1024));
            return;
        }
    }
    QPlainTextEdit::insertFromMimeData(source);
}
