// The voice list over the real espeak-ng and its installed voices.
#include "platform/sapi/SpVoice.h"

#include <espeak-ng/speak_lib.h>

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <latch>
#include <thread>

namespace {
// Compares two lists position by position, so the same voices in another order count as different.
// Description, Language and Identifier are the fields looked at; a difference in anything else
// goes unnoticed.
bool SameList(const QList<TVoiceInfo>& a, const QList<TVoiceInfo>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].Description != b[i].Description || a[i].Language != b[i].Language ||
            a[i].Identifier != b[i].Identifier)
            return false;
    }
    return true;
}

// The start-up search: the attribute text read as a decimal number.
int FirstWithCode(const QList<TVoiceInfo>& voices, int code) {
    // The first match wins, so the order of the list decides which of several voices with one code
    // is found.
    for (qsizetype i = 0; i < voices.size(); ++i) {
        bool ok = false;
        // The conversion runs before ok is read, and && keeps that order. A text such as "40C", or
        // an empty one, is no decimal number: toInt then yields 0 with ok false, and the second
        // test stops it from matching code 0.
        if (voices[i].Language.toInt(&ok) == code && ok)
            return int(i);
    }
    // No match gives -1, so callers must check the result before using it as an index.
    return -1;
}
} // namespace

class TstSapi : public QObject {
    Q_OBJECT

private slots:
    // First, so that the two threads meet an engine nobody has started yet.
    void warmUpFromTwoThreadsAtOnce();

    void listIsStableAndWellFormed();
    void knownVoices_data();
    void knownVoices();
    void startUpSearchFindsTheMainVoices();
    void identifiersSelectTheirVoice();

    void lcidForTag_data();
    void lcidForTag();
};

void TstSapi::warmUpFromTwoThreadsAtOnce() {
    // Holds each thread until both have arrived, so that the two WarmUp calls fall as close
    // together as possible.
    std::latch start(2);
    // Each thread writes its own slot and the slots are read after the joins, so they need no
    // lock.
    QList<TVoiceInfo> seen[2];
    auto work = [&](int k) {
        start.arrive_and_wait();
        TSpVoice::WarmUp();
        seen[k] = TSpVoice::GetVoices();
        // A further call on an engine already started must do no harm.
        TSpVoice::WarmUp();
    };
    std::thread a(work, 0);
    std::thread b(work, 1);
    // Both joins come before the checks: a failing QVERIFY returns at once, and destroying a
    // thread that is still joinable ends the program.
    a.join();
    b.join();

    QVERIFY(!seen[0].isEmpty());
    QVERIFY(SameList(seen[0], seen[1]));
}

void TstSapi::listIsStableAndWellFormed() {
    const QList<TVoiceInfo> first = TSpVoice::GetVoices();
    const QList<TVoiceInfo> second = TSpVoice::GetVoices();
    QVERIFY(first.size() > 1);
    QVERIFY(SameList(first, second));

    // Upper-case hexadecimal without a leading zero: "40C" passes, "040C" and "40c" do not.
    const QRegularExpression lcid("^[1-9A-F][0-9A-F]*$");
    QSet<QString> descriptions;
    QSet<QString> identifiers;
    for (const TVoiceInfo& v : first) {
        QVERIFY2(!v.Description.trimmed().isEmpty(), qPrintable(v.Identifier));
        QVERIFY2(!v.Identifier.isEmpty(), qPrintable(v.Description));
        // An empty code is allowed, for a voice may speak a language that has no LCID.
        QVERIFY2(v.Language.isEmpty() || lcid.match(v.Language).hasMatch(),
                 qPrintable(v.Description + " | " + v.Language));
        QVERIFY2(!descriptions.contains(v.Description), qPrintable(v.Description));
        descriptions.insert(v.Description);
        identifiers.insert(v.Identifier);
        // Variants and mbrola voices cannot speak on their own.
        QVERIFY2(!v.Identifier.startsWith("mb/") && !v.Identifier.contains("!v"),
                 qPrintable(v.Identifier));
    }
    // A set drops duplicates, so equal sizes prove that no identifier occurs twice.
    QCOMPARE(identifiers.size(), first.size());
}

