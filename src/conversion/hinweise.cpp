#include "hinweise.h"

#include "bankdata/moddatensystem.h"
#include "platform/dao/dao.h"

#include <ktoblzcheck.h>

#include <QLocale>
#include <iostream>
#include <QStringList>

namespace hinweis {

QString Kurzname(int bitNummer) {
    switch (bitNummer) {
    case 0: return QStringLiteral("Prüfziffer falsch");
    case 1: return QStringLiteral("Prüfmethode unbekannt");
    case 2: return QStringLiteral("BLZ wird gelöscht");
    case 3: return QStringLiteral("BLZ unbekannt");
    case 4: return QStringLiteral("Buchstaben im Konto");
    case 5: return QStringLiteral("BLZ zu kurz");
    case 6: return QStringLiteral("IBAN-Regel");
    default: return QString();
    }
}

void Zaehler::zaehlen(quint32 arten) {
    if (arten == 0)
        return;
    ++zeilen;
    for (int i = 0; i < Anzahl; ++i)
        if (arten & (1u << i))
            ++jeArt[i];
}

QString Zusammenfassung(const Zaehler& zaehler) {
    if (zaehler.zeilen == 0)
        return QStringLiteral("Keine Hinweise");
    const QLocale de(QLocale::German, QLocale::Germany);
    QStringList teile;
    for (int i = 0; i < Anzahl; ++i)
        if (zaehler.jeArt[i] > 0)
            teile << Kurzname(i) + QStringLiteral(": ") + de.toString(qlonglong(zaehler.jeArt[i]));
    return QStringLiteral("Zeilen mit Hinweis: %1 (%2)").arg(de.toString(qlonglong(zaehler.zeilen)), teile.join(QStringLiteral(", ")));
}

} // namespace hinweis

namespace {

using namespace hinweis;

// The hints that depend on the record, not on its bank, as an index into a bank's texts.
int textIndex(quint32 arten) {
    return ((arten & PruefzifferFalsch) ? 1 : 0) | ((arten & MethodeUnbekannt) ? 2 : 0) |
           ((arten & KontoBuchstaben) ? 4 : 0);
}

// Eight digits as a number; false for anything else.
bool achtZiffern(const QString& text, quint32& zahl) {
    if (text.size() != 8)
        return false;
    zahl = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < u'0' || u > u'9')
            return false;
        zahl = zahl * 10 + quint32(u - u'0');
    }
    return true;
}

QString feldText(const dao::Recordset& rs, int index) {
    if (index < 0)
        return QString();
    const QVariant v = rs.Value(index);
    return dao::IstNull(v) ? QString() : dao::AlsText(v).trimmed();
}

// Debian's ktoblzcheck 1.53 crashes in method 87 when the last seven digits
// of the account are all zero; such an account is not handed to it.
bool checkerStuerztAb(const std::string& methode, const QString& konto) {
    if (methode != "87")
        return false;
    const qsizetype ab = qMax<qsizetype>(0, konto.size() - 7);
    for (qsizetype i = ab; i < konto.size(); ++i)
        if (konto.at(i) != QLatin1Char('0'))
            return false;
    return true;
}

// The Bundesbank's standard IBAN rule is 0000 (in any version); every other
// rule means the bank builds some IBANs differently.
bool standardRegel(const QString& regel) {
    return regel.startsWith(QLatin1String("0000"));
}

} // namespace

HinweisPruefer::HinweisPruefer(const Programmdatenbank& programmdatenbank) : m_db(programmdatenbank) {
    m_kontoPuffer.reserve(16);
}

HinweisPruefer::~HinweisPruefer() = default;

void HinweisPruefer::tabelleLesen() {
    m_gelesen = true;
    try {
        if (!m_db.offen() || !m_db.db().IsOpen())
            return;
        auto rs = m_db.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenSnapshot);
        // A column an older table lacks is read as empty.
        auto spalte = [&](const char* name) {
            try {
                return rs->FieldIndex(QString::fromLatin1(name));
            } catch (const Fehler&) {
                return -1;
            }
        };
        const int iBlz = spalte("BLZ"), iMerkmal = spalte("Merkmal"), iMethode = spalte("Pruefziffermethode"),
                  iLoeschung = spalte("Loeschung"), iNachfolger = spalte("NachfolgeBLZ"),
                  iRegel = spalte("IbanRegel");
        if (iBlz < 0)
            return;
        // Only these columns are read; a missing one (-1) is left out.
        rs->FelderBeschraenken({iBlz, iMerkmal, iMethode, iLoeschung, iNachfolger, iRegel});
        m_liste.reserve(8192);
        for (; !rs->Eof(); rs->MoveNext()) {
            quint32 zahl = 0;
            const QString blz = feldText(*rs, iBlz);
            if (!achtZiffern(blz, zahl))
                continue;
            const bool haupt = feldText(*rs, iMerkmal) == QLatin1String("1");
            // A bank's main record decides; a branch record only stands in
            // until the main record is read, whatever the order of the table.
            auto it = m_banken.constFind(zahl);
            if (it != m_banken.constEnd() && (m_liste[size_t(*it)].hauptsatz || !haupt))
                continue;
            Bank b;
            b.blz = blz.toStdString();
            b.methode = feldText(*rs, iMethode).toStdString();
            b.hauptsatz = haupt;
            if (feldText(*rs, iLoeschung) == QLatin1String("1")) {
                b.arten |= BlzGeloescht;
                const QString nachfolger = feldText(*rs, iNachfolger);
                quint32 n = 0;
                if (achtZiffern(nachfolger, n) && n != 0)
                    b.nachfolger = nachfolger;
            }
            const QString regel = feldText(*rs, iRegel);
            if (!regel.isEmpty() && !standardRegel(regel)) {
                b.arten |= IbanRegel;
                b.ibanRegel = regel;
            }
            if (it != m_banken.constEnd()) {
                m_liste[size_t(*it)] = std::move(b);
            } else {
                m_banken.insert(zahl, qsizetype(m_liste.size()));
                m_liste.push_back(std::move(b));
            }
        }
        rs->Close();
        m_tabelleDa = true;
    } catch (const Fehler&) {
        // Without the table only the record's own hints are given.
        m_banken.clear();
        m_liste.clear();
        m_tabelleDa = false;
    }
}

