/*
 * Turns a printer's device values into card positions, wrapped text and cut lines, keeping no
 * state between calls. ReadPrinterGeometry comes first, since CardGeometry, Lmax and CutLines work
 * from its result; CardCentre then picks a card's centre out of CardGeometry's. FrontTexts and
 * BackTexts lay one card's texts around a given centre, wrapping at a given limit. All wrapping
 * goes through SplitFirstLine: WrappedLines repeats it until no text is left, and MeasureWrapped
 * sums up the lines that gives, so measured and drawn lines follow the same rule.
 */
#include "uCardLayout.h"

#include "uControls.h"

#include <QStringList>

#include <algorithm>

namespace {

int R(double v) {
    return RoundHalfEven(v);
}

// Device units to whole millimetres; a dpi of 0 or less gives 0 instead of dividing by it. 150
// units at 600 dpi are 6.35 mm, so 6.
int mm(int units, int dpi) {
    return dpi > 0 ? R(units / static_cast<double>(dpi) * 25.4) : 0;
}

QString trimmed(const QString& s) {
    return s.trimmed();
}

QStringList wordsOf(const QString& text) {
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

TPrinterGeometry ReadPrinterGeometry(int dpiX, int dpiY, int W, int H, int offX, int offY,
                                     int physW, int physH) {
    TPrinterGeometry g{dpiX, dpiY, W, H, offX, offY, physW, physH};
    g.leftMM = mm(offX, dpiX);
    g.topMM = mm(offY, dpiY);
    // The right and bottom strips are not given: they are what the sheet leaves beyond the
    // printable area and the opposite strip.
    g.rightMM = mm(physW - W - offX, dpiX);
    g.bottomMM = mm(physH - H - offY, dpiY);
    return g;
}

// Splits lie at the half and the thirds, centres midway between them at odd quarters and sixths. H
// = 6600 gives splits 2200 and 4400, centres 1100, 3300 and 5500.
TCardGeometry CardGeometry(const TPrinterGeometry& g) {
    TCardGeometry c;
    c.xs = R(g.W / 2.0);
    c.y1 = R(g.H / 3.0);
    c.y2 = R(2.0 * g.H / 3.0);
    c.xL = R(g.W / 4.0);
    c.xR = R(3.0 * g.W / 4.0);
    c.yT = R(g.H / 6.0);
    c.yM = R(3.0 * g.H / 6.0);
    c.yB = R(5.0 * g.H / 6.0);
    return c;
}

int Lmax(const TPrinterGeometry& g) {
    // The millimetre numbers count as device units here, as in the cut lines.
    return R(g.W / 2.0 - g.leftMM - g.rightMM) - 400;
}

QPoint CardCentre(const TCardGeometry& c, int k, int side) {
    const bool leftOnFront = k % 2 == 1;
    const bool left = side == 1 ? leftOnFront : !leftOnFront;
    // Cards run left to right, then down: k = 4 is in row 1, on the right on side 1 and on the
    // left on side 2.
    const int row = (k - 1) / 2;
    const int y = row == 0 ? c.yT : row == 1 ? c.yM : c.yB;
    return {left ? c.xL : c.xR, y};
}

QString FormsLine(const QString& base, const QString& second, const QString& third) {
    QString line = base;
    if (!second.isEmpty()) {
        line += QStringLiteral(" (") + second;
        line += third.isEmpty() ? QStringLiteral(")") : QStringLiteral(" | ") + third + ")";
    } else if (!third.isEmpty()) {
        // The second form's place stays visible, so a lone third form is not taken for the second.
        line += QStringLiteral(" (  | ") + third + QLatin1Char(')');
    }
    return line;
}

TWrapped MeasureWrapped(const QString& text, int limit, const TMeasure& measure) {
    const QString t = trimmed(text);
    if (t.isEmpty())
        return {};
    if (!t.contains(QLatin1Char(' ')))
        return {measure(t).width(), 1};
    TWrapped r;
    for (const QString& line : WrappedLines(t, limit, measure)) {
        r.widest = std::max(r.widest, measure(line).width());
        ++r.lines;
    }
    return r;
}

// The first word is taken whatever its width, so the remainder shrinks with each call and
// WrappedLines ends. At 10 units a character and a limit of 50, "aa bb cc" gives "aa bb" and "cc":
// a line exactly as wide as the limit still fits.
std::pair<QString, QString> SplitFirstLine(const QString& text, int limit,
                                           const TMeasure& measure) {
    const QString t = trimmed(text);
    if (measure(t).width() <= limit || !t.contains(QLatin1Char(' ')))
        return {t, QString()};
    const QStringList words = wordsOf(t);
    QString first = words[0];
    int taken = 1;
    while (taken < words.size()) {
        const QString longer = first + QLatin1Char(' ') + words[taken];
        if (measure(longer).width() > limit)
            break;
        first = longer;
        ++taken;
    }
    return {first, QStringList(words.mid(taken)).join(QLatin1Char(' '))};
}

QStringList WrappedLines(const QString& text, int limit, const TMeasure& measure) {
    QStringList lines;
    QString rest = trimmed(text);
    while (!rest.isEmpty()) {
        auto [first, next] = SplitFirstLine(rest, limit, measure);
        lines << first;
        rest = next;
    }
    return lines;
}

QList<TPlacedText> FrontTexts(const TThreeWordsP& card, QPoint centre, int lmax, int dpiY,
                              const TMeasure& measure) {
    const QString a = FormsLine(card.word, card.verb2, card.verb3);
    const QString b = FormsLine(card.Transk, card.Transk2, card.Transk3);
    const QString bracketed = QLatin1Char('[') + b + QLatin1Char(']');
    const QSize sizeA = measure(a), sizeB = measure(bracketed);
    const int wMax = std::max(sizeA.width(), sizeB.width());
    const int cx = centre.x(), cy = centre.y();
    QList<TPlacedText> out;
    if (wMax <= lmax) {
        // Tested on b, because the bracketed text is never empty: it holds at least "[]".
        if (b.isEmpty()) {
            out << TPlacedText{a, {cx - R(wMax / 2.0), cy - R(sizeA.height() / 2.0)}, false};
        } else {
            // 5 mm in device units, 118 at 600 dpi: the word line moves up and the transcription
            // down by this much from the centre.
            const int d = R(dpiY * 5 / 25.4);
            out << TPlacedText{a, {cx - R(wMax / 2.0), cy - R(sizeA.height() / 2.0) - d}, false};
            out << TPlacedText{
                bracketed, {cx - R(sizeB.width() / 2.0), cy - R(sizeB.height() / 2.0) + d}, true};
        }
        return out;
    }
    const int g = R(dpiY * 2.5 / 25.4);
    const int hA = sizeA.height(), hB = sizeB.height();
    const int pitch = hA + g;
    const TWrapped wa = MeasureWrapped(a, lmax, measure);
    TWrapped wb;
    int zb = 0;
    if (!b.isEmpty()) {
        wb = MeasureWrapped(bracketed, lmax, measure);
        zb = hB * wb.lines + g * (wb.lines - 1);
    }
    const int z = hA * wa.lines + g * (wa.lines - 1) + zb + 10;
    const int y0 = cy - R(z / 2.0);
    int slot = 0;
    const auto place = [&](const QString& line, int left, bool green) {
        // Lines beyond the last slot are dropped. The blank slot between the blocks counts too,
        // leaving at most 19 lines when there is a transcription.
        if (slot < kFrontSlots)
            out << TPlacedText{line, {left, y0 + slot * (pitch - 75)}, green};
        ++slot;
    };
    // While no single word is wider than lmax, wrapping at the widest measured line breaks at the
    // same words as wrapping at lmax.
    for (const QString& line : WrappedLines(a, wa.widest, measure))
        place(line, cx - R(wa.widest / 2.0), false);
    if (!b.isEmpty()) {
        ++slot; // one slot between the blocks
        for (const QString& line : WrappedLines(bracketed, wb.widest, measure))
            place(line, cx - R(wb.widest / 2.0), true);
    }
    return out;
}

QList<TPlacedText> BackTexts(const TThreeWordsP& card, QPoint centre, int lmax, int dpiY,
                             const TMeasure& measure) {
    QList<TPlacedText> out;
    const QString t = card.Transl;
    if (t.isEmpty())
        return out;
    const TWrapped w = MeasureWrapped(t, lmax, measure);
    const int hT = measure(t).height();
    const int g1 = R(dpiY / 25.4);
    // The lines share one left edge, placed so that the widest of them is centred.
    const int x = centre.x() - R(w.widest / 2.0);
    const int y0 = centre.y() - R(((g1 + hT) * w.lines - g1) / 2.0);
    int o = 0;
    for (const QString& line : WrappedLines(t, w.widest, measure))
        out << TPlacedText{line, {x, y0 + o++ * hT}, false};
    return out;
}

QList<TCutLine> CutLines(const TPrinterGeometry& g, const TCardGeometry& c) {
    return {{{c.xs, g.topMM}, {c.xs, g.H - g.bottomMM}},
            {{g.leftMM, c.y1}, {g.W - g.rightMM, c.y1}},
            {{g.leftMM, c.y2}, {g.W - g.rightMM, c.y2}}};
}
