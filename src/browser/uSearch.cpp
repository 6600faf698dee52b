/*
 * A small non-modal window that gathers what to search for and in which field, and passes it on by
 * the SearchRequested signal; the search itself is left to the receiver. ShowSearch reuses the
 * window, and closing merely hides it, so text and choice last until it is destroyed with its
 * owner. The two actions carry the search captions, shortcuts and triggers, and their buttons
 * mirror them. Captions start as built-in Russian texts and are replaced by position from the
 * language file, at the end of the constructor and again whenever ApplyLanguage is called.
 */
#include "uSearch.h"

#include "uControls.h"
#include "uGlobals.h"
#include "uIniFile.h"
#include "uKillVistaColors.h"
#include "uLanguage.h"
#include "uMyMessage.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>

namespace {

const QString kSection = QStringLiteral("Search");
constexpr int kDefaultPosition = 100;

// A button that shows and runs an action, as the action's own control would.
void bindButton(QPushButton* button, QAction* action) {
    // Run once at the start, because changed is emitted only for later changes. From then on a new
    // text or state of the action reaches the button, so SetLanguage sets the actions and not the
    // buttons.
    const auto update = [button, action] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    };
    update();
    QObject::connect(action, &QAction::changed, button, update);
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
}

// Radio buttons with the same parent exclude each other, so the four in GroupBox2 form one group
// without a QButtonGroup.
QRadioButton* radio(QWidget* parent, const char* name, const char* text, int top) {
    auto* r = new QRadioButton(QString::fromUtf8(text), parent);
    r->setObjectName(QString::fromLatin1(name));
    r->setGeometry(14, top, 205, 17);
    return r;
}

} // namespace

