// The program settings and the "Main" and "Position" sections of the settings file.
// Reading and writing are plain functions over TIniFile so they can be checked
// without windows; the main window moves the values into and out of its controls.
#pragma once

#include "store/uTypes.h"
#include "uIniFile.h"

#include <QColor>
#include <QDateTime>
#include <QRect>

class QWidget;
#include <QString>

#include <cstdint>

struct TFontParams {
    QString Name;
    uint16_t Size = 0; // points
    int Color = 0;     // 0x00BBGGRR
    bool isBold = false;
    bool isItalic = false;
    bool operator==(const TFontParams&) const = default;
};

// The largest font size the settings take (the font dialog's own limit).
inline constexpr int kMaxFontPoints = 512;

struct TProgramSettings {
    uint16_t sVolume1 = 100;
    uint16_t sVolume2 = 100;
    int sRate1 = 0;
    int sRate2 = 0;
    uint16_t languageFirst = 0;
    uint16_t languageSecond = 0;
    QString lsequence;                                     // signature of the installed voices
    bool Sequence = false, audio1 = false, audio2 = false; // not used
    uint16_t Language = 0;
    QString OtherLanguage;
    int DSetW = 0;
    int DSetE = 0;
    TFontParams TeFont;
    TFontParams TrFont;
    int FonColor = 16777215;
};

// States of controls of the main window's pages, as the settings file holds them.
// Radio groups and combo boxes keep the value their control would show: a value a
// group does not know falls back to the group's design state, a combo index outside
// the list becomes -1 (no selection).
struct TMainSettings {
    bool rtf = true;
    bool sequence = false, audio1 = false, audio2 = false, ipanel = false;
    int status = 1; // 1 unlearned, 2 learned, 3 all
    // query constructor of the word list
    int A = 0, isTranslS = 2, isTranskS = 2, B = 0, TopS = 3, CEFRS = 3, ThemeS = 0, C = 3;
    bool NounS = false, VerbS = false, AdjectiveS = false, AdverbS = false, NumeralS = false,
         PronounS = false, PrepositionS = false, PVerbS = false, PhraseSS = false, OtherS = false;
    int D = 0, E = 2;
    int NWords = 50;
    // exercise builder
    int F = 1, isTransl = 0, isTransk = 0, G = 0, Top = 3, CEFR = 3, Theme = 0, H = 0;
    bool Noun = false, Verb = false, Adjective = false, Adverb = false, Numeral = false,
         Pronoun = false, Preposition = false, PVerb = false, PhraseS = false, Other = false;
    int K = 2;
    bool after = true;
    bool operator==(const TMainSettings&) const = default;
};

// Item counts of the combo boxes the settings describe.
inline constexpr int kTranslItems = 3; // has / has not / does not matter
inline constexpr int kTopItems = 8;    // Top 100 .. Top 5000, none
inline constexpr int kCEFRItems = 7;   // A1 .. C2, unknown
inline constexpr int kThemeItems = 3;  // collections 1..3

struct TWindowPosition {
    int Left = 100, Top = 100, Width = 0, Height = 0;
    // The window was maximised when it closed; the four numbers are then its last
    // normal place, which it takes again when it is restored.
    bool Maximized = false;
};

// The voice numbers found at start-up and the current voice signature.
struct TVoiceDefaults {
    TTwoLanguages found; // native/target indices from 0, -1 when none
    QString signature;
};

TWindowPosition ReadPosition(const TIniFile& ini, const TWindowPosition& design);
// `wanted` moved and shrunk to lie inside `available` (a screen's work area): no
// larger than it, no smaller than `minimum` (which wins where the area is smaller),
// and placed so that its top-left corner, with the title bar, is inside.
QRect FitRectInto(const QRect& wanted, const QRect& available, const QSize& minimum = {});
// The work area of the screen showing point p, or of the primary screen when no
// screen does (a monitor that is gone); a fixed 1024 x 768 without any screen.
QRect AvailableGeometryAt(const QPoint& p);
// A rectangle of saved values, which may be anything an integer holds, each bounded
// far beyond any screen but where sums of them cannot overflow.
QRect BoundedRect(int left, int top, int width, int height);
// `wanted` fitted into the work area of the screen at its centre (see FitRectInto).
QRect FitIntoScreen(const QRect& wanted, const QSize& minimum = {});
void WritePosition(TIniFile& ini, const TWindowPosition& p);
// A maximised window writes only this: its last normal place stays in the file.
void WriteMaximized(TIniFile& ini, bool maximized);

// Reads section "Main" in its order. teDesign/trDesign are the design fonts of the
// trainer labels, the defaults of the font keys.
void ReadMainSection(const TIniFile& ini, const TVoiceDefaults& voices, const TFontParams& teDesign,
                     const TFontParams& trDesign, TMainSettings& main, TProgramSettings& program);
// Writes section "Main" in its order; "rtf" is always written as 0.
void WriteMainSection(TIniFile& ini, const TMainSettings& main, const TProgramSettings& program,
                      const QString& currentSignature);

// The signature of installed voices: each "Language" text, padded to three
// characters with leading zeros when shorter, one after the other.
QString VoiceLanguageSignature(const QStringList& languageAttributes);
// The first voice whose "Language" text reads as the decimal number code, or -1.
int FindVoiceByLanguage(const QStringList& languageAttributes, int code);

// A window's "Left" and "Top" in its own section of the settings file: read at its
// creation (missing keys give def), written when it goes unless it is maximised.
void LoadWindowPosition(QWidget* window, const QString& section, int def);
void SaveWindowPosition(const QWidget* window, const QString& section);

// Date and time for proposed file names: "." and ":" become "-", the first blank "_".
QString FileStamp();
QString FileStampOf(const QDateTime& when);

// Where the word base is and how the program signs in to it: "[Base]" of the settings
// file. The passwords never go there: they live in the secrets file beside it.
struct TBaseSettings {
    QString Location; // empty: the program's own words.fdb
    QString UserName = QStringLiteral("sysdba");
    int ConnectTimeout = 10; // seconds
    bool RememberPassword = false;
    // The learner's password: kept in the secrets file only when remembered; one
    // typed at sign-in otherwise lives for this session only.
    QString Password;
    QString ReaderPassword; // the word list reader's on a server
    bool operator==(const TBaseSettings&) const = default;
};

// Reads "[Base]" of the settings file and the passwords of the secrets file.
TBaseSettings ReadBaseSettings(const TIniFile& ini, const QString& secretsFile);
void WriteBaseSection(TIniFile& ini, const TBaseSettings& s);
// Writes the secrets file whole or not at all, readable by its owner only; with
// nothing to keep the file goes. False, with the reason, when it cannot.
bool WriteSecretsFile(const QString& fileName, const TBaseSettings& s, QString* error = nullptr);
// Whether the store must connect again to follow the change from a to b.
bool ConnectionChanged(const TBaseSettings& a, const TBaseSettings& b);

// Colours in the 0x00BBGGRR form the settings keep them in.
QColor ColorFromInt(int bgr);
int ColorToInt(const QColor& c);
