/*
 * Moves the schedule settings and the builder's filter between memory and one section of an INI
 * file, and hands the settings on as the structs that the scheduler and the queue take. Reading
 * reports no errors: each value that is missing, malformed or out of range falls back, key by key,
 * to the one in a freshly made struct. Step lists are stored as short text such as "1m 10m", which
 * StepsText writes and ParseSteps checks.
 */
#include "uScheduleSettings.h"

#include "uIniFile.h"

#include <QRegularExpression>

namespace fsrs {

namespace {

const QString kSection = QStringLiteral("Schedule");
constexpr int kMaxSteps = 10;
// Thirty days, 43200 minutes, is the longest single step.
constexpr int kMaxStepMinutes = 30 * 1440;

} // namespace

TParameters TScheduleSettings::Parameters() const {
    // The weights, the maximum interval and the short-term switch are not settings here and keep
    // the defaults of TParameters.
    TParameters p;
    p.Retention = Retention;
    p.LearningSteps = LearningSteps;
    p.RelearningSteps = RelearningSteps;
    p.Fuzz = Fuzz;
    return p;
}

TQueueLimits TScheduleSettings::Limits() const {
    // Filled by position: both fields are int, so a change of their order in TQueueLimits would
    // swap the limits without a compile error.
    return {NewPerDay, ReviewsPerDay};
}

QString StepsText(const QList<int>& minutes) {
    QStringList parts;
    for (int m : minutes) {
        // Picks the largest unit that divides evenly, days first since whole days are whole hours
        // too: 1440 gives "1d", 120 gives "2h", 90 stays "90m".
        if (m % 1440 == 0)
            parts << QString::number(m / 1440) + QLatin1Char('d');
        else if (m % 60 == 0)
            parts << QString::number(m / 60) + QLatin1Char('h');
        else
            parts << QString::number(m) + QLatin1Char('m');
    }
    return parts.join(QLatin1Char(' '));
}

std::optional<QList<int>> ParseSteps(const QString& text) {
    static const QRegularExpression step(QStringLiteral("^(\\d{1,6})([mhd])$"));
    QList<int> out;
    // Empty text gives an empty list, which is a valid result and not a failure.
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() > kMaxSteps)
        return std::nullopt;
    for (const QString& part : parts) {
        const QRegularExpressionMatch m = step.match(part.toLower());
        // One bad part rejects the whole list, so a caller never gets some of the steps.
        if (!m.hasMatch())
            return std::nullopt;
        const qint64 value = m.captured(1).toLongLong();
        const QChar unit = m.captured(2).at(0);
        const qint64 minutes = unit == QLatin1Char('d')   ? value * 1440
                               : unit == QLatin1Char('h') ? value * 60
                                                          : value;
        // The range is checked after conversion to minutes: "30d" passes, "31d" (44640) and "0m"
        // do not. It also makes the cast to int below lossless.
        if (minutes < 1 || minutes > kMaxStepMinutes)
            return std::nullopt;
        out << int(minutes);
    }
    return out;
}

namespace {

// A number of the section, its default when missing or out of lo..hi.
int readInteger(const TIniFile& ini, const char* key, int def, int lo, int hi) {
    const int v = ini.ReadInteger(kSection, QLatin1String(key), def);
    // An out-of-range number is not clamped: a DayStartHour of 24 gives the default, not 23.
    return v >= lo && v <= hi ? v : def;
}

// "1" or "0"; anything else is the default (so "2" is not read as on).
bool readFlag(const TIniFile& ini, const char* key, bool def) {
    const QString v = ini.ReadString(kSection, QLatin1String(key), QString()).trimmed();
    return v == QLatin1String("0") ? false : v == QLatin1String("1") ? true : def;
}

} // namespace

TScheduleSettings ReadScheduleSettings(const TIniFile& ini) {
    TScheduleSettings s;
    const TScheduleSettings def;
    bool ok = false;
    const double retention =
        ini.ReadString(kSection, QStringLiteral("Retention"), QString()).toDouble(&ok);
    // Empty text fails the conversion, and NaN fails both comparisons, so each ends at the
    // default.
    s.Retention =
        ok && retention >= kRetentionMin && retention <= kRetentionMax ? retention : def.Retention;
    s.NewPerDay = readInteger(ini, "NewPerDay", def.NewPerDay, 0, 9999);
    s.ReviewsPerDay = readInteger(ini, "ReviewsPerDay", def.ReviewsPerDay, 0, 99999);
    s.DayStartHour = readInteger(ini, "DayStartHour", def.DayStartHour, 0, 23);
    const auto steps = [&](const char* key, const QList<int>& def) {
        // A missing key yields the default's own text, which parses back to the same list; text
        // that does not parse is caught by value_or.
        const QString text = ini.ReadString(kSection, QLatin1String(key), StepsText(def));
        return ParseSteps(text).value_or(def);
    };
    s.LearningSteps = steps("LearningSteps", def.LearningSteps);
    s.RelearningSteps = steps("RelearningSteps", def.RelearningSteps);
    s.Fuzz = readFlag(ini, "Fuzz", def.Fuzz);
    return s;
}

// Stores values as given, without a range check; the limits are applied when they are read back.
void WriteScheduleSettings(TIniFile& ini, const TScheduleSettings& s) {
    ini.WriteString(kSection, QStringLiteral("Retention"), QString::number(s.Retention));
    ini.WriteInteger(kSection, QStringLiteral("NewPerDay"), s.NewPerDay);
    ini.WriteInteger(kSection, QStringLiteral("ReviewsPerDay"), s.ReviewsPerDay);
    ini.WriteString(kSection, QStringLiteral("LearningSteps"), StepsText(s.LearningSteps));
    ini.WriteString(kSection, QStringLiteral("RelearningSteps"), StepsText(s.RelearningSteps));
    ini.WriteInteger(kSection, QStringLiteral("DayStartHour"), s.DayStartHour);
    ini.WriteBool(kSection, QStringLiteral("Fuzz"), s.Fuzz);
}

TBuilderFilter ReadBuilderFilter(const TIniFile& ini) {
    TBuilderFilter f;
    const TBuilderFilter def;
    // The keys start with "Builder" because they share the section with the schedule settings.
    f.DueOn = readFlag(ini, "BuilderDue", def.DueOn);
    f.DueDays = readInteger(ini, "BuilderDueDays", def.DueDays, 1, kDueDaysMax);
    f.ForgettingOn = readFlag(ini, "BuilderForgetting", def.ForgettingOn);
    f.ForgettingPercent =
        readInteger(ini, "BuilderForgettingPercent", def.ForgettingPercent, 1, 100);
    return f;
}

// The key names must match those in ReadBuilderFilter, or a saved value would be ignored and the
// default read instead.
void WriteBuilderFilter(TIniFile& ini, const TBuilderFilter& f) {
    ini.WriteBool(kSection, QStringLiteral("BuilderDue"), f.DueOn);
    ini.WriteInteger(kSection, QStringLiteral("BuilderDueDays"), f.DueDays);
    ini.WriteBool(kSection, QStringLiteral("BuilderForgetting"), f.ForgettingOn);
    ini.WriteInteger(kSection, QStringLiteral("BuilderForgettingPercent"), f.ForgettingPercent);
}

} // namespace fsrs