TfSearch::TfSearch(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("fSearch"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(kDialogWindowFlags);
    setModal(false);
    setFont(MessageFont());
    setWindowTitle(QString::fromUtf8("Что искать"));
    setFixedSize(415, 202);

    Label1 = new QLabel(QString::fromUtf8("Что искать"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 10, 233, 13);

    eSearch = new QLineEdit(this);
    eSearch->setObjectName(QStringLiteral("eSearch"));
    eSearch->setGeometry(16, 27, 233, 21);
    eSearch->setMaxLength(100);
    Label1->setBuddy(eSearch);

    GroupBox2 = new QGroupBox(QString::fromUtf8("Где искать"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(16, 60, 233, 128);
    rbtLang1 = radio(GroupBox2, "rbtLang1", "В словах", 22);
    rbtVerb2 = radio(GroupBox2, "rbtVerb2", "В глаголах формы 2", 48);
    rbtVerb3 = radio(GroupBox2, "rbtVerb3", "В глаголах формы 3", 74);
    rbtLang2 = radio(GroupBox2, "rbtLang2", "В переводах", 100);
    rbtLang1->setChecked(true);

    actSearchDown = new QAction(QString::fromUtf8("Искать ниже (F7)"), this);
    actSearchDown->setObjectName(QStringLiteral("actSearchDown"));
    actSearchDown->setShortcut(QKeySequence(Qt::Key_F7));
    actSearchUp = new QAction(QString::fromUtf8("Искать выше (ctrl+F7)"), this);
    actSearchUp->setObjectName(QStringLiteral("actSearchUp"));
    actSearchUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F7));
    // Added to the window itself so that F7 and Ctrl+F7 work whichever control in it has the
    // focus.
    addAction(actSearchDown);
    addAction(actSearchUp);
    connect(actSearchDown, &QAction::triggered, this,
            [this] { emit SearchRequested(SearchField(), SearchText(), true); });
    connect(actSearchUp, &QAction::triggered, this,
            [this] { emit SearchRequested(SearchField(), SearchText(), false); });

    btSearchDown = new QPushButton(this);
    btSearchDown->setObjectName(QStringLiteral("btSearchDown"));
    btSearchDown->setGeometry(262, 26, 141, 25);
    bindButton(btSearchDown, actSearchDown);
    btSearchUp = new QPushButton(this);
    btSearchUp->setObjectName(QStringLiteral("btSearchUp"));
    btSearchUp->setGeometry(262, 58, 141, 25);
    bindButton(btSearchUp, actSearchUp);
    btClose = new QPushButton(QString::fromUtf8("Закрыть"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setGeometry(262, 163, 141, 25);
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);

    // Enter only moves on to the next control, it never starts a search.
    for (QWidget* w : {static_cast<QWidget*>(eSearch), static_cast<QWidget*>(rbtLang1),
                       static_cast<QWidget*>(rbtVerb2), static_cast<QWidget*>(rbtVerb3),
                       static_cast<QWidget*>(rbtLang2)})
        w->installEventFilter(this);

    LoadWindowPosition(this, kSection, kDefaultPosition);

    // KillColors recolours the window itself as well as its group box.
    if (OwnDrawLook)
        KillColors(this);
    // Comes last, because SetLanguage writes to the controls and actions made above.
    ApplyLanguage();
}

// Closing only hides the window, so its position is written when it is destroyed, under the same
// section the constructor reads.
TfSearch::~TfSearch() {
    SaveWindowPosition(this, kSection);
}

// Looks for a living window, hidden ones included, by its exact class name, so no pointer is kept
// that could outlast it. A window already open is brought to the front.
TfSearch* TfSearch::ShowSearch(QWidget* mainWindow) {
    TfSearch* w = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (qstrcmp(top->metaObject()->className(), "TfSearch") == 0) {
            w = static_cast<TfSearch*>(top);
            break;
        }
    if (!w)
        w = new TfSearch(mainWindow);
    w->show();
    w->raise();
    w->activateWindow();
    w->eSearch->setFocus();
    return w;
}

// Each position in the section belongs to a fixed caption. Positions past the end are skipped and
// leave the caption as it was: with 8 texts, 0 to 7 are there and both verb forms, at 8 and 9,
// keep theirs.
void TfSearch::SetLanguage(const QString& fileName) {
    QStringList t;
    ReadLanguageSection(fileName, QStringLiteral("<search>"), t);
    const auto apply = [&t](qsizetype i, const auto& set) {
        if (i < t.size())
            set(t[i]);
    };
    apply(0, [this](const QString& s) {
        setWindowTitle(s);
        Label1->setText(s);
    });
    apply(1, [this](const QString& s) { GroupBox2->setTitle(s); });
    apply(2, [this](const QString& s) { rbtLang1->setText(s); });
    apply(3, [this](const QString& s) { rbtLang2->setText(s); });
    // Position 4 is not used.
    apply(5, [this](const QString& s) { actSearchDown->setText(s); });
    apply(6, [this](const QString& s) { actSearchUp->setText(s); });
    apply(7, [this](const QString& s) { btClose->setText(s); });
    apply(8, [this](const QString& s) { rbtVerb2->setText(s); });
    apply(9, [this](const QString& s) { rbtVerb3->setText(s); });
}

void TfSearch::ApplyLanguage() {
    SetLanguage(LanguageFileName(ProgramSettings.Language, ProgramSettings));
}

// The fourth button needs no test: the constructor checks one, and the group keeps exactly one
// checked.
quint16 TfSearch::SearchField() const {
    if (rbtLang1->isChecked())
        return FieldWord;
    if (rbtLang2->isChecked())
        return FieldTranslated;
    if (rbtVerb2->isChecked())
        return FieldVerb2;
    return FieldVerb3;
}

// Lower case by the rules of the default locale; spaces at the ends are kept.
QString TfSearch::SearchText() const {
    return QLocale().toLower(eSearch->text());
}

// Taking the key press keeps it from the dialog, where Enter would click an auto-default button.
// The buttons themselves are not filtered, so Enter still works on them.
bool TfSearch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
