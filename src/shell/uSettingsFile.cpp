/*
 * Moves settings between the ini files and the program's records, and keeps window places within
 * reach of a screen. ReadMainSection and WriteMainSection are a pair over the same keys and split
 * one section between TMainSettings and TProgramSettings; a key changed in one must change in the
 * other. The Write functions that take a TIniFile leave saving it to the caller, while
 * SaveWindowPosition and WriteSecretsFile write their files themselves. The base's connection data
 * goes to the ini file and its passwords to a separate one. The remaining helpers make voice
 * signatures, time stamps for file names and colour numbers.
 */
#include "uSettingsFile.h"

#include "uGlobals.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QSaveFile>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

const QString kMain = QStringLiteral("Main");
const QString kPosition = QStringLiteral("Position");
// Names the section in both the settings file and the secrets file.
const QString kBase = QStringLiteral("Base");

// A radio group's code: values outside 0..count-1 leave the design state.
int radio(const TIniFile& ini, const char* key, int def, int first, int count) {
    const int v = ini.ReadInteger(kMain, QLatin1String(key), def);
    // The accepted codes run from first to first + count - 1. For "status", with first 1 and count
    // 3, these are 1 to 3, and a 0 or 4 in the file gives def.
    return (v >= first && v < first + count) ? v : def;
}

// A combo box's item index: outside the list means no selection.
int combo(const TIniFile& ini, const char* key, int def, int items) {
    const int v = ini.ReadInteger(kMain, QLatin1String(key), def);
    // A missing key gives def, but a number outside the list gives -1 and not def: with 5 items, 4
    // is kept and 5 becomes -1.
    return (v >= 0 && v < items) ? v : -1;
}

void readFont(const TIniFile& ini, const QString& prefix, const TFontParams& design,
              TFontParams& f) {
    // Each of the font's values falls back to the design on its own, so one missing key doesn't
    // discard the others.
    f.Name = ini.ReadString(kMain, prefix + "Name", design.Name);
    // Beyond what the font dialog offers, a size is a damaged value: a glyph that
    // large would take gigabytes to draw.
    const int size = ini.ReadInteger(kMain, prefix + "Size", design.Size);
    // The range is checked before the value is narrowed to 16 bits; otherwise 65548 would turn
    // into a believable 12.
    f.Size = static_cast<uint16_t>(size >= 1 && size <= kMaxFontPoints ? size : design.Size);
    f.isBold = ini.ReadBool(kMain, prefix + "Bold", design.isBold);
    f.isItalic = ini.ReadBool(kMain, prefix + "Italic", design.isItalic);
    f.Color = ini.ReadInteger(kMain, prefix + "Color", design.Color);
}

// Uses the same prefix and endings as readFont, which has to find these keys again.
void writeFont(TIniFile& ini, const QString& prefix, const TFontParams& f) {
    ini.WriteString(kMain, prefix + "Name", f.Name);
    ini.WriteInteger(kMain, prefix + "Size", f.Size);
    ini.WriteBool(kMain, prefix + "Bold", f.isBold);
    ini.WriteBool(kMain, prefix + "Italic", f.isItalic);
    ini.WriteInteger(kMain, prefix + "Color", f.Color);
}

// The part-of-speech check boxes of the two pages, in the file's order.
struct BoolKey {
    const char* key;
    // Points to the member the key belongs to, so reading and writing can run over one table and
    // can't pair a key with different boxes.
    bool TMainSettings::*field;
};
// The strings are the names in users' files: renaming one would make its saved choice read as
// false.
constexpr BoolKey kPartsS[] = {{"NounS", &TMainSettings::NounS},
                               {"VerbS", &TMainSettings::VerbS},
                               {"AdjectiveS", &TMainSettings::AdjectiveS},
                               {"AdverbS", &TMainSettings::AdverbS},
                               {"NumeralS", &TMainSettings::NumeralS},
                               {"PronounS", &TMainSettings::PronounS},
                               {"PrepositionS", &TMainSettings::PrepositionS},
                               {"PVerbS", &TMainSettings::PVerbS},
                               {"PhraseSS", &TMainSettings::PhraseSS},
                               {"OtherS", &TMainSettings::OtherS}};
