// The settings dialog: interface language, the two speech voices with their volume
// and rate, the trainer's fonts and background colour, and where the word base is.
// It edits a copy; the settings record changes only when the dialog ends with "Ok".
#pragma once

#include "uScheduleSettings.h"
#include "uSettingsFile.h"

#include "platform/sapi/SpVoice.h"

#include <QColor>
#include <QDialog>
#include <QFont>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSlider;
class TPageControl;
struct TResult;
enum class TBaseFault;

// The font a preview or a label shows for the font part of the settings.
QFont FontOfParams(const TFontParams& f);
// Name and size from the chosen font; bold and italic each from its style (a
// regular choice clears both). The colour is kept from `old`.
TFontParams FontParamsFromFont(const TFontParams& old, const QFont& chosen);

class TfSettings : public QDialog {
    Q_OBJECT
public:
    // Texts come from the language file of `current`'s interface language.
    explicit TfSettings(QWidget* owner, const TProgramSettings& current);

    // Controls and the local copy from the settings; the voice numbers index the
    // voice lists, a number beyond a list leaves it without selection.
    void LoadFrom(const TProgramSettings& s);
    // Writes what the dialog edits into s; every other field stays.
    void StoreTo(TProgramSettings& s) const;
    // The learning schedule's group on the general page.
    void LoadSchedule(const fsrs::TScheduleSettings& s);
    // False, with the reason, when a field holds no valid value.
    bool StoreSchedule(fsrs::TScheduleSettings& s, QString* error) const;
    // The word base's page.
    void LoadBase(const TBaseSettings& s);
    void StoreBase(TBaseSettings& s) const;
    // 0 general, 1 speech, 2 fonts and colour, 3 the word base; other numbers keep the page.
    void ShowPage(int page);
    // Tries the page's location, user and password off the main thread; the button
    // is off meanwhile and the result shows under it.
    void TestConnection();
    void ShowTestResult(const TResult& r, TBaseFault fault);

    // Shows localSettings' fonts and background colour.
    void SetFontParams();
    // Applies section "<settings>" of the file; a missing file changes nothing.
    void SetSetLanguage(const QString& fileName);
    // "no voice", then "description | Language" for each voice, entry 0 selected.
    void FillVoiceLists();
    void FillVoiceLists(const QList<TVoiceInfo>& voices);

    // What the pickers hand back, applied to the local copy and its preview.
    void SetTextFont(const QFont& chosen);
    void SetTransFont(const QFont& chosen);
    void SetTextColor(const QColor& c);
    void SetTransColor(const QColor& c);
    void SetFonColor(const QColor& c);

    // The fonts and background being edited.
    TProgramSettings localSettings;

    TPageControl* PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;
    QFrame* Panel1;
    QPushButton *btOk, *btCancel;

    // General page.
    QGroupBox* GroupBox1;
    QRadioButton *rbRU, *rbEn, *rbOther;
    QLineEdit* edOtherLang;
    QPushButton* btOtherLang;
    QGroupBox* gbSchedule;
    QDoubleSpinBox* seRetention;
    QSpinBox *seNewPerDay, *seReviewsPerDay, *seDayStart;
    QLineEdit *edLearningSteps, *edRelearningSteps;
    QCheckBox* cbFuzz;

    // Speech page: 1 the studied language, 2 the native one.
    QGroupBox *GroupBox2, *GroupBox3;
    QLabel *lbVoice1, *lbVoice2, *lbVolumeCaption1, *lbVolumeCaption2, *lbRateCaption1,
        *lbRateCaption2;
    QComboBox *cbLanguage1, *cbLanguage2;
    QSlider *tbVolume1, *tbVolume2, *tbRate1, *tbRate2;
    QLabel *lbVolume1, *lbVolume2, *lbRate1, *lbRate2; // the numbers beside the bars

    // Font and colour page.
    QLabel *lbTextCaption, *lbTransCaption, *lbFonCaption;
    QLabel *Label1, *Label2, *Label3; // the ":" after each caption
    QPushButton *btTextColor, *btTextFont, *btTransColor, *btTransFont, *btFonColor;
    QLabel *lbText, *lbTrans;
    QLabel* Image1; // the background swatch

    // The word base's page.
    QLabel *lbLocation, *lbLocationHint, *lbUserName, *lbPassword, *lbReaderPassword, *lbTimeout;
    QLineEdit *edLocation, *edUserName, *edPassword, *edReaderPassword;
    QCheckBox* cbRememberPassword;
    QSpinBox* seTimeout;
    QPushButton* btTestConnection;
    QLabel* lbTestResult; // several lines, scrolled when longer than its place
    QScrollArea* saTestResult;

private:
    void buildGeneralPage();
    void buildScheduleGroup();
    void buildSpeechPage();
    void buildFontPage();
    void buildBasePage();
    void previewLanguage(int language);
    void chooseOtherLanguageFile();
    void chooseFont(const TFontParams& f, const std::function<void(const QFont&)>& apply);
    void chooseColor(int color, const std::function<void(const QColor&)>& apply);
    void showFont(QLabel* preview, const TFontParams& f);
};

// Runs the dialog on the given page (0 general, 1 speech). True only on "Ok", and
// only then are the new values written into settings (and BaseSettings);
// *baseChanged then tells whether the store must connect again.
bool EditSettings(QWidget* owner, int page, TProgramSettings& settings,
                  bool* baseChanged = nullptr);
