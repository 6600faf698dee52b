#include "uControls.h"

#include <cmath>

void TColorButton::SetFaceColor(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::Button, c);
    setPalette(p);
    setAutoFillBackground(true);
}

int RoundHalfEven(double v) {
    // The default floating-point rounding mode rounds halves to even.
    return static_cast<int>(std::nearbyint(v));
}
