/*
 * Builds the settings dialog in code and moves values between its controls and the settings
 * records. EditSettings drives it: the constructor creates every control, applies the language
 * texts and fills the voice lists, then LoadFrom, LoadSchedule and LoadBase put the current values
 * in, and the matching Store methods copy them out after "Ok". The voice lists have to be filled
 * before LoadFrom, because saved voice numbers are checked against the length of the lists. Fonts
 * and colours have no control that holds them, so they live in localSettings, which the pickers
 * change and the previews show. The connection test is the one piece of work done on another
 * thread, and it reports back through the main thread.
 */
#include "uSettings.h"

#include "store/uDM.h"
#include "uBaseConnect.h"
#include "uControls.h"
#include "uGlobals.h"
#include "uKillVistaColors.h"
#include "uLanguage.h"
#include "uMyMessage.h"
#include "uPageControl.h"
#include "uScheduleTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

constexpr int kClientWidth = 519;
constexpr int kClientHeight = 393;
constexpr int kPanelHeight = 41;
// Four tabs take 4 * 125 = 500 pixels, which fits the page control's width of 519 - 8 = 511. A
// fifth tab or a wider one would not fit.
constexpr int kTabWidth = 125; // four tabs side by side
constexpr int kSwatchWidth = 229;
constexpr int kSwatchHeight = 121;

const char* const kNoVoice = "no voice";
const char* const kLanguageFilter = "txt files (*.txt);;All files (*.*)";

QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w,
              int h = 16) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(x, y, w, h);
    return l;
}

// Positions are absolute, so a longer translated caption does not widen the button.
QPushButton* button(QWidget* parent, const char* name, const char* text, const char* hint, int x,
                    int y, int w, int h = 25) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(x, y, w, h);
    b->setToolTip(QString::fromUtf8(hint));
    // Push buttons in a QDialog are auto-default unless told otherwise. Without this, Enter
    // pressed while one of them has the focus would trigger it instead of "Ok".
    b->setAutoDefault(false);
    return b;
}

QRadioButton* radio(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* r = new QRadioButton(QString::fromUtf8(text), parent);
    r->setObjectName(QString::fromLatin1(name));
    r->setGeometry(x, y, w, 17);
    return r;
}

// A track bar with ticks under it, like the platform's.
QSlider* trackBar(QWidget* parent, const char* name, int min, int max, int x, int y) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    // A page step is two ticks; on the volume bars, where a tick counts for ten, that moves the
    // shown number by 20.
    s->setPageStep(2);
    s->setSingleStep(1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    s->setGeometry(x, y, 330, 30);
    return s;
}

