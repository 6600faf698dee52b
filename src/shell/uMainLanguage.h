// Where each text of the main window's language section goes.
#pragma once

#include <QStringList>

class TfMain;

// Applies the positions of the main section in ascending order; positions the
// section does not reach leave their targets as they are.
void ApplyMainSection(TfMain* w, const QStringList& texts);

// The number of positions of the main section.
inline constexpr int kMainPositions = 163;
