// Printing the two sides of the flash cards on a printer (or into a PDF file): one
// print document per side, the document always ended and the printer let go.
#pragma once

#include "uCardLayout.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QPageLayout;
class QPagedPaintDevice;
class QPrinter;

// The geometry of a printer (or a PDF page) set up for printing (device units).
TPrinterGeometry GeometryOf(const QPagedPaintDevice& printer);

// A printer that writes an A4 PDF file at 600 dpi.
std::unique_ptr<QPrinter> PdfPrinter(const QString& fileName);

// Side 1 (word, forms, transcriptions) and side 2 (translations and cut lines) of the
// cards, six a page. False when the printer did not take the whole document; nothing
// is done for an empty list.
// progress hears the number of cards printed so far.
using TPrintProgress = std::function<void(int cards)>;
bool PrintCardFronts(QPagedPaintDevice& printer, const QList<TThreeWordsP>& cards,
                     const TPrintProgress& progress = {});
bool PrintCardBacks(QPagedPaintDevice& printer, const QList<TThreeWordsP>& cards,
                    const TPrintProgress& progress = {});

// One side (1 or 2) of the cards as a PDF document in memory, on pages of the given
// layout at the given resolution: what goes to a file or to a printer queue is
// whole before any of it leaves the program. Empty when the painting failed.
QByteArray CardsPdf(const QPageLayout& layout, int resolution, const QList<TThreeWordsP>& cards,
                    int side, const TPrintProgress& progress = {});
// The page layout of PdfPrinter's A4 sheets.
QPageLayout PdfPageLayout();
inline constexpr int kPdfResolution = 600;
// A PDF document from its header to its end-of-file mark.
bool IsWholePdf(const QByteArray& bytes);

// The fonts of the two sides ("Times New Roman", metric-compatible where it is missing).
inline constexpr int kFrontPointSize = 22;
inline constexpr int kBackPointSize = 18;