constexpr BoolKey kParts[] = {{"Noun", &TMainSettings::Noun},
                              {"Verb", &TMainSettings::Verb},
                              {"Adjective", &TMainSettings::Adjective},
                              {"Adverb", &TMainSettings::Adverb},
                              {"Numeral", &TMainSettings::Numeral},
                              {"Pronoun", &TMainSettings::Pronoun},
                              {"Preposition", &TMainSettings::Preposition},
                              {"PVerb", &TMainSettings::PVerb},
                              {"PhraseS", &TMainSettings::PhraseS},
                              {"Other", &TMainSettings::Other}};

} // namespace

// A first start gives 100, 100 and the design's size. The numbers are returned as they stand in
// the file, possibly far off any screen, so they need fitting before a window uses them.
TWindowPosition ReadPosition(const TIniFile& ini, const TWindowPosition& design) {
    TWindowPosition p;
    p.Left = ini.ReadInteger(kPosition, "Left", 100);
    p.Top = ini.ReadInteger(kPosition, "Top", 100);
    p.Width = ini.ReadInteger(kPosition, "Width", design.Width);
    p.Height = ini.ReadInteger(kPosition, "Height", design.Height);
    p.Maximized = ini.ReadBool(kPosition, "Maximized", false);
    return p;
}

// Shrinks the rectangle to the available area, then shifts it inside. In an area of 1920 by 1040
// at (0, 0), a window of 800 by 600 wanted at (1800, 900) lands at (1120, 440). The minimum size
// beats the available one, so the result can still be larger than the area.
QRect FitRectInto(const QRect& wanted, const QRect& available, const QSize& minimum) {
    // With no usable area there is nothing to fit into, and the wish is returned unchanged.
    if (available.isEmpty())
        return wanted;
    const int w = std::max(std::min(wanted.width(), available.width()), minimum.width());
    const int h = std::max(std::min(wanted.height(), available.height()), minimum.height());
    // 64-bit arithmetic: the saved values may be anything an integer holds.
    const auto place = [](qint64 at, int size, int first, int room) {
        // When the window is larger than the room, the difference is taken as 0. The last allowed
        // place is then the first one, which pins the top left corner in view and keeps the
        // clamp's limits in order.
        const qint64 last = static_cast<qint64>(first) + std::max(room - size, 0);
        return static_cast<int>(std::clamp<qint64>(at, first, last));
    };
    return QRect(place(wanted.left(), w, available.left(), available.width()),
                 place(wanted.top(), h, available.top(), available.height()), w, h);
}

