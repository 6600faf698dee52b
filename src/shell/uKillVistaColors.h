// The own colour look: forms, tool bars, group boxes, status bars and colour
// buttons take the own colour; grids take it on their title cells; panels keep theirs.
#pragma once

class QObject;
class QWidget;

// Whether the own look is in force; on this platform it always is.
bool IsVistaFamily();

// Recolours the widget (when of one of the classes above) and everything below it.
void KillColors(QWidget* root);
// The same over every top-level window of the application.
void KillColorsAll();
