// Small ready-made controls the windows share.
#pragma once

#include <QPlainTextEdit>
#include <QPushButton>

// A dialog window with a single border and only the system menu (and close button).
inline constexpr Qt::WindowFlags kDialogWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
    Qt::WindowCloseButtonHint;

// A push button whose face colour can be set.
class TColorButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    void SetFaceColor(const QColor& c);
};

// Makes the pictures of the actions come from the installed icon theme, also on
// platforms that do not name a theme or its folders themselves.
void UseIconTheme();

class QAction;

// A command whose work is not in the program yet stays disabled, whatever its
// enabling rule says: nothing is enabled and silently inert. The part of the program
// that brings the work marks its actions ready.
void MarkPending(QAction* action);
void MarkReady(QAction* action);
// The enabling rules set actions through this, so that a pending one stays off.
void EnableAction(QAction* action, bool enabled);

// Rounds to the nearest integer, a half to the even neighbour.
int RoundHalfEven(double v);

// The longest run of characters with no blank, tab or line break among them.
qsizetype LongestUnbrokenRun(QStringView text);

// A text editor for long statements. Wrapping text at word boundaries costs time
// growing with the square of the longest run that has no place to break, so while
// the text holds a run longer than kLongestWordWrappedRun it wraps anywhere, which
// costs time in proportion to its length. A paste or drop that would make the text
// longer than maxBytes (in UTF-8) is refused with a message.
class TStatementEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr qsizetype kLongestWordWrappedRun = 4096;
    explicit TStatementEdit(qsizetype maxBytes, QWidget* parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData* source) override;

private:
    void chooseWrap();
    qsizetype maxBytes_;
};
