/*
 * Puts the program's own colour on widgets by changing their palettes. KillColorsAll hands each
 * top-level window to KillColors, which passes it and its descendants to recolor, where the class
 * decides which palette roles change. Only widgets that exist at the call are visited, so a window
 * built later needs its own call, as TfLog's constructor makes.
 */
#include "uKillVistaColors.h"

#include "uControls.h"
#include "uGlobals.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>

bool IsVistaFamily() { return true; }

namespace {

void paintBackground(QWidget* w, QPalette::ColorRole role) {
    QPalette p = w->palette();
    p.setColor(role, OwnColor());
    if (role == QPalette::Window)
        p.setColor(QPalette::Button, OwnColor());
    w->setPalette(p);
    // A child widget does not fill its background from the palette by itself.
    w->setAutoFillBackground(true);
}

void recolor(QWidget* w) {
    if (qobject_cast<TColorButton*>(w)) {
        // Menus are windows too, so the next test leaves them out by name.
        paintBackground(w, QPalette::Button);
    } else if ((w->isWindow() && !qobject_cast<QMenu*>(w)) || qobject_cast<QToolBar*>(w) || qobject_cast<QGroupBox*>(w) ||
               qobject_cast<QStatusBar*>(w)) {
        paintBackground(w, QPalette::Window);
    } else if (auto* grid = qobject_cast<QTableView*>(w)) {
        for (QHeaderView* h : {grid->horizontalHeader(), grid->verticalHeader()}) {
            QPalette p = h->palette();
            p.setColor(QPalette::Button, OwnColor());
            p.setColor(QPalette::Window, OwnColor());
            h->setPalette(p);
        }
    }
}

} // namespace

void KillColors(QWidget* root) {
    if (!root)
        return;
    recolor(root);
    for (QWidget* w : root->findChildren<QWidget*>())
        recolor(w);
}

void KillColorsAll() {
    for (QWidget* top : QApplication::topLevelWidgets())
        KillColors(top);
}
