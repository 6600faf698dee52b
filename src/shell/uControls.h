// Small ready-made controls the windows share.
#pragma once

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
