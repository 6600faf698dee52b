// Printing the two sides of the flash cards on a printer (or into a PDF file): one
// print document per side, the document always ended and the printer let go.
#pragma once

#include "uCardLayout.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QPrinter;

// The geometry of a printer set up for printing (device units).
TPrinterGeometry GeometryOf(const QPrinter& printer);

// A printer that writes an A4 PDF file at 600 dpi.
std::unique_ptr<QPrinter> PdfPrinter(const QString& fileName);

// Side 1 (word, forms, transcriptions) and side 2 (translations and cut lines) of the
// cards, six a page. False when the printer did not take the whole document; nothing
// is done for an empty list.
// progress hears the number of cards printed so far.
using TPrintProgress = std::function<void(int cards)>;
bool PrintCardFronts(QPrinter& printer, const QList<TThreeWordsP>& cards,
                     const TPrintProgress& progress = {});
bool PrintCardBacks(QPrinter& printer, const QList<TThreeWordsP>& cards,
                    const TPrintProgress& progress = {});

// The fonts of the two sides ("Times New Roman", metric-compatible where it is missing).
inline constexpr int kFrontPointSize = 22;
inline constexpr int kBackPointSize = 18;
