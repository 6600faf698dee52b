/*
 * Builds a modal choice between the learner's version of a word and the stored one. ConflictRows
 * reduces both words to rows of a name, two values and a difference flag; the constructor lays
 * these out as labels of fixed size, puts them into a scroll area if they are too tall, and ties
 * each of the two buttons to an exec() result. A null stored word means a deleted one: there is
 * then a single value column, the texts change and no row is marked.
 */
#include "uEditConflict.h"

#include "uControls.h"
#include "uEditConflictTexts.h"
#include "uGlobals.h"
#include "uKillVistaColors.h"
#include "uMyMessage.h"
#include "uSettingsFile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

constexpr int kValueWidth = 230;
constexpr int kMargin = 16;
constexpr int kButtonHeight = 25;
const char* const kDiffers = "differs";

// A long run without blanks (a pasted address) gets break chances, so it wraps in its
// column instead of being cut at the edge.
QString breakable(const QString& text) {
    // A run of 50 characters gets a zero-width space after the 24th and the 48th; any blank starts
    // the count anew. The label's text can therefore differ from the field's value.
    constexpr int kRun = 24;
    QString out;
    int run = 0;
    for (const QChar c : text) {
        out += c;
        run = c.isSpace() ? 0 : run + 1;
        if (run == kRun) {
            out += QChar(0x200B);
            run = 0;
        }
    }
    return out;
}

// A label of exactly the height its text takes wrapped at width.
QLabel* wrappedLabel(QWidget* parent, const QString& text, int width, const QFont& font) {
    auto* l = new QLabel(breakable(text), parent);
    // Words and notes are the learner's own text, so anything in them that looks like markup is
    // shown as typed.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setFont(font);
    // Measured on the label's text, not on the argument, because the added break chances change
    // where lines wrap and so the height.
    const QSize size = MessageTextSize(QFontMetrics(font), l->text(), width);
    l->setFixedSize(width, size.height());
    return l;
}

} // namespace

QList<TConflictRow> ConflictRows(const TeWord* stored, const TeWord& mine) {
    const TEditConflictTexts& t = EditConflictTexts();
    // Each caption is paired with a pointer to the field it names. The order here is the order of
    // the rows, and a field missing here is not compared at all.
    const std::pair<const QString*, QString TeWord::*> fields[] = {
        {&t.Word, &TeWord::word},
        {&t.Transkript, &TeWord::transkript},
        {&t.Verb2, &TeWord::verb2},
        {&t.Verb3, &TeWord::verb3},
        {&t.Transkript2, &TeWord::transkript2},
        {&t.Transkript3, &TeWord::transkript3},
        {&t.Translated, &TeWord::translated},
        {&t.Note, &TeWord::note},
    };
    QList<TConflictRow> rows;
    for (const auto& [name, member] : fields) {
        TConflictRow r;
        r.name = *name;
        r.mine = mine.*member;
        if (stored) {
            r.stored = stored->*member;
            // The comparison is exact, so a change of case or an extra blank counts. Without a
            // stored word the flag keeps its default, false.
            r.differs = r.stored != r.mine;
        }
        rows << r;
    }
    return rows;
}