QRect AvailableGeometryAt(const QPoint& p) {
    QScreen* s = QGuiApplication::screenAt(p);
    // A point can lie on no screen, for example after a monitor was unplugged. The fixed rectangle
    // below serves when there is no screen at all.
    if (!s)
        s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

QRect BoundedRect(int left, int top, int width, int height) {
    // QRect keeps its right edge as left + width - 1 in an int, which a saved value near the
    // integer's limit would overflow. About a million either way is far beyond real desktops and
    // leaves room for such sums.
    const auto bounded = [](int v) { return std::clamp(v, -(1 << 20), 1 << 20); };
    return QRect(bounded(left), bounded(top), bounded(width), bounded(height));
}

QRect FitIntoScreen(const QRect& wanted, const QSize& minimum) {
    // The centre picks the screen, so a window reaching slightly over an edge stays on the screen
    // that holds its middle.
    return FitRectInto(wanted, AvailableGeometryAt(wanted.center()), minimum);
}

void WritePosition(TIniFile& ini, const TWindowPosition& p) {
    ini.WriteInteger(kPosition, "Left", p.Left);
    ini.WriteInteger(kPosition, "Top", p.Top);
    ini.WriteInteger(kPosition, "Width", p.Width);
    ini.WriteInteger(kPosition, "Height", p.Height);
    ini.WriteBool(kPosition, "Maximized", p.Maximized);
}

void WriteMaximized(TIniFile& ini, bool maximized) {
    // Leaves the saved place and size alone, so the normal window's rectangle outlasts a session
    // that ended maximized.
    ini.WriteBool(kPosition, "Maximized", maximized);
}

void ReadMainSection(const TIniFile& ini, const TVoiceDefaults& voices, const TFontParams& teDesign,
                     const TFontParams& trDesign, TMainSettings& m, TProgramSettings& p) {
    // An untouched record supplies the design state of the radio groups and lists, so those
    // defaults are kept in one place.
    const TMainSettings d; // defaults
    // A file without the key means a first run. WriteMainSection stores false, so this reads true
    // until the settings have been saved once.
    m.rtf = ini.ReadBool(kMain, "rtf", true);
    m.sequence = ini.ReadBool(kMain, "sequence", false);
    m.audio1 = ini.ReadBool(kMain, "audio1", false);
    m.audio2 = ini.ReadBool(kMain, "audio2", false);
    m.ipanel = ini.ReadBool(kMain, "ipanel", false);
    // A volume is 0..100; an edited file's value outside is taken at the nearer end
    // rather than wrapped round into the 16 bits it is kept in.
    p.sVolume1 = static_cast<uint16_t>(std::clamp(ini.ReadInteger(kMain, "Volume1", 100), 0, 100));
    p.sVolume2 = static_cast<uint16_t>(std::clamp(ini.ReadInteger(kMain, "Volume2", 100), 0, 100));
    p.sRate1 = ini.ReadInteger(kMain, "Rate1", 0);
    p.sRate2 = ini.ReadInteger(kMain, "Rate2", 0);

    // Saved voice choices hold only while the installed voices are the same.
    const QString saved = ini.ReadString(kMain, "lSequence", QString());
    // A voice is stored as its index plus 1, with 0 for none: a voice found at index 2 gives 3, a
    // negative index gives 0.
    const int first = voices.found.target >= 0 ? voices.found.target + 1 : 0;
    const int second = voices.found.native >= 0 ? voices.found.native + 1 : 0;
    // The stored numbers are places in the list of voices. If the list has changed, the same
    // number could mean another voice, so the voices found now are taken instead.
    if (saved == voices.signature) {
        p.languageFirst = static_cast<uint16_t>(ini.ReadInteger(kMain, "firstLang", first));
        p.languageSecond = static_cast<uint16_t>(ini.ReadInteger(kMain, "secondLang", second));
    } else {
        p.languageFirst = static_cast<uint16_t>(first);
        p.languageSecond = static_cast<uint16_t>(second);
    }
    // The record gets the present signature even when the saved one differed.
    p.lsequence = voices.signature;

    p.Language = static_cast<uint16_t>(ini.ReadInteger(kMain, "Language", 0));
    p.OtherLanguage = ini.ReadString(kMain, "OtherLang", QString());
    m.status = radio(ini, "status", d.status, 1, 3);
    m.A = radio(ini, "A", d.A, 0, 3);
    m.isTranslS = combo(ini, "isTranslS", d.isTranslS, kTranslItems);
    m.isTranskS = combo(ini, "isTranskS", d.isTranskS, kTranslItems);
    m.B = radio(ini, "B", d.B, 0, 2);
    m.TopS = combo(ini, "TopS", d.TopS, kTopItems);
    m.CEFRS = combo(ini, "CEFRS", d.CEFRS, kCEFRItems);
    m.ThemeS = combo(ini, "ThemeS", d.ThemeS, kThemeItems);
    m.C = radio(ini, "C", d.C, 0, 4);
    for (const BoolKey& k : kPartsS)
        m.*k.field = ini.ReadBool(kMain, k.key, false);
    m.D = radio(ini, "D", d.D, 0, 2);
    m.E = radio(ini, "E", d.E, 0, 3);
    p.DSetE = ini.ReadInteger(kMain, "DSetE", 0);
    m.NWords = ini.ReadInteger(kMain, "NWords", d.NWords);
    m.F = radio(ini, "F", d.F, 0, 3);
    m.isTransl = combo(ini, "isTransl", d.isTransl, kTranslItems);
    m.isTransk = combo(ini, "isTransk", d.isTransk, kTranslItems);
    m.G = radio(ini, "G", d.G, 0, 2);
    m.Top = combo(ini, "Top", d.Top, kTopItems);
    m.CEFR = combo(ini, "CEFR", d.CEFR, kCEFRItems);
    m.Theme = combo(ini, "Theme", d.Theme, kThemeItems);
    m.H = radio(ini, "H", d.H, 0, 4);
    for (const BoolKey& k : kParts)
        m.*k.field = ini.ReadBool(kMain, k.key, false);
    m.K = radio(ini, "K", d.K, 0, 3);
    m.after = ini.ReadBool(kMain, "after", true);
    // 16777215 is 0xFFFFFF, which ColorFromInt turns into white.
    p.FonColor = ini.ReadInteger(kMain, "FonColor", 16777215);
    readFont(ini, "teFont", teDesign, p.TeFont);
    readFont(ini, "trFont", trDesign, p.TrFont);
}

void WriteMainSection(TIniFile& ini, const TMainSettings& m, const TProgramSettings& p,
                      const QString& currentSignature) {
    // Written as false whatever m.rtf holds: once this section is saved, the next start is no
    // longer the first.
    ini.WriteBool(kMain, "rtf", false);
    ini.WriteBool(kMain, "sequence", m.sequence);
    ini.WriteBool(kMain, "audio1", m.audio1);
    ini.WriteBool(kMain, "audio2", m.audio2);
    ini.WriteBool(kMain, "ipanel", m.ipanel);
    ini.WriteInteger(kMain, "FonColor", p.FonColor);
    writeFont(ini, "teFont", p.TeFont);
    writeFont(ini, "trFont", p.TrFont);
    ini.WriteInteger(kMain, "Volume1", p.sVolume1);
    ini.WriteInteger(kMain, "Volume2", p.sVolume2);
    ini.WriteInteger(kMain, "Rate1", p.sRate1);
    ini.WriteInteger(kMain, "Rate2", p.sRate2);
    ini.WriteInteger(kMain, "firstLang", p.languageFirst);
    ini.WriteInteger(kMain, "secondLang", p.languageSecond);
    // Goes with firstLang and secondLang above: at the next start they count only if this
    // signature still matches the installed voices.
    ini.WriteString(kMain, "lSequence", currentSignature);
    ini.WriteInteger(kMain, "Language", p.Language);
    ini.WriteString(kMain, "OtherLang", p.OtherLanguage);
    // Radio groups write the code of what they show; unknown codes were already
    // turned into the design state when read.
    ini.WriteInteger(kMain, "status", m.status);
    ini.WriteInteger(kMain, "A", m.A);
    ini.WriteInteger(kMain, "isTranslS", m.isTranslS);
    ini.WriteInteger(kMain, "isTranskS", m.isTranskS);
    ini.WriteInteger(kMain, "B", m.B);
    ini.WriteInteger(kMain, "TopS", m.TopS);
    ini.WriteInteger(kMain, "CEFRS", m.CEFRS);
    ini.WriteInteger(kMain, "ThemeS", m.ThemeS);
    ini.WriteInteger(kMain, "C", m.C);
    for (const BoolKey& k : kPartsS)
        ini.WriteBool(kMain, k.key, m.*k.field);
    ini.WriteInteger(kMain, "D", m.D);
    ini.WriteInteger(kMain, "E", m.E);
    ini.WriteInteger(kMain, "DSetE", p.DSetE);
    ini.WriteInteger(kMain, "NWords", m.NWords);
    ini.WriteInteger(kMain, "F", m.F);
    ini.WriteInteger(kMain, "isTransl", m.isTransl);
    ini.WriteInteger(kMain, "isTransk", m.isTransk);
    ini.WriteInteger(kMain, "G", m.G);
    ini.WriteInteger(kMain, "Top", m.Top);
    ini.WriteInteger(kMain, "CEFR", m.CEFR);
    ini.WriteInteger(kMain, "Theme", m.Theme);
    ini.WriteInteger(kMain, "H", m.H);
    for (const BoolKey& k : kParts)
        ini.WriteBool(kMain, k.key, m.*k.field);
    ini.WriteInteger(kMain, "K", m.K);
    ini.WriteBool(kMain, "after", m.after);
}

// Pads short attributes to three characters before joining them. Without this "4", "19" and "41",
// "9" would both give "419"; padded they give "004019" and "041009". The order of the voices
// counts as well, as it must for choices stored by position.
QString VoiceLanguageSignature(const QStringList& languageAttributes) {
    QString s;
    for (const QString& a : languageAttributes) {
        if (a.size() == 2)
            s += QLatin1Char('0') + a;
        else if (a.size() == 1)
            s += QStringLiteral("00") + a;
        else
            s += a;
    }
    return s;
}

int FindVoiceByLanguage(const QStringList& languageAttributes, int code) {
    for (int i = 0; i < languageAttributes.size(); ++i) {
        bool ok = false;
        // The digits are read as a decimal number, so "409" matches the code 409 and not 1033, its
        // value as hexadecimal. An attribute with letters, such as "40C", counts as -1. The first
        // match wins.
        const int v = languageAttributes[i].toInt(&ok, 10);
        if ((ok ? v : -1) == code)
            return i;
    }
    return -1;
}

// Makes a time stamp in the user's own format fit for a file name: "31.12.24 14:05:09" becomes
// "31-12-24_14-05-09".
QString FileStampOf(const QDateTime& when) {
    const QLocale locale = QLocale::system();
    // The long time format without its time zone part.
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t'));
    // Trimming removes the blank left where the time zone stood, which would otherwise end the
    // file name.
    QString s = locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                locale.toString(when.time(), timeFormat.trimmed());
    s.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    // Separators some locales use that a file name cannot hold.
    s.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Just the first blank is replaced; a later one, such as that before AM or PM, stays.
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        s[blank] = QLatin1Char('_');
    return s;
}

QString FileStamp() {
    return FileStampOf(QDateTime::currentDateTime());
}

// Red is the lowest byte: 255 is pure red and 16711680 (0xFF0000) pure blue. Bits above the lower
// 24 are ignored.
QColor ColorFromInt(int bgr) {
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

// The reverse of ColorFromInt: red 255, green 128 and blue 0 give 255 + 32768 = 33023.
// Transparency isn't kept.
int ColorToInt(const QColor& c) {
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Moves the window and leaves its size alone, so the size must be final before the call. A section
// without saved values puts both coordinates at def.
void LoadWindowPosition(QWidget* window, const QString& section, int def) {
    const TIniFile ini(SettingsFileName());
    // A place saved on a screen that is gone would leave the window out of reach.
    const QRect wanted = BoundedRect(ini.ReadInteger(section, QStringLiteral("Left"), def),
                                     ini.ReadInteger(section, QStringLiteral("Top"), def),
                                     window->width(), window->height());
    // The window's own size is also the minimum, so fitting can't shrink the rectangle and its
    // corner is right for the real window. One larger than the screen goes to the top left corner.
    window->move(FitIntoScreen(wanted, window->size()).topLeft());
}

void SaveWindowPosition(const QWidget* window, const QString& section) {
    // A maximized window's corner says nothing about its normal place, so the place saved earlier
    // is kept.
    if (window->isMaximized())
        return;
    TIniFile ini(SettingsFileName());
    // For a top-level window x and y include the frame, as move does, so saving and loading in
    // turn doesn't make it creep.
    ini.WriteInteger(section, QStringLiteral("Left"), window->x());
    ini.WriteInteger(section, QStringLiteral("Top"), window->y());
    QString error;
    // A lost position isn't worth a message to the user, so it is just logged.
    if (!ini.UpdateFile(&error))
        qWarning("position of %s not written: %s", qPrintable(section), qPrintable(error));
}

// ---------------------------------------------------------------- the word base

namespace {

// A password kept exactly: percent-encoded, so blanks at its ends and line breaks
// survive the line-based format (letters and digits read as they are).
QString encodeSecret(const QString& s) {
    // A blank becomes %20, a line break %0A and the percent sign itself %25, so decoding is
    // unambiguous. The result is plain ASCII, which makes the Latin-1 conversion exact.
    return QString::fromLatin1(s.toUtf8().toPercentEncoding());
}

QString decodeSecret(const QString& s) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(s.toLatin1()));
}

} // namespace

TBaseSettings ReadBaseSettings(const TIniFile& ini, const QString& secretsFile) {
    TBaseSettings s;
    const TBaseSettings d;
    s.Location = ini.ReadString(kBase, "Location", d.Location).trimmed();
    s.UserName = ini.ReadString(kBase, "UserName", d.UserName).trimmed();
    // A key that is present but blank isn't covered by the default passed to ReadString.
    if (s.UserName.isEmpty())
        s.UserName = d.UserName;
    const int timeout = ini.ReadInteger(kBase, "ConnectTimeout", d.ConnectTimeout);
    // A timeout outside 1 to 3600 goes back to the default, not to the nearer end: 0 and 5000 both
    // give d.ConnectTimeout.
    s.ConnectTimeout = timeout >= 1 && timeout <= 3600 ? timeout : d.ConnectTimeout;
    s.RememberPassword = ini.ReadBool(kBase, "RememberPassword", false);
    const TIniFile secrets(secretsFile);
    // The user's password is read only if it was to be remembered, even if the secrets file still
    // holds one. The reader's password doesn't depend on that choice.
    if (s.RememberPassword)
        s.Password = decodeSecret(secrets.ReadString(kBase, "Password", QString()));
    s.ReaderPassword = decodeSecret(secrets.ReadString(kBase, "ReaderPassword", QString()));
    return s;
}

// Leaves the passwords out: they go through WriteSecretsFile. RememberPassword has to be saved
// here, since ReadBaseSettings consults it before looking for the password.
void WriteBaseSection(TIniFile& ini, const TBaseSettings& s) {
    ini.WriteString(kBase, "Location", s.Location);
    ini.WriteString(kBase, "UserName", s.UserName);
    ini.WriteInteger(kBase, "ConnectTimeout", s.ConnectTimeout);
    ini.WriteBool(kBase, "RememberPassword", s.RememberPassword);
}

// Rewrites the whole file from the record, so a password that is empty or no longer to be
// remembered disappears from it. On failure it returns false and fills error, which may be null.
bool WriteSecretsFile(const QString& fileName, const TBaseSettings& s, QString* error) {
    QStringList lines;
    if (s.RememberPassword && !s.Password.isEmpty())
        lines << QStringLiteral("Password=") + encodeSecret(s.Password);
    if (!s.ReaderPassword.isEmpty())
        lines << QStringLiteral("ReaderPassword=") + encodeSecret(s.ReaderPassword);
    if (lines.isEmpty()) {
        // With nothing to keep, the file is removed instead of left behind empty. A file that
        // doesn't exist counts as success.
        if (!QFile::exists(fileName) || QFile::remove(fileName))
            return true;
        if (error)
            *error = QStringLiteral("cannot remove %1").arg(fileName);
        return false;
    }
    lines.prepend(QLatin1Char('[') + kBase + QLatin1Char(']'));
    // Like ~/.pgpass: the passwords stay in plain text, so only the owner may read
    // the file. The mode is set before a byte is written, and the new file replaces
    // the old one whole or not at all.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) ||
        !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        if (error)
            *error = f.errorString();
        // Drops the temporary file, so an existing secrets file stays as it was.
        f.cancelWriting();
        return false;
    }
    f.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    // QSaveFile remembers a failed write and makes commit fail, so this one check covers the write
    // above too. The old file is replaced only here.
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

// Compares what a connection is made with. RememberPassword is left out, since it decides what is
// saved and not how to connect; changing it alone gives false.
bool ConnectionChanged(const TBaseSettings& a, const TBaseSettings& b) {
    return a.Location != b.Location || a.UserName != b.UserName || a.Password != b.Password ||
           a.ReaderPassword != b.ReaderPassword || a.ConnectTimeout != b.ConnectTimeout;
}
