// What the main window's source files share and nothing else needs.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPalette>

namespace mainwindow {

inline void setLabelColor(QLabel* l, const QColor& c) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
}

} // namespace mainwindow