TfEditConflict::TfEditConflict(QWidget* owner, const TeWord& mine, const TeWord* stored)
    : QDialog(owner) {
    const TEditConflictTexts& t = EditConflictTexts();
    setObjectName(QStringLiteral("fEditConflict"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(kDialogWindowFlags);
    // The font must be set before font() is read below, as all widths and heights are computed
    // from it.
    setFont(MessageFont());
    setWindowTitle(stored ? t.ChangedCaption : t.DeletedCaption);

    const QFont plain = font();
    QFont bold = plain;
    bold.setBold(true);
    const QFontMetrics fm(plain);
    const QList<TConflictRow> rows = ConflictRows(stored, mine);
    int nameWidth = 0;
    // Measured in bold, the wider case, since the name of a differing field is shown in bold.
    for (const TConflictRow& r : rows)
        nameWidth = std::max(nameWidth, QFontMetrics(bold).horizontalAdvance(r.name));
    const int columns = stored ? 2 : 1;
    const int spacing = 10;
    // With a name column of 100, two value columns give 100 + 2 * 240 = 580, one gives 340.
    const int contentWidth = nameWidth + columns * (kValueWidth + spacing);

    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    top->setSpacing(12);
    Label1 = wrappedLabel(
        this, (stored ? t.ChangedText : t.DeletedText).arg(stored ? stored->word : mine.word),
        contentWidth, plain);
    Label1->setObjectName(QStringLiteral("Label1"));
    top->addWidget(Label1);

    // The comparison: a row per field, the fields that differ in bold on a light mark.
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(spacing);
    grid->setVerticalSpacing(4);
    int row = 0;
    const auto place = [grid](QLabel* l, int row, int column) {
        grid->addWidget(l, row, column, Qt::AlignLeft | Qt::AlignTop);
    };
    if (stored)
        place(wrappedLabel(table, t.StoredColumn, kValueWidth, bold), row, 1);
    // The learner's version takes the last column: 2 beside a stored word, 1 when it stands alone.
    place(wrappedLabel(table, t.MineColumn, kValueWidth, bold), row, columns);
    ++row;
    for (const TConflictRow& r : rows) {
        const QFont& f = r.differs ? bold : plain;
        place(wrappedLabel(table, r.name, nameWidth, f), row, 0);
        QStringList values;
        if (stored)
            values << r.stored;
        values << r.mine;
        for (int c = 0; c < values.size(); ++c) {
            QLabel* v = wrappedLabel(table, values[c], kValueWidth, f);
            // Data rows start at 1, below the headings. The second number is the position in
            // values, so value1_0 is the stored version when there is one, otherwise the
            // learner's. ValueLabels finds the labels by this prefix.
            v->setObjectName(QStringLiteral("value%1_%2").arg(row).arg(c));
            v->setProperty(kDiffers, r.differs);
            if (r.differs)
                v->setStyleSheet(QStringLiteral("background-color: #fff0b3;"));
            place(v, row, c + 1);
        }
        ++row;
    }
    table->setFixedSize(contentWidth - spacing, grid->sizeHint().height());

    // A comparison taller than the screen leaves room for the text and the buttons and
    // scrolls.
    const QRect screen = AvailableGeometryAt(owner ? owner->frameGeometry().center() : QPoint());
    // A screen 800 high and a text 40 high leave 800 - 40 - 25 - 96 = 639, less the frame. The
    // lower limit of 100 keeps a usable strip on a very low screen.
    const int room = std::max(
        screen.height() - Label1->height() - kButtonHeight - 6 * kMargin - kFrameHeight, 100);
    // The table was made without a parent; either the scroll area or the layout takes it over
    // here.
    if (table->height() > room) {
        auto* area = new QScrollArea(this);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidget(table);
        area->viewport()->setAutoFillBackground(false);
        // Must follow setWidget, which switches the table's background filling on.
        table->setAutoFillBackground(false);
        // The extra width holds the vertical scroll bar, so it does not cover the last column.
        area->setFixedSize(table->width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent), room);
        top->addWidget(area);
    } else {
        top->addWidget(table);
    }

    btMine = new QPushButton(stored ? t.KeepMine : t.SaveAsNew, this);
    btMine->setObjectName(QStringLiteral("btMine"));
    btTheirs = new QPushButton(stored ? t.TakeTheirs : t.Discard, this);
    btTheirs->setObjectName(QStringLiteral("btTheirs"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btMine, btTheirs}) {
        b->setMinimumSize(std::max(140, fm.horizontalAdvance(b->text()) + 24), kButtonHeight);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    top->addLayout(buttons);
    top->setSizeConstraint(QLayout::SetFixedSize);
    // done() ends exec() directly. The class overrides reject() to do nothing, so these two
    // buttons are what closes the window with a result.
    connect(btMine, &QPushButton::clicked, this, [this] { done(kMine); });
    connect(btTheirs, &QPushButton::clicked, this, [this] { done(kTheirs); });

    if (OwnDrawLook)
        KillColorsAll();
    btMine->setDefault(true);
}

QList<QLabel*> TfEditConflict::ValueLabels() const {
    QList<QLabel*> out;
    // The search goes through all descendants, so it works whether or not the table sits in a
    // scroll area. Headings and field names have no object name and drop out.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->objectName().startsWith(QLatin1String("value")))
            out << l;
    return out;
}