// The row names are data too: knownVoices compares each with the voice's description, so renaming
// a row changes what is expected.
void TstSapi::knownVoices_data() {
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("language");

    // Voices of Debian's espeak-ng-data.
    QTest::newRow("English (America)") << "gmw/en-US"
                                       << "409";
    QTest::newRow("English (Great Britain)") << "gmw/en"
                                             << "809";
    QTest::newRow("Russian") << "zle/ru"
                             << "419";
    QTest::newRow("German") << "gmw/de"
                            << "407";
    QTest::newRow("French (France)") << "roa/fr"
                                     << "40C";
    QTest::newRow("Spanish (Spain)") << "roa/es"
                                     << "C0A";
    QTest::newRow("Portuguese (Brazil)") << "roa/pt-BR"
                                         << "416";
}

void TstSapi::knownVoices() {
    QFETCH(QString, identifier);
    QFETCH(QString, language);

    const QList<TVoiceInfo> voices = TSpVoice::GetVoices();
    const auto it = std::find_if(voices.begin(), voices.end(),
                                 [&](const TVoiceInfo& v) { return v.Identifier == identifier; });
    QVERIFY2(it != voices.end(), qPrintable(identifier));
    QCOMPARE(it->Language, language);
    QCOMPARE(it->Description, QString::fromUtf8(QTest::currentDataTag()));
}

void TstSapi::startUpSearchFindsTheMainVoices() {
    // Regional voices share the code of their language; the plain one must come first.
    const QList<TVoiceInfo> voices = TSpVoice::GetVoices();
    // The codes are decimal literals on purpose. The list holds the text "419", which
    // FirstWithCode reads as four hundred and nineteen; 0x419 would be 1049 and find nothing.
    const int native = FirstWithCode(voices, 419);
    const int studied = FirstWithCode(voices, 409);
    QVERIFY(native >= 0);
    QVERIFY(studied >= 0);
    QCOMPARE(voices[native].Identifier, QString("zle/ru"));
    QCOMPARE(voices[studied].Identifier, QString("gmw/en-US"));
}

void TstSapi::identifiersSelectTheirVoice() {
    const QList<TVoiceInfo> voices = TSpVoice::GetVoices();
    // Held to the end of the test, because the selected voice is state of the whole engine:
    // another user of the lock could otherwise change it between setting and reading it back.
    std::lock_guard guard(TSpVoice::EngineLock());
    QVERIFY(TSpVoice::EnsureEngine());
    for (const TVoiceInfo& v : voices) {
        // Kept in a variable so that the pointers from constData stay valid for the whole round.
        const QByteArray id = v.Identifier.toUtf8();
        QVERIFY2(espeak_SetVoiceByName(id.constData()) == EE_OK, id.constData());
        const espeak_VOICE* current = espeak_GetCurrentVoice();
        QVERIFY(current && current->identifier);
        QCOMPARE(QString::fromUtf8(current->identifier), v.Identifier);
    }
}

// Tags match whatever their case, and with an underscore for the hyphen. A tag with unknown
// trailing parts takes the code of its beginning, so "en-gb-x-rp" gives that of "en-gb"; when
// nothing fits, the result is empty.
void TstSapi::lcidForTag_data() {
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("lcid");

    QTest::newRow("en-us") << "en-us"
                           << "409";
    QTest::newRow("upper case, underscore") << "EN_US"
                                            << "409";
    QTest::newRow("en-gb") << "en-gb"
                           << "809";
    QTest::newRow("plain en is British") << "en"
                                         << "809";
    QTest::newRow("ru") << "ru"
                        << "419";
    QTest::newRow("fr") << "fr"
                        << "40C";
    QTest::newRow("es-419") << "es-419"
                            << "580A";
    QTest::newRow("pt-br") << "pt-BR"
                           << "416";
    QTest::newRow("yue") << "yue"
                         << "C04";
    QTest::newRow("private use falls back") << "en-gb-x-rp"
                                            << "809";
    QTest::newRow("region falls back") << "ru-lv"
                                       << "419";
    QTest::newRow("no LCID") << "eo"
                             << "";
    QTest::newRow("unknown") << "xx-yy"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TstSapi::lcidForTag() {
    QFETCH(QString, tag);
    QFETCH(QString, lcid);
    QCOMPARE(TSpVoice::LcidForTag(tag), lcid);
}

QTEST_GUILESS_MAIN(TstSapi)
#include "tst_sapi.moc"
