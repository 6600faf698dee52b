// The arithmetic of the flash-card sheets: six cards per page, two columns by three
// rows; side 1 carries the word, its forms and transcriptions, side 2 the translation
// with the columns mirrored so that it lands behind its word. Everything here works in
// the printer's device units and measures text through a given function, so it can be
// checked without a printer.
#pragma once

#include "store/uTypes.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <utility>

// What the chosen printer tells of itself, and its margins in whole millimetres.
struct TPrinterGeometry {
    int dpiX = 0, dpiY = 0;   // logical pixels per inch
    int W = 0, H = 0;         // printable area; the canvas origin is its top-left corner
    int offX = 0, offY = 0;   // unprintable strip at the left and top
    int physW = 0, physH = 0; // the whole sheet
    int leftMM = 0, topMM = 0, rightMM = 0, bottomMM = 0;
};
// Fills in the millimetre margins from the device values.
TPrinterGeometry ReadPrinterGeometry(int dpiX, int dpiY, int W, int H, int offX, int offY,
                                     int physW, int physH);

struct TCardGeometry {
    int xs = 0, y1 = 0, y2 = 0; // column split, row splits
    int xL = 0, xR = 0;         // column centres
    int yT = 0, yM = 0, yB = 0; // row centres
};
TCardGeometry CardGeometry(const TPrinterGeometry& g);

// The widest a card's text may be before it wraps.
int Lmax(const TPrinterGeometry& g);

inline constexpr int kCardsPerPage = 6;
// The centre of card k (1..6) of a page on side 1 or 2.
QPoint CardCentre(const TCardGeometry& c, int k, int side);

// Side 1's word line (or transcription line) from a text and its two forms:
// "go (went | gone)", "go (went)", "go (  | gone)".
QString FormsLine(const QString& base, const QString& second, const QString& third);

// Text measured on the printer canvas with the font in force.
using TMeasure = std::function<QSize(const QString&)>;

struct TWrapped {
    int widest = 0;
    int lines = 0;
};
// Greedy filling of blank-separated words into lines no wider than limit (a word
// wider than that stands alone).
TWrapped MeasureWrapped(const QString& text, int limit, const TMeasure& measure);
// The first line of that filling and the text from the next word on.
std::pair<QString, QString> SplitFirstLine(const QString& text, int limit, const TMeasure& measure);
// Every line of that filling.
QStringList WrappedLines(const QString& text, int limit, const TMeasure& measure);

// One text to draw, its top-left corner, and whether in the transcription's green.
struct TPlacedText {
    QString text;
    QPoint at;
    bool green = false;
    bool operator==(const TPlacedText&) const = default;
};
inline const QColor kTranscriptionGreen{0, 128, 0};
inline const QColor kCutLineGrey{128, 128, 128};
inline constexpr int kFrontSlots = 20; // line slots of a wrapped front card

// What side 1 of one card draws around its centre.
QList<TPlacedText> FrontTexts(const TThreeWordsP& card, QPoint centre, int lmax, int dpiY,
                              const TMeasure& measure);
// What side 2 of one card draws around its centre.
QList<TPlacedText> BackTexts(const TThreeWordsP& card, QPoint centre, int lmax, int dpiY,
                             const TMeasure& measure);

// The grey cut lines of a side-2 page.
struct TCutLine {
    QPoint from, to;
    bool operator==(const TCutLine&) const = default;
};
QList<TCutLine> CutLines(const TPrinterGeometry& g, const TCardGeometry& c);