// Sets both the window and the button role to one colour. The auto-fill flag is needed as well,
// since a child widget otherwise lets its parent's background show through and the new colour
// would not be seen.
void paintWindow(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Button, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

QFont FontOfParams(const TFontParams& f) {
    QFont font(f.Name);
    // Qt rejects point sizes of zero or less, so a stored size of 0 is shown as 1.
    font.setPointSize(std::max<int>(1, f.Size));
    font.setBold(f.isBold);
    font.setItalic(f.isItalic);
    return font;
}

// Starts from a copy of the old record, so whatever a QFont does not carry, the colour above all,
// survives the choice.
TFontParams FontParamsFromFont(const TFontParams& old, const QFont& chosen) {
    TFontParams f = old;
    f.Name = chosen.family();
    // A font whose size was set in pixels reports -1 from both pointSize and pointSizeF. Neither
    // test then passes and the old size stays, so a negative number never reaches the unsigned
    // field.
    int size = chosen.pointSize();
    if (size <= 0)
        size = RoundHalfEven(chosen.pointSizeF());
    if (size > 0)
        f.Size = static_cast<uint16_t>(size);
    f.isBold = chosen.bold();
    f.isItalic = chosen.italic();
    return f;
}

// ---------------------------------------------------------------- creation

TfSettings::TfSettings(QWidget* owner, const TProgramSettings& current) : QDialog(owner) {
    setObjectName(QStringLiteral("fSettings"));
    setWindowFlags(kDialogWindowFlags);
    setFont(MessageFont());
    setFixedSize(kClientWidth, kClientHeight);

    // Has to exist before the page lambda below runs, because each page is added to it at once.
    PageControl1 = new TPageControl(false, kTabWidth, this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(4, 4, kClientWidth - 8, kClientHeight - kPanelHeight - 4);
    const auto page = [this](const char* name, const char* caption) {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(w, QString::fromUtf8(caption));
        return w;
    };
    // The order of these four calls fixes the tab numbers 0 to 3 that ShowPage and SetSetLanguage
    // rely on. Inserting a page in the middle means changing both of them.
    TabSheet1 = page("TabSheet1", "Общие");
    TabSheet2 = page("TabSheet2", "Настройки SAPI");
    TabSheet3 = page("TabSheet3", "Шрифт и Цвет");
    TabSheet4 = page("TabSheet4", "База слов");
    // The builders create the controls with built-in texts or those of ScheduleTexts and
    // BaseTexts. All must have run before SetSetLanguage and FillVoiceLists, which use the
    // controls without checking that they exist.
    buildGeneralPage();
    buildSpeechPage();
    buildFontPage();
    buildBasePage();

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, kClientHeight - kPanelHeight, kClientWidth, kPanelHeight);
    btOk = button(Panel1, "btOk", "Ok", "", kClientWidth - 174, 8, 75);
    btOk->setDefault(true);
    btCancel = button(Panel1, "btCancel", "Отмена", "", kClientWidth - 91, 8, 75);
    // Steps that do not read stay in the dialog, with the reason.
    connect(btOk, &QPushButton::clicked, this, [this] {
        // The values go into a throwaway record, so a press of "Ok" that fails changes nothing
        // outside the dialog. Since accept() is reached only after this check, the later
        // StoreSchedule call in EditSettings reads the same texts and can do without an error
        // string.
        fsrs::TScheduleSettings probe;
        QString error;
        if (!StoreSchedule(probe, &error)) {
            ShowMyMessage(this, error);
            return;
        }
        accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (OwnDrawLook) {
        PageControl1->SetOwnerDraw(true);
        KillColorsAll();
        paintWindow(Panel1, OwnColor()); // panels keep their colour otherwise
    }
    setWindowTitle(QString::fromUtf8("Настройки"));
    // `current` serves here only to find the language file; its values reach the controls later,
    // through LoadFrom. Texts for which the file has no line keep what the builders gave them.
    SetSetLanguage(LanguageFileName(current.Language, current));
    FillVoiceLists();
}

void TfSettings::buildGeneralPage() {
    GroupBox1 = new QGroupBox(QString::fromUtf8("Язык интерфейса"), TabSheet1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(12, 10, 481, 108);
    // The three buttons share one parent, which makes them exclusive: checking one clears the
    // others. LoadFrom and StoreTo depend on at most one being checked.
    rbRU = radio(GroupBox1, "rbRU", "Русский", 14, 26, 200);
    rbEn = radio(GroupBox1, "rbEn", "Английский", 14, 52, 200);
    rbOther = radio(GroupBox1, "rbOther", "Другой", 14, 78, 100);
    edOtherLang = new QLineEdit(GroupBox1);
    edOtherLang->setObjectName(QStringLiteral("edOtherLang"));
    edOtherLang->setGeometry(118, 76, 318, 21);
    btOtherLang = button(GroupBox1, "btOtherLang", "...", "Выбрать...", 442, 75, 25, 23);

    // Clicking, not loading, previews the texts of the chosen language.
    connect(rbRU, &QRadioButton::clicked, this, [this] { previewLanguage(0); });
    connect(rbEn, &QRadioButton::clicked, this, [this] { previewLanguage(1); });
    connect(rbOther, &QRadioButton::clicked, this, [this] { previewLanguage(2); });
    connect(btOtherLang, &QPushButton::clicked, this, &TfSettings::chooseOtherLanguageFile);
    buildScheduleGroup();
}

void TfSettings::buildScheduleGroup() {
    // These captions come from ScheduleTexts and not from the "<settings>" section, so previewing
    // another language leaves this group as it is.
    const TScheduleTexts& t = ScheduleTexts();
    gbSchedule = new QGroupBox(t.Group, TabSheet1);
    gbSchedule->setObjectName(QStringLiteral("gbSchedule"));
    gbSchedule->setGeometry(12, 124, 481, 184);
    int row = 0;
    // Places one caption and its control per call, 23 pixels apart, and takes over the parentless
    // control by giving it the group as parent. The counter advances with each call: the first
    // field lies at y = 22, the sixth at 22 + 5 * 23 = 137.
    const auto field = [this, &row](const char* name, const QString& caption, QWidget* w) {
        const int y = 22 + row++ * 23;
        auto* l = new QLabel(caption, gbSchedule);
        l->setObjectName(QLatin1String(name) + QStringLiteral("Caption"));
        l->setGeometry(14, y + 2, 300, 16);
        w->setParent(gbSchedule);
        w->setObjectName(QLatin1String(name));
        w->setGeometry(318, y, 148, 21);
    };
    seRetention = new QDoubleSpinBox;
    seRetention->setRange(fsrs::kRetentionMin, fsrs::kRetentionMax);
    // The spin box rounds what it is given to two decimals, so a loaded 0.876 is shown as 0.88,
    // and "Ok" stores 0.88.
    seRetention->setDecimals(2);
    seRetention->setSingleStep(0.01);
    field("seRetention", t.Retention, seRetention);
    seNewPerDay = new QSpinBox;
    seNewPerDay->setRange(0, 9999);
    field("seNewPerDay", t.NewPerDay, seNewPerDay);
    seReviewsPerDay = new QSpinBox;
    seReviewsPerDay->setRange(0, 99999);
    field("seReviewsPerDay", t.ReviewsPerDay, seReviewsPerDay);
    edLearningSteps = new QLineEdit;
    field("edLearningSteps", t.LearningSteps, edLearningSteps);
    edRelearningSteps = new QLineEdit;
    field("edRelearningSteps", t.RelearningSteps, edRelearningSteps);
    seDayStart = new QSpinBox;
    seDayStart->setRange(0, 23);
    field("seDayStart", t.DayStart, seDayStart);
    cbFuzz = new QCheckBox(t.Fuzz, gbSchedule);
    cbFuzz->setObjectName(QStringLiteral("cbFuzz"));
    // By now row is 6, one past the last field, so the box lies at 22 + 138 + 2 = 162 and ends at
    // 180, just inside the group's height of 184. Another field above it needs a taller group.
    cbFuzz->setGeometry(14, 22 + row * 23 + 2, 450, 18);
}

// The spin boxes clamp what lies outside their range: a day start of 25 would show as 23, and "Ok"
// would then store 23.
void TfSettings::LoadSchedule(const fsrs::TScheduleSettings& s) {
    seRetention->setValue(s.Retention);
    seNewPerDay->setValue(s.NewPerDay);
    seReviewsPerDay->setValue(s.ReviewsPerDay);
    edLearningSteps->setText(fsrs::StepsText(s.LearningSteps));
    edRelearningSteps->setText(fsrs::StepsText(s.RelearningSteps));
    seDayStart->setValue(s.DayStartHour);
    cbFuzz->setChecked(s.Fuzz);
}

bool TfSettings::StoreSchedule(fsrs::TScheduleSettings& s, QString* error) const {
    // Both step lists are parsed before anything is written, so on failure s is left exactly as it
    // was.
    const std::optional<QList<int>> learning = fsrs::ParseSteps(edLearningSteps->text());
    const std::optional<QList<int>> relearning = fsrs::ParseSteps(edRelearningSteps->text());
    if (!learning || !relearning) {
        // The caller may pass null when it does not need the reason. If both fields are bad, the
        // message quotes the learning steps, and the other field is reported once that one is
        // mended.
        if (error)
            *error = ScheduleTexts().BadSteps.arg(!learning ? edLearningSteps->text()
                                                            : edRelearningSteps->text());
        return false;
    }
    s.Retention = seRetention->value();
    s.NewPerDay = seNewPerDay->value();
    s.ReviewsPerDay = seReviewsPerDay->value();
    s.LearningSteps = *learning;
    s.RelearningSteps = *relearning;
    s.DayStartHour = seDayStart->value();
    s.Fuzz = cbFuzz->isChecked();
    return true;
}

void TfSettings::buildSpeechPage() {
    // One body builds both voice groups. The control pointers come in by reference so that the
    // lambda can fill the dialog's own members, and n becomes the end of the object names, as in
    // "tbVolume1" and "tbVolume2".
    const auto group = [this](const char* name, const char* title, int top, QLabel*& voice,
                              QComboBox*& list, QLabel*& volumeCaption, QSlider*& volume,
                              QLabel*& volumeNumber, QLabel*& rateCaption, QSlider*& rate,
                              QLabel*& rateNumber, int n) {
        auto* g = new QGroupBox(QString::fromUtf8(title), TabSheet2);
        g->setObjectName(QString::fromLatin1(name));
        g->setGeometry(12, top, 481, 142);
        const QByteArray k = QByteArray::number(n);
        voice =
            label(g, QByteArray("lbVoice" + k).constData(), QString::fromUtf8("Голос"), 14, 28, 76);
        list = new QComboBox(g);
        list->setObjectName(QStringLiteral("cbLanguage") + QString::number(n));
        list->setGeometry(94, 24, 372, 22);
        volumeCaption = label(g, QByteArray("lbVolumeCaption" + k).constData(),
                              QString::fromUtf8("Громкость"), 14, 66, 76);
        volume = trackBar(g, QByteArray("tbVolume" + k).constData(), 0, 10, 88, 58);
        // The starting positions agree with the texts "100" and "0" given to the number labels.
        // valueChanged fires only on a real change, so loading a volume of 100 sends no signal and
        // the label has to be right already.
        volume->setValue(10);
        volumeNumber =
            label(g, QByteArray("lbVolume" + k).constData(), QStringLiteral("100"), 426, 66, 40);
        rateCaption = label(g, QByteArray("lbRateCaption" + k).constData(),
                            QString::fromUtf8("Темп"), 14, 106, 76);
        rate = trackBar(g, QByteArray("tbRate" + k).constData(), -10, 10, 88, 98);
        rate->setValue(0);
        rateNumber =
            label(g, QByteArray("lbRate" + k).constData(), QStringLiteral("0"), 426, 106, 40);
        // The bar has eleven positions and the label shows ten times the position: 7 reads "70".
        // StoreTo uses the same factor.
        connect(volume, &QSlider::valueChanged, volumeNumber,
                [volumeNumber](int v) { volumeNumber->setNum(v * 10); });
        connect(rate, &QSlider::valueChanged, rateNumber,
                [rateNumber](int v) { rateNumber->setNum(v); });
        return g;
    };
    GroupBox2 = group("GroupBox2", "Изучаемый язык", 6, lbVoice1, cbLanguage1, lbVolumeCaption1,
                      tbVolume1, lbVolume1, lbRateCaption1, tbRate1, lbRate1, 1);
    GroupBox3 = group("GroupBox3", "Родной язык", 156, lbVoice2, cbLanguage2, lbVolumeCaption2,
                      tbVolume2, lbVolume2, lbRateCaption2, tbRate2, lbRate2, 2);
}

void TfSettings::buildFontPage() {
    // Creates the caption and its colon; the three rows start 90 pixels apart, at 8, 98 and 188.
    const auto row = [this](int top, const char* captionName, const char* caption,
                            const char* colonName, QLabel*& captionLabel, QLabel*& colon) {
        captionLabel = label(TabSheet3, captionName, QString::fromUtf8(caption), 12, top + 5, 92);
        colon = label(TabSheet3, colonName, QStringLiteral(":"), 104, top + 5, 8);
    };
    row(8, "lbTextCaption", "Текст", "Label1", lbTextCaption, Label1);
    btTextColor = button(TabSheet3, "btTextColor", "Цвет...", "Выбрать", 116, 8, 85);
    btTextFont = button(TabSheet3, "btTextFont", "Шрифт...", "Выбрать", 207, 8, 85);
    lbText = label(TabSheet3, "lbText", QString(), 12, 36, 487, 56);

    row(98, "lbTransCaption", "Транскрипция", "Label2", lbTransCaption, Label2);
    btTransColor = button(TabSheet3, "btTransColor", "Цвет...", "Выбрать", 116, 98, 85);
    btTransFont = button(TabSheet3, "btTransFont", "Шрифт...", "Выбрать", 207, 98, 85);
    lbTrans = label(TabSheet3, "lbTrans", QString(), 12, 126, 487, 56);

    row(188, "lbFonCaption", "Фон", "Label3", lbFonCaption, Label3);
    btFonColor = button(TabSheet3, "btFonColor", "Цвет...", "Выбрать", 116, 188, 85);
    // A label used as a picture; SetFonColor draws into it. Its right edge, 270 + 229 = 499, lines
    // up with that of the previews, 12 + 487.
    Image1 = label(TabSheet3, "Image1", QString(), 270, 188, kSwatchWidth, kSwatchHeight);

    // The handlers read localSettings at the moment of the click, so a picker opens on the latest
    // choice and not on the value the dialog started with.
    connect(btTextFont, &QPushButton::clicked, this, [this] {
        chooseFont(localSettings.TeFont, [this](const QFont& f) { SetTextFont(f); });
    });
    connect(btTransFont, &QPushButton::clicked, this, [this] {
        chooseFont(localSettings.TrFont, [this](const QFont& f) { SetTransFont(f); });
    });
    connect(btTextColor, &QPushButton::clicked, this, [this] {
        chooseColor(localSettings.TeFont.Color, [this](const QColor& c) { SetTextColor(c); });
    });
    connect(btTransColor, &QPushButton::clicked, this, [this] {
        chooseColor(localSettings.TrFont.Color, [this](const QColor& c) { SetTransColor(c); });
    });
    connect(btFonColor, &QPushButton::clicked, this, [this] {
        chooseColor(localSettings.FonColor, [this](const QColor& c) { SetFonColor(c); });
    });
}

void TfSettings::buildBasePage() {
    const TBaseTexts& t = BaseTexts();
    // Replaces the caption given in the constructor. SetSetLanguage has no line for this tab or
    // for the controls on it, so their texts stay as set here.
    PageControl1->setTabText(PageControl1->indexOf(TabSheet4), t.Tab);
    const auto caption = [this](const char* name, const QString& text) {
        auto* l = new QLabel(text, TabSheet4);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto edit = [this](const char* name, bool secret) {
        auto* e = new QLineEdit(TabSheet4);
        e->setObjectName(QString::fromLatin1(name));
        if (secret)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    lbLocation = caption("lbLocation", t.Location);
    edLocation = edit("edLocation", false);
    lbLocationHint = caption("lbLocationHint", t.LocationHint + QLatin1Char('\n') + t.ServerHint);
    lbLocationHint->setForegroundRole(QPalette::PlaceholderText);
    lbLocationHint->setWordWrap(true);
    lbUserName = caption("lbUserName", t.UserName);
    edUserName = edit("edUserName", false);
    lbPassword = caption("lbPassword", t.Password);
    edPassword = edit("edPassword", true);
    cbRememberPassword = new QCheckBox(t.Remember, TabSheet4);
    cbRememberPassword->setObjectName(QStringLiteral("cbRememberPassword"));
    lbReaderPassword = caption("lbReaderPassword", t.ReaderPassword);
    edReaderPassword = edit("edReaderPassword", true);
    edReaderPassword->setPlaceholderText(t.ReaderHint);
    lbTimeout = caption("lbTimeout", t.Timeout);
    seTimeout = new QSpinBox(TabSheet4);
    seTimeout->setObjectName(QStringLiteral("seTimeout"));
    seTimeout->setRange(1, 3600);
    btTestConnection = new QPushButton(t.Test, TabSheet4);
    btTestConnection->setObjectName(QStringLiteral("btTestConnection"));
    btTestConnection->setAutoDefault(false);
    // The result may be a sentence and the engine's text: wrapped, and scrolled
    // rather than cut when it is longer than its place.
    lbTestResult = new QLabel;
    lbTestResult->setObjectName(QStringLiteral("lbTestResult"));
    // The engine's message is shown as it is; with automatic detection, text that looks like
    // markup could be rendered as rich text.
    lbTestResult->setTextFormat(Qt::PlainText);
    lbTestResult->setWordWrap(true);
    lbTestResult->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbTestResult->setTextInteractionFlags(Qt::TextSelectableByMouse);
    saTestResult = new QScrollArea(TabSheet4);
    saTestResult->setObjectName(QStringLiteral("saTestResult"));
    saTestResult->setFrameShape(QFrame::NoFrame);
    // Lets the label take the width of the viewport, so that long lines wrap and the area needs to
    // scroll only vertically.
    saTestResult->setWidgetResizable(true);
    saTestResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    saTestResult->viewport()->setAutoFillBackground(false);
    saTestResult->setWidget(lbTestResult);
    // Must come after setWidget, which switches the label's background filling on. Set earlier, it
    // would be undone and the label would paint its own background over the page's.
    lbTestResult->setAutoFillBackground(false);

    auto* form = new QGridLayout;
    form->setColumnStretch(1, 1);
    int row = 0;
    // Adds one row to the grid. Without a left widget the first column stays empty, which puts the
    // check box directly under the password field.
    const auto add = [form, &row](QWidget* left, QWidget* right) {
        if (left)
            form->addWidget(left, row, 0);
        form->addWidget(right, row++, 1);
    };
    add(lbUserName, edUserName);
    add(lbPassword, edPassword);
    add(nullptr, cbRememberPassword);
    add(lbReaderPassword, edReaderPassword);
    add(lbTimeout, seTimeout);
    form->setColumnMinimumWidth(0, 200);
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(btTestConnection);
    testRow->addStretch(1);

    auto* page = new QVBoxLayout(TabSheet4);
    page->setContentsMargins(12, 10, 12, 8);
    page->addWidget(lbLocation);
    page->addWidget(edLocation);
    page->addWidget(lbLocationHint);
    page->addSpacing(6);
    page->addLayout(form);
    page->addSpacing(6);
    page->addLayout(testRow);
    // The stretch gives the result area all the height the other rows leave over.
    page->addWidget(saTestResult, 1);
    connect(btTestConnection, &QPushButton::clicked, this, &TfSettings::TestConnection);
}

void TfSettings::LoadBase(const TBaseSettings& s) {
    edLocation->setText(s.Location);
    edUserName->setText(s.UserName);
    edPassword->setText(s.Password);
    cbRememberPassword->setChecked(s.RememberPassword);
    edReaderPassword->setText(s.ReaderPassword);
    seTimeout->setValue(s.ConnectTimeout);
}

// Also used by TestConnection, so a test runs with what is on the page now, saved or not.
void TfSettings::StoreBase(TBaseSettings& s) const {
    // Location and user name lose surrounding blanks; the passwords below are taken exactly as
    // typed, since a blank may belong to them. An emptied user name falls back to the default of
    // TBaseSettings.
    s.Location = edLocation->text().trimmed();
    s.UserName = edUserName->text().trimmed();
    if (s.UserName.isEmpty())
        s.UserName = TBaseSettings{}.UserName;
    s.Password = edPassword->text();
    // The password is copied whatever the box says; the flag merely travels with it in the record.
    s.RememberPassword = cbRememberPassword->isChecked();
    s.ReaderPassword = edReaderPassword->text();
    s.ConnectTimeout = seTimeout->value();
}

void TfSettings::TestConnection() {
    // A local record, so testing leaves BaseSettings alone. Everything the worker needs is read
    // from the controls here, because widgets may be used only on the main thread.
    TBaseSettings s;
    StoreBase(s);
    const QString location = ResolveLocation(s.Location);
    const QString user = SignInUser(s);
    const QString password = SignInPassword(s);
    const int timeout = s.ConnectTimeout;
    // Stays off until ShowTestResult turns it on again, so the button cannot start a second test
    // while one is running.
    btTestConnection->setEnabled(false);
    lbTestResult->setText(BaseTexts().Testing);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Becomes null when the dialog is destroyed, which can happen before the connection attempt
    // ends. The worker only carries it along; it is tested on the main thread, where the dialog is
    // also deleted.
    const QPointer<TfSettings> self(this);
    QThreadPool::globalInstance()->start([self, location, user, password, timeout] {
        TBaseFault fault = TBaseFault::None;
        const TResult r = TDM::TestConnection(location, user, password, &fault, timeout);
        // Back on the main thread, where the dialog may have gone meanwhile.
        QMetaObject::invokeMethod(qApp, [self, r, fault] {
            // The wait cursor belongs to the whole application, so it is restored before the
            // dialog is checked. Done only for a living dialog, closing it during a test would
            // leave the wait cursor on.
            QApplication::restoreOverrideCursor();
            if (self)
                self->ShowTestResult(r, fault);
        });
    });
}

void TfSettings::ShowTestResult(const TResult& r, TBaseFault fault) {
    // The counterpart of the disabling in TestConnection, needed after success and failure alike
    // so that the user can try again.
    btTestConnection->setEnabled(true);
    lbTestResult->setText(r.Ok ? BaseTexts().Connected
                               : BaseFaultSentence(fault) + QStringLiteral("\n\n") + r.eMessage);
}

// ---------------------------------------------------------------- texts

void TfSettings::SetSetLanguage(const QString& fileName) {
    QStringList t;
    ReadLanguageSection(fileName, QStringLiteral("<settings>"), t);
    const auto at = [&t](qsizetype i, const std::function<void(const QString&)>& set) {
        if (i < t.size())
            set(t[i]);
    };
    at(0, [this](const QString& s) { setWindowTitle(s); });
    at(1, [this](const QString& s) { PageControl1->setTabText(0, s); });
    at(2, [this](const QString& s) { PageControl1->setTabText(1, s); });
    at(3, [this](const QString& s) { GroupBox1->setTitle(s); });
    at(4, [this](const QString& s) { rbRU->setText(s); });
    at(5, [this](const QString& s) { rbEn->setText(s); });
    at(6, [this](const QString& s) { rbOther->setText(s); });
    // One line serves as the hint of all six picker buttons.
    at(7, [this](const QString& s) {
        for (QPushButton* b :
             {btOtherLang, btTextColor, btTextFont, btTransColor, btTransFont, btFonColor})
            b->setToolTip(s);
    });
    at(8, [this](const QString& s) { btCancel->setText(s); });
    at(9, [this](const QString& s) { GroupBox3->setTitle(s); });
    at(10, [this](const QString& s) { GroupBox2->setTitle(s); });
    at(11, [this](const QString& s) {
        lbVoice1->setText(s);
        lbVoice2->setText(s);
    });
    at(12, [this](const QString& s) {
        lbVolumeCaption1->setText(s);
        lbVolumeCaption2->setText(s);
    });
    at(13, [this](const QString& s) {
        lbRateCaption1->setText(s);
        lbRateCaption2->setText(s);
    });
    at(14, [this](const QString& s) { PageControl1->setTabText(2, s); });
    at(15, [this](const QString& s) {
        for (QPushButton* b : {btTextColor, btTransColor, btFonColor})
            b->setText(s);
    });
    at(16, [this](const QString& s) {
        btTextFont->setText(s);
        btTransFont->setText(s);
    });
    at(17, [this](const QString& s) { lbTextCaption->setText(s); });
    at(18, [this](const QString& s) { lbTransCaption->setText(s); });
    at(19, [this](const QString& s) { lbFonCaption->setText(s); });
}

void TfSettings::previewLanguage(int language) {
    // A temporary record carries the path now in the edit field, so the preview follows what the
    // user typed and not the saved path. Nothing is stored; StoreTo later reads the choice from
    // the radio buttons.
    TProgramSettings s;
    s.OtherLanguage = edOtherLang->text();
    SetSetLanguage(LanguageFileName(language, s));
}

void TfSettings::chooseOtherLanguageFile() {
    QFileDialog dlg(this, SharedTexts.OpenTitle, edOtherLang->text(),
                    QString::fromLatin1(kLanguageFilter));
    dlg.setFileMode(QFileDialog::ExistingFile);
    // Cancelling leaves the old path in the field.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    // Only the field changes: the radio buttons stay as they are, and the new file's texts appear
    // when "other" is clicked.
    edOtherLang->setText(QDir::toNativeSeparators(dlg.selectedFiles().first()));
}

// ---------------------------------------------------------------- voices

void TfSettings::FillVoiceLists() {
    FillVoiceLists(TSpVoice::GetVoices());
}

void TfSettings::FillVoiceLists(const QList<TVoiceInfo>& voices) {
    // Both lists get the same entries in the same order. Entry 0 is "no voice", so the first voice
    // has number 1, the second number 2, and these are the numbers the settings keep. Refilling
    // drops the user's selection, so LoadFrom has to come afterwards.
    for (QComboBox* list : {cbLanguage1, cbLanguage2}) {
        list->clear();
        list->addItem(QString::fromLatin1(kNoVoice));
        // With no voices the list still holds its "no voice" entry but starts unselected.
        if (voices.isEmpty()) {
            list->setCurrentIndex(-1);
            continue;
        }
        for (const TVoiceInfo& v : voices)
            list->addItem(v.Description + QStringLiteral(" | ") + v.Language);
        list->setCurrentIndex(0);
    }
}

// ---------------------------------------------------------------- load and store

void TfSettings::LoadFrom(const TProgramSettings& s) {
    // A saved number can exceed the list when voices have been removed. With three entries, 2
    // selects the last one and 3 selects nothing, which StoreTo turns into 0.
    const auto pick = [](QComboBox* list, int number) {
        list->setCurrentIndex(number < list->count() ? number : -1);
    };
    pick(cbLanguage1, s.languageFirst);
    pick(cbLanguage2, s.languageSecond);
    // The bar moves in tens, so a saved volume is rounded to the nearest position: 47 becomes
    // position 5, and "Ok" stores 50 even if the bar was not touched.
    tbVolume1->setValue(RoundHalfEven(s.sVolume1 / 10.0));
    tbVolume2->setValue(RoundHalfEven(s.sVolume2 / 10.0));
    tbRate1->setValue(s.sRate1);
    tbRate2->setValue(s.sRate2);
    switch (s.Language) {
    case 0:
        rbRU->setChecked(true);
        break;
    case 1:
        rbEn->setChecked(true);
        break;
    case 2:
        rbOther->setChecked(true);
        break;
    default:
        break; // no button: "Ok" then stores the other file
    }
    // Shown so that "Ok" keeps the other file when the user does not touch it.
    edOtherLang->setText(s.OtherLanguage);
    // Only these three fields of localSettings are filled and later read back; the rest of that
    // record keeps its defaults and must not be copied out.
    localSettings.TeFont = s.TeFont;
    localSettings.TrFont = s.TrFont;
    localSettings.FonColor = s.FonColor;
    SetFontParams();
}

void TfSettings::StoreTo(TProgramSettings& s) const {
    // An empty selection is -1, which would wrap to 65535 in the unsigned field; it is stored as
    // 0, "no voice".
    s.languageFirst = static_cast<uint16_t>(std::max(0, cbLanguage1->currentIndex()));
    s.languageSecond = static_cast<uint16_t>(std::max(0, cbLanguage2->currentIndex()));
    s.sVolume1 = static_cast<uint16_t>(tbVolume1->value() * 10);
    s.sVolume2 = static_cast<uint16_t>(tbVolume2->value() * 10);
    s.sRate1 = tbRate1->value();
    s.sRate2 = tbRate2->value();
    s.TeFont = localSettings.TeFont;
    s.TrFont = localSettings.TrFont;
    s.FonColor = localSettings.FonColor;
    // Anything but a checked English or Russian button counts as 2, including the case where no
    // button is checked.
    s.Language = rbEn->isChecked() ? 1 : rbRU->isChecked() ? 0 : 2;
    s.OtherLanguage = edOtherLang->text();
}

void TfSettings::ShowPage(int page) {
    if (page >= 0 && page < PageControl1->count())
        PageControl1->setCurrentIndex(page);
}

// ---------------------------------------------------------------- fonts and colours

void TfSettings::showFont(QLabel* preview, const TFontParams& f) {
    // The sample is the font's own name and size, such as "Arial, 12", drawn in that font and
    // colour.
    preview->setFont(FontOfParams(f));
    QPalette p = preview->palette();
    p.setColor(QPalette::WindowText, ColorFromInt(f.Color));
    preview->setPalette(p);
    preview->setText(f.Name + QStringLiteral(", ") + QString::number(f.Size));
}

void TfSettings::SetFontParams() {
    showFont(lbText, localSettings.TeFont);
    showFont(lbTrans, localSettings.TrFont);
    // Goes through SetFonColor to have the swatch drawn; that also writes the colour back into
    // localSettings.
    SetFonColor(ColorFromInt(localSettings.FonColor));
}

void TfSettings::SetTextFont(const QFont& chosen) {
    // The old record is passed in so that its colour is kept; the preview is then redrawn from the
    // stored result and not from the dialog's font.
    localSettings.TeFont = FontParamsFromFont(localSettings.TeFont, chosen);
    showFont(lbText, localSettings.TeFont);
}

void TfSettings::SetTransFont(const QFont& chosen) {
    localSettings.TrFont = FontParamsFromFont(localSettings.TrFont, chosen);
    showFont(lbTrans, localSettings.TrFont);
}

void TfSettings::SetTextColor(const QColor& c) {
    localSettings.TeFont.Color = ColorToInt(c);
    showFont(lbText, localSettings.TeFont);
}

void TfSettings::SetTransColor(const QColor& c) {
    localSettings.TrFont.Color = ColorToInt(c);
    showFont(lbTrans, localSettings.TrFont);
}

void TfSettings::SetFonColor(const QColor& c) {
    localSettings.FonColor = ColorToInt(c);
    QPixmap swatch(kSwatchWidth, kSwatchHeight);
    QPainter p(&swatch);
    p.setPen(Qt::black);
    p.setBrush(ColorFromInt(localSettings.FonColor));
    // A new pixmap has undefined contents, so the rectangle has to cover all of it. With a
    // one-pixel pen, drawRect reaches one pixel beyond the given width and height, so 228 by 120
    // fills the full 229 by 121.
    p.drawRect(0, 0, kSwatchWidth - 1, kSwatchHeight - 1);
    // Painting must be finished before the pixmap is handed to the label.
    p.end();
    Image1->setPixmap(swatch);
}

// Shared by both font buttons: the caller gives the starting font and the setter to run. On cancel
// the setter is not called, so localSettings and the preview stay the same.
void TfSettings::chooseFont(const TFontParams& f, const std::function<void(const QFont&)>& apply) {
    QFontDialog dlg(FontOfParams(f), this);
    if (dlg.exec() == QDialog::Accepted)
        apply(dlg.selectedFont());
}

void TfSettings::chooseColor(int color, const std::function<void(const QColor&)>& apply) {
    QColorDialog dlg(ColorFromInt(color), this);
    if (dlg.exec() == QDialog::Accepted)
        apply(dlg.selectedColor());
}

// ---------------------------------------------------------------- entry

bool EditSettings(QWidget* owner, int page, TProgramSettings& settings, bool* baseChanged) {
    TfSettings dlg(owner, settings);
    // Loading comes after construction, which has filled the voice lists, and before exec, so the
    // user sees the current values at once.
    dlg.LoadFrom(settings);
    dlg.LoadSchedule(ScheduleSettings);
    dlg.LoadBase(BaseSettings);
    dlg.ShowPage(page);
    // On cancel the function leaves before any Store call; settings, both global records and
    // *baseChanged are untouched.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    dlg.StoreTo(settings);
    dlg.StoreSchedule(ScheduleSettings, nullptr);
    // The copy has to be taken before StoreBase overwrites the global record, or there would be
    // nothing left to compare with.
    const TBaseSettings before = BaseSettings;
    dlg.StoreBase(BaseSettings);
    // A caller that does not care about reconnecting passes null; the new base settings are stored
    // either way.
    if (baseChanged)
        *baseChanged = ConnectionChanged(before, BaseSettings);
    return true;
}