bool HinweisPruefer::methodeBekannt(Bank& bank) {
    if (bank.methodeBekannt < 0) {
        const QString methode = QString::fromStdString(bank.methode);
        auto it = m_methoden.constFind(methode);
        if (it == m_methoden.constEnd()) {
            if (!m_pruefer)
                m_pruefer = std::make_unique<AccountNumberCheck>();
            // Asked once per method and run: the checker says UNKNOWN for a
            // method it does not implement, whatever the account. It says so
            // on std::cerr too, which is held back here: the hint tells the user.
            std::streambuf* fehlerausgabe = std::cerr.rdbuf(nullptr);
            const bool bekannt =
                m_pruefer->check(bank.blz, std::string("0000000001"), bank.methode) != AccountNumberCheck::UNKNOWN;
            std::cerr.rdbuf(fehlerausgabe);
            it = m_methoden.insert(methode, bekannt);
        }
        bank.methodeBekannt = *it ? 1 : 0;
    }
    return bank.methodeBekannt == 1;
}

const QString& HinweisPruefer::text(Bank* bank, quint32 arten) {
    QString* ziel = nullptr;
    if (bank) {
        const int i = textIndex(arten);
        ziel = &bank->texte[i];
        if (bank->gebaut & (1u << i))
            return *ziel;
        bank->gebaut |= quint8(1u << i);
    } else {
        auto it = m_texteOhneBank.find(arten);
        if (it != m_texteOhneBank.end())
            return *it;
        ziel = &m_texteOhneBank[arten];
    }
    QStringList teile;
    if (arten & PruefzifferFalsch)
        teile << QStringLiteral("Prüfziffer der Kontonummer falsch");
    if ((arten & MethodeUnbekannt) && bank)
        teile << QStringLiteral("Prüfziffermethode %1 ist der Prüfung unbekannt, Kontonummer nicht geprüft")
                     .arg(QString::fromStdString(bank->methode));
    if ((arten & BlzGeloescht) && bank)
        teile << (bank->nachfolger.isEmpty() ? QStringLiteral("Bankleitzahl wird gelöscht")
                                             : QStringLiteral("Bankleitzahl wird gelöscht, Nachfolger: ") + bank->nachfolger);
    if (arten & BlzUnbekannt)
        teile << QStringLiteral("Bankleitzahl unbekannt");
    if (arten & KontoBuchstaben)
        teile << QStringLiteral("Kontonummer enthält Buchstaben");
    if (arten & BlzKurz)
        teile << QStringLiteral("Bankleitzahl kürzer als 8 Stellen");
    if ((arten & IbanRegel) && bank)
        teile << QStringLiteral("IBAN-Regel %1: IBAN bei der Bank bestätigen lassen").arg(bank->ibanRegel);
    *ziel = teile.join(QStringLiteral("; "));
    return *ziel;
}

const Hinweise& HinweisPruefer::pruefen(const QString& blz, const QString& konto) {
    if (!m_gelesen)
        tabelleLesen();
    quint32 arten = 0;

    // The account: digits only (then it can be checked), letters, or other characters.
    bool nurZiffern = true;
    for (const QChar c : konto) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            continue;
        nurZiffern = false;
        if (c.isLetter()) {
            arten |= KontoBuchstaben;
            break;
        }
    }

    Bank* bank = nullptr;
    if (blz.size() < 8) {
        // A short code is never in the table; the hint names the cause.
        arten |= BlzKurz;
    } else if (m_tabelleDa) {
        quint32 zahl = 0;
        auto it = achtZiffern(blz, zahl) ? m_banken.constFind(zahl) : m_banken.constEnd();
        if (it == m_banken.constEnd()) {
            arten |= BlzUnbekannt;
        } else {
            bank = &m_liste[size_t(*it)];
            arten |= bank->arten;
            // Accounts of more than ten digits get no IBAN and are not checked.
            if (!bank->methode.empty() && nurZiffern && konto.size() <= 10 && !checkerStuerztAb(bank->methode, konto)) {
                if (!methodeBekannt(*bank)) {
                    arten |= MethodeUnbekannt;
                } else {
                    m_kontoPuffer.resize(size_t(konto.size())); // within the reserved room: no allocation
                    for (qsizetype i = 0; i < konto.size(); ++i)
                        m_kontoPuffer[size_t(i)] = char(konto.at(i).unicode());
                    const auto r = m_pruefer->check(bank->blz, m_kontoPuffer, bank->methode);
                    if (r == AccountNumberCheck::ERROR)
                        arten |= PruefzifferFalsch;
                    else if (r == AccountNumberCheck::UNKNOWN)
                        arten |= MethodeUnbekannt;
                }
            }
        }
    }

    // The text is one of the shared texts; it is only handed over when it changes.
    m_ergebnis.arten = arten;
    if (arten == 0) {
        if (!m_ergebnis.text.isNull())
            m_ergebnis.text = QString();
    } else {
        const QString& t = text(bank, arten);
        if (!m_ergebnis.text.isSharedWith(t))
            m_ergebnis.text = t;
    }
    return m_ergebnis;
}
