// IBAN construction.
#include "conversion/modiban.h"
#include "platform/fehler.h"

#include <QSet>
#include <QTest>

#include <limits>

namespace {
// Independent check: an IBAN is valid when its rearranged digit text mod 97 is 1.
int ibanRest(const QString& iban) {
    // Moves the country code and check digits behind the bank and account part, which is the order
    // the mod-97 check works on.
    const QString umgestellt = iban.mid(4) + iban.left(4);
    int rest = 0;
    for (const QChar c : umgestellt) {
        // Digits stay as they are; any other character becomes its code minus 55, so 'A' (65)
        // turns into 10 and 'Z' into 35, two digits each.
        const QString teil = c.isDigit() ? QString(c) : QString::number(c.unicode() - 55);
        // Each digit is folded into the running remainder, so the value never grows past 96*10+9
        // and no big-number type is needed.
        for (const QChar d : teil)
            rest = (rest * 10 + d.digitValue()) % 97;
    }
    // A correct IBAN gives 1. For example, DE44000000010000000001 rearranges to ...131444: the
    // ...131400 part leaves 54, and 54 + 44 = 98, which leaves 1.
    return rest;
}
} // namespace

// Tests IbanErzeugen with an 8-place bank code and a 10-place account, then its error numbers,
// other widths, and DezimalRest on small, large and extreme values.
class TstIban : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builds_data() {
        QTest::addColumn<QString>("blz");
        QTest::addColumn<QString>("konto");
        QTest::addColumn<QString>("iban");
        // 1 and 1 are zero-padded to 00000001 and 0000000001. With check digits 00 the rearranged
        // number ...131400 leaves 54 (asserted in remainderOfLargeValues), and 98 - 54 gives the
        // 44.
        QTest::newRow("worked example 1/1") << QStringLiteral("1") << QStringLiteral("1")
                                            << QStringLiteral("DE44000000010000000001");
        QTest::newRow("Commerzbank") << QStringLiteral("37040044") << QStringLiteral("532013000")
                                     << QStringLiteral("DE89370400440532013000");
        // An empty account is padded to all zeros rather than refused; the next row does the same
        // with an empty bank code.
        QTest::newRow("empty account") << QStringLiteral("12345678") << QString()
                                       << QStringLiteral("DE44123456780000000000");
        QTest::newRow("both empty") << QString() << QString() << QStringLiteral("DE36000000000000000000");
        // Input already at full width, with its leading zero, must give the same IBAN as the
        // unpadded row for the same account.
        QTest::newRow("full widths unpadded") << QStringLiteral("37040044") << QStringLiteral("0532013000")
                                              << QStringLiteral("DE89370400440532013000");
        // An upper-case letter is kept in the IBAN text, padded on the left like digits, and
        // enters the check as 10.
        QTest::newRow("capital letter stays, counts as 10") << QStringLiteral("12345678") << QStringLiteral("A")
                                                            << QStringLiteral("DE4012345678000000000A");
    }
    void builds() {
        QFETCH(QString, blz);
        QFETCH(QString, konto);
        QFETCH(QString, iban);
        // Widths 8 and 10 give the 22-character German form: 2 letters, 2 check digits and 18
        // places.
        const QString ist = IbanErzeugen(blz, konto, 8, 10);
        QCOMPARE(ist, iban);
        QCOMPARE(ist.size(), 22);
        // Recomputes the check independently, so a wrong expected string cannot hide a wrong
        // check.
        QCOMPARE(ibanRest(ist), 1);
    }

    void fails_data() {
        QTest::addColumn<QString>("blz");
        QTest::addColumn<QString>("konto");
        // The expected error numbers are 5 for a part longer than its width, 13 for a character
        // other than an ASCII digit or upper-case letter, and 6 for a number past the arithmetic
        // range.
        QTest::addColumn<int>("nummer");
        QTest::newRow("bank code of 9 characters") << QStringLiteral("370400440") << QStringLiteral("1") << 5;
        QTest::newRow("account of 11 characters") << QStringLiteral("37040044") << QStringLiteral("12345678901") << 5;
        // Length is checked first: a 9-character bank code that also holds an 'x' still reports 5,
        // not 13.
        QTest::newRow("too long wins over bad characters") << QStringLiteral("3704004x4") << QStringLiteral("1") << 5;
        QTest::newRow("lower-case letter") << QStringLiteral("37040044") << QStringLiteral("53201a") << 13;
        QTest::newRow("blank inside") << QStringLiteral("3704 044") << QStringLiteral("1") << 13;
        QTest::newRow("leading blank") << QStringLiteral("37040044") << QStringLiteral(" 532013000") << 13;
        QTest::newRow("trailing blank") << QStringLiteral("37040044") << QStringLiteral("532013000 ") << 13;
        QTest::newRow("sign") << QStringLiteral("37040044") << QStringLiteral("-532013") << 13;
        QTest::newRow("thousands separator") << QStringLiteral("37040044") << QStringLiteral("532.013") << 13;
        QTest::newRow("umlaut") << QStringLiteral("37040044") << QStringLiteral("5320Ä") << 13;
        // Unicode counts this character as a digit, yet only ASCII 0-9 is accepted.
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("37040044") << QString(QChar(0x0663)) << 13;
        // Each Z stands for 35, which is two digits. So 18 letters plus the 6 digits from DE and
        // the check give 42 digits, past the range: error 6.
        QTest::newRow("letters beyond the 29-digit range") << QStringLiteral("ZZZZZZZZ") << QStringLiteral("ZZZZZZZZZZ")
                                                           << 6;
        // The same input with one lower-case z reports 13, because characters are checked before
        // the range.
        QTest::newRow("a bad character weighs more than the range") << QStringLiteral("ZZZZZZZZ")
                                                                    << QStringLiteral("ZZZZZZZZZz") << 13;
    }
    void fails() {
        QFETCH(QString, blz);
        QFETCH(QString, konto);
        QFETCH(int, nummer);
        // Any normal return counts as failure, and the IBAN that was built goes into the failure
        // text.
        try {
            const QString iban = IbanErzeugen(blz, konto, 8, 10);
            QFAIL(qPrintable(QStringLiteral("no error, got ") + iban));
        } catch (const Fehler& f) {
            // Only Fehler is caught; any other exception type ends the test as an error.
            QCOMPARE(f.Number(), nummer);
        }
    }

    void otherWidths() {
        // Width 1 for both parts still yields a result that begins with DE.
        QCOMPARE(IbanErzeugen(QStringLiteral("1"), QStringLiteral("2"), 1, 1).left(2), QStringLiteral("DE"));
        QCOMPARE(ibanRest(IbanErzeugen(QStringLiteral("1"), QStringLiteral("2"), 3, 4)), 1);
        // A negative width must throw; which error number it carries is not pinned here.
        QVERIFY_THROWS_EXCEPTION(Fehler, IbanErzeugen(QStringLiteral("1"), QString(), -1, 10));
    }

    // Long all-digit accounts around the edge of the 29-digit range: up to
    // 28 digits of check number the remainder is taken digit by digit,
    // beyond them through the whole number and its range check.
    void longDigitAccounts_data() {
        QTest::addColumn<QString>("konto");
        QTest::addColumn<int>("kontoBreite");
        QTest::addColumn<bool>("ueberlauf");
        // The check number has 8 + width + 6 digits (DE becomes 1314, plus two check digits), so
        // widths 10 to 15 give 24 to 29 digits.
        for (int breite = 10; breite <= 15; ++breite)
            QTest::newRow(qPrintable(QStringLiteral("1 in %1 places").arg(breite)))
                << QStringLiteral("1") << breite << false;
        // Width 16 makes 30 digits and must throw error 6, even though the account itself is just
        // 1.
        QTest::newRow("1 in 16 places: 30 digits, past the range") << QStringLiteral("1") << 16 << true;
        QTest::newRow("14 nines: 28 digits") << QString(14, QLatin1Char('9')) << 14 << false;
        // Again 29 digits like width 15, but with every account place set to 9 instead of padding
        // zeros.
        QTest::newRow("15 nines: 29 digits, within the range") << QString(15, QLatin1Char('9')) << 15 << false;
        QTest::newRow("16 nines: 30 digits, past the range") << QString(16, QLatin1Char('9')) << 16 << true;
    }
    void longDigitAccounts() {
        QFETCH(QString, konto);
        QFETCH(int, kontoBreite);
        QFETCH(bool, ueberlauf);
        if (ueberlauf) {
            try {
                IbanErzeugen(QStringLiteral("37040044"), konto, 8, qint16(kontoBreite));
                QFAIL("no overflow");
            } catch (const Fehler& f) {
                QCOMPARE(f.Number(), 6);
            }
            return;
        }
        const QString iban = IbanErzeugen(QStringLiteral("37040044"), konto, 8, qint16(kontoBreite));
        // The account is zero-padded to its full width, so the IBAN length grows with kontoBreite.
        QCOMPARE(iban.size(), 4 + 8 + kontoBreite);
        QCOMPARE(iban.mid(4), QStringLiteral("37040044") + konto.rightJustified(kontoBreite, QLatin1Char('0')));
        QCOMPARE(ibanRest(iban), 1);
    }

    void checkDigitsCoverTwoToNinetyEight() {
        QSet<int> gesehen;
        // 20000 consecutive accounts under one bank code vary the remainder enough to hit every
        // possible check value.
        for (int konto = 0; konto < 20000; ++konto) {
            const QString iban = IbanErzeugen(QStringLiteral("37040044"), QString::number(konto), 8, 10);
            QCOMPARE(iban.size(), 22);
            QCOMPARE(ibanRest(iban), 1);
            gesehen.insert(iban.mid(2, 2).toInt());
        }
        // Check digits are 98 minus a remainder of 0..96, so exactly the 97 values 2..98 can
        // occur, and both ends must be seen.
        QCOMPARE(gesehen.size(), 97);
        QVERIFY(gesehen.contains(2));
        QVERIFY(gesehen.contains(98));
    }

    void remainder_data() {
        QTest::addColumn<qint64>("wert"); // small values; the large ones below
        QTest::addColumn<qint64>("divisor");
        QTest::addColumn<qint64>("rest");
        // A divisor of 0 is answered with -1 instead of a division.
        QTest::newRow("divisor 0") << qint64(12345) << qint64(0) << qint64(-1);
        QTest::newRow("0") << qint64(0) << qint64(97) << qint64(0);
        QTest::newRow("97") << qint64(97) << qint64(97) << qint64(0);
        QTest::newRow("98") << qint64(98) << qint64(97) << qint64(1);
        // 96 is below the divisor, so the expected remainder is the value itself, however the
        // quotient is rounded.
        QTest::newRow("96, rounding up then back") << qint64(96) << qint64(97) << qint64(96);
        // Negative values get a non-negative remainder: -1 gives 96, not the -1 that C++ % would
        // give.
        QTest::newRow("negative value") << qint64(-1) << qint64(97) << qint64(96);
        QTest::newRow("tie goes to even") << qint64(5) << qint64(2) << qint64(1);
    }
    void remainder() {
        QFETCH(qint64, wert);
        QFETCH(qint64, divisor);
        QFETCH(qint64, rest);
        QCOMPARE(DezimalRest(wert, divisor), rest);
    }

    void remainderOfLargeValues() {
        // 10^24 - 1 and the largest 96-bit value, against digit-by-digit arithmetic.
        for (const char* text : {"999999999999999999999999", "79228162514264337593543950335",
                                 "000000010000000001131400"}) {
            // __int128 holds the 29-digit texts that qint64 cannot; the same digits are also
            // reduced one by one as the reference.
            __int128 wert = 0;
            int rest = 0;
            for (const char* p = text; *p; ++p) {
                wert = wert * 10 + (*p - '0');
                rest = (rest * 10 + (*p - '0')) % 97;
            }
            QCOMPARE(DezimalRest(wert, 97), qint64(rest));
        }
        // The check number for bank code 1 and account 1 from the builds data, with its leading
        // zeros dropped: remainder 54, hence check digits 98 - 54 = 44.
        QCOMPARE(DezimalRest(__int128(10000000001131400LL), 97), qint64(54));
    }

    // The ends of the 128-bit range: the remainder is right and nothing on
    // the way overflows (the sanitizer run reports an overflow as a failure).
    void remainderAtTheEndsOfTheRange() {
        // All bits except the sign bit give the largest __int128, 2^127 - 1; kleinster is then
        // -2^127.
        const __int128 groesster = ~(static_cast<unsigned __int128>(1) << 127);
        const __int128 kleinster = -groesster - 1;
        QCOMPARE(DezimalRest(groesster, 97), qint64(groesster % 97));
        QCOMPARE(DezimalRest(groesster, 2), qint64(1)); // a tie: the quotient rounds up to the even one
        // C++ % gives a negative remainder for a negative dividend; adding 97 brings it into
        // 0..96, the form DezimalRest is expected to return.
        QCOMPARE(DezimalRest(kleinster, 97), qint64(kleinster % 97 + 97));
        // -2^127 divided by -1 has no __int128 result, so this row checks that the remainder still
        // comes out as 0.
        QCOMPARE(DezimalRest(kleinster, -1), qint64(0));
        QCOMPARE(DezimalRest(kleinster, 1), qint64(0));
        // With the largest qint64 as divisor, 2^63 - 1, the C++ remainder of -2^127 is -2, so the
        // expected value is that divisor minus 2.
        QCOMPARE(DezimalRest(kleinster, std::numeric_limits<qint64>::max()),
                 qint64(kleinster % std::numeric_limits<qint64>::max() + std::numeric_limits<qint64>::max()));
    }
};

QTEST_GUILESS_MAIN(TstIban)
#include "tst_iban.moc"
