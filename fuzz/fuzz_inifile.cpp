// The settings file: its reader, the program's own readers of section "Main" and of a
// window position over it, and a write and read back that must keep every value.
#include "FuzzSupport.h"

#include "platform/textfile/TextFile.h"
#include "uIniFile.h"
#include "uSettingsFile.h"

namespace {

struct Read {
    TMainSettings main;
    TProgramSettings program;
    TWindowPosition position;
};

Read readSettings(const TIniFile& ini) {
    TVoiceDefaults voices;
    voices.found.native = 1;
    voices.found.target = 0;
    voices.signature = QStringLiteral("409419");
    const TFontParams te{QStringLiteral("Tahoma"), 14, 0, true, false};
    const TFontParams tr{QStringLiteral("Times New Roman"), 12, 255, false, true};
    Read r;
    ReadMainSection(ini, voices, te, tr, r.main, r.program);
    r.position = ReadPosition(ini, {100, 100, 800, 600});
    return r;
}

bool sameProgram(const TProgramSettings& a, const TProgramSettings& b) {
    return a.sVolume1 == b.sVolume1 && a.sVolume2 == b.sVolume2 && a.sRate1 == b.sRate1 &&
           a.sRate2 == b.sRate2 && a.languageFirst == b.languageFirst &&
           a.languageSecond == b.languageSecond && a.Language == b.Language &&
           a.OtherLanguage == b.OtherLanguage && a.DSetE == b.DSetE && a.TeFont == b.TeFont &&
           a.TrFont == b.TrFont && a.FonColor == b.FonColor;
}

// The sections and keys the file names, as the reader would find them.
QList<QPair<QString, QString>> namedKeys(const QStringList& lines) {
    QList<QPair<QString, QString>> keys;
    QString section;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            section = line.mid(1, line.size() - 2).trimmed();
        else if (const qsizetype eq = line.indexOf(QLatin1Char('=')); eq > 0)
            keys.append({section, line.left(eq).trimmed()});
        if (keys.size() >= 200)
            break;
    }
    return keys;
}

// The file written from the lines of from, and read again.
TIniFile rewritten(const TIniFile& from, const QString& name) {
    const QString path = fuzz::ScratchPath(name);
    QFile::remove(path);
    TIniFile copy(path);
    copy.SetLines(from.Lines());
    FUZZ_CHECK(copy.UpdateFile());
    return TIniFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString path = fuzz::WriteScratch(QStringLiteral("settings.ini"), bytes);
    const TIniFile ini(path);
    const QStringList lines = textfile::SplitLines(textfile::Decode(bytes));
    TIniFile fromLines;
    fromLines.SetLines(lines);
    FUZZ_CHECK(fromLines.Lines() == ini.Lines());

    // Written back as it was read, the file reads the same. UTF-8 cannot hold an
    // unpaired surrogate: a file with one changes once when written, then holds.
    const bool utf8Safe = lines.join(QLatin1Char('\n')).isValidUtf16();
    const TIniFile base = utf8Safe ? ini : rewritten(ini, QStringLiteral("first.ini"));
    const TIniFile reread = rewritten(base, QStringLiteral("copy.ini"));
    FUZZ_CHECK(reread.Lines() == base.Lines());
    const QString missing = QStringLiteral("\x01missing");
    for (const auto& [section, key] : namedKeys(lines)) {
        FUZZ_CHECK(reread.ReadString(section, key, missing) ==
                   base.ReadString(section, key, missing));
        FUZZ_CHECK(reread.ReadInteger(section, key, -7) == base.ReadInteger(section, key, -7));
        FUZZ_CHECK(reread.ReadBool(section, key, true) == base.ReadBool(section, key, true));
        FUZZ_CHECK(reread.SectionExists(section) == base.SectionExists(section));
    }

    // The program's settings, saved and read again, come back the same ("rtf" is
    // always saved off).
    const Read first = readSettings(base);
    const QString copyPath = fuzz::ScratchPath(QStringLiteral("copy.ini"));
    TIniFile saved(copyPath);
    WriteMainSection(saved, first.main, first.program, first.program.lsequence);
    WritePosition(saved, first.position);
    FUZZ_CHECK(saved.UpdateFile());
    const Read second = readSettings(TIniFile(copyPath));
    TMainSettings expected = first.main;
    expected.rtf = false;
    FUZZ_CHECK(second.main == expected);
    FUZZ_CHECK(sameProgram(second.program, first.program));
    FUZZ_CHECK(second.position.Left == first.position.Left &&
               second.position.Top == first.position.Top &&
               second.position.Width == first.position.Width &&
               second.position.Height == first.position.Height);
    return 0;
}
