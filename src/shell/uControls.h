// Small ready-made controls the windows share.
#pragma once

#include <QPushButton>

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

// Rounds to the nearest integer, a half to the even neighbour.
int RoundHalfEven(double v);
