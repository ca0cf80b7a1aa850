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
    case 7: return QStringLiteral("nicht verarbeitet");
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

void Zaehler::nachzaehlen(quint32 vorher, quint32 nachher) {
    if (vorher == nachher)
        return;
    if (vorher == 0)
        ++zeilen;
    else if (nachher == 0)
        --zeilen;
    for (int i = 0; i < Anzahl; ++i) {
        const quint32 bit = 1u << i;
        if ((vorher & bit) && !(nachher & bit))
            --jeArt[i];
        else if (!(vorher & bit) && (nachher & bit))
            ++jeArt[i];
    }
}

QString MitFehler(const QString& text, const QString& grund) {
    if (text.isEmpty())
        return grund;
    if (text.startsWith(grund))
        return text;
    return grund + QStringLiteral("; ") + text;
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

// The hints whose text names something of the bank: its method, successor or rule.
constexpr quint32 MitBankteil = MethodeUnbekannt | BlzGeloescht | IbanRegel;

// Spreads a bank code's number over the table's slots.
inline quint32 streuen(quint32 schluessel) {
    return schluessel * 0x9E3779B1u;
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
    m_blzPuffer.reserve(15);
    m_kontoPuffer.reserve(15);
}

HinweisPruefer::~HinweisPruefer() = default;

HinweisPruefer::Bank* HinweisPruefer::finden(quint32 zahl) {
    if (m_banken.empty())
        return nullptr;
    const quint32 schluessel = zahl + 1;
    for (quint32 i = streuen(schluessel) & m_maske;; i = (i + 1) & m_maske) {
        Bank& b = m_banken[i];
        if (b.schluessel == schluessel)
            return &b;
        if (b.schluessel == 0)
            return nullptr;
    }
}

HinweisPruefer::Bank& HinweisPruefer::eintragen(quint32 zahl) {
    const quint32 schluessel = zahl + 1;
    quint32 i = streuen(schluessel) & m_maske;
    while (m_banken[i].schluessel != 0 && m_banken[i].schluessel != schluessel)
        i = (i + 1) & m_maske;
    return m_banken[i];
}

void HinweisPruefer::tabelleLesen() {
    m_gelesen = true;
    m_methoden.assign(1, Methode{});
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
        // The table doubles before it is half full (about 3,600 banks today).
        quint32 slots = 1024;
        QHash<QString, quint16> methodenIndex;
        auto vergroessern = [&] {
            std::vector<Bank> alt;
            alt.swap(m_banken);
            m_banken.assign(slots, Bank{});
            m_maske = slots - 1;
            for (const Bank& b : alt)
                if (b.schluessel != 0)
                    eintragen(b.schluessel - 1) = b;
        };
        vergroessern();
        quint32 belegt = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            quint32 zahl = 0;
            const QString blz = feldText(*rs, iBlz);
            if (!achtZiffern(blz, zahl))
                continue;
            const bool haupt = feldText(*rs, iMerkmal) == QLatin1String("1");
            // A bank's main record decides; a branch record only stands in
            // until the main record is read, whatever the order of the table.
            Bank* alt = finden(zahl);
            if (alt && (alt->hauptsatz || !haupt))
                continue;
            Bank b;
            b.schluessel = zahl + 1;
            b.hauptsatz = haupt;
            const QString methode = feldText(*rs, iMethode);
            if (!methode.isEmpty()) {
                auto m = methodenIndex.constFind(methode);
                if (m == methodenIndex.constEnd() && m_methoden.size() < 0xFFFF) {
                    m = methodenIndex.insert(methode, quint16(m_methoden.size()));
                    m_methoden.push_back(Methode{methode.toStdString(), -1});
                }
                if (m != methodenIndex.constEnd())
                    b.methode = *m;
            }
            Angaben angaben;
            if (feldText(*rs, iLoeschung) == QLatin1String("1")) {
                b.arten |= BlzGeloescht;
                const QString nachfolger = feldText(*rs, iNachfolger);
                quint32 n = 0;
                if (achtZiffern(nachfolger, n) && n != 0)
                    angaben.nachfolger = nachfolger;
            }
            const QString regel = feldText(*rs, iRegel);
            if (!regel.isEmpty() && !standardRegel(regel)) {
                b.arten |= IbanRegel;
                angaben.ibanRegel = regel;
            }
            if (alt) {
                b.angaben = alt->angaben;
                m_angaben[alt->angaben] = std::move(angaben);
                *alt = b;
                continue;
            }
            b.angaben = quint32(m_angaben.size());
            m_angaben.push_back(std::move(angaben));
            if (2 * (belegt + 1) > slots) {
                slots *= 2;
                vergroessern();
            }
            eintragen(zahl) = b;
            ++belegt;
        }
        rs->Close();
        m_tabelleDa = true;
    } catch (const Fehler&) {
        // Without the table only the record's own hints are given.
        m_banken.clear();
        m_angaben.clear();
        m_tabelleDa = false;
    }
}

bool HinweisPruefer::methodeBekannt(const Bank& bank) {
    Methode& m = m_methoden[bank.methode];
    if (m.bekannt < 0) {
        if (!m_pruefer)
            m_pruefer = std::make_unique<AccountNumberCheck>();
        // Asked once per method and run: the checker says UNKNOWN for a
        // method it does not implement, whatever the account. It says so
        // on std::cerr too, which is held back here: the hint tells the user.
        std::streambuf* fehlerausgabe = std::cerr.rdbuf(nullptr);
        const std::string blz = QStringLiteral("%1").arg(bank.schluessel - 1, 8, 10, QLatin1Char('0')).toStdString();
        m.bekannt = m_pruefer->check(blz, std::string("0000000001"), m.name) != AccountNumberCheck::UNKNOWN ? 1 : 0;
        std::cerr.rdbuf(fehlerausgabe);
    }
    return m.bekannt == 1;
}

const QString& HinweisPruefer::text(const Bank* bank, quint32 arten) {
    QString* ziel = nullptr;
    if (bank && (arten & MitBankteil)) {
        const quint64 schluessel = (quint64(bank->angaben) << Anzahl) | arten;
        auto it = m_bankTexte.find(schluessel);
        if (it != m_bankTexte.end())
            return *it;
        ziel = &m_bankTexte[schluessel];
    } else {
        ziel = &m_texte[arten & ((1u << Anzahl) - 1)];
        if (!ziel->isNull())
            return *ziel;
    }
    const Angaben* angaben = bank ? &m_angaben[bank->angaben] : nullptr;
    QStringList teile;
    if (arten & PruefzifferFalsch)
        teile << QStringLiteral("Prüfziffer der Kontonummer falsch");
    if ((arten & MethodeUnbekannt) && bank)
        teile << QStringLiteral("Prüfziffermethode %1 ist der Prüfung unbekannt, Kontonummer nicht geprüft")
                     .arg(QString::fromStdString(m_methoden[bank->methode].name));
    if ((arten & BlzGeloescht) && angaben)
        teile << (angaben->nachfolger.isEmpty() ? QStringLiteral("Bankleitzahl wird gelöscht")
                                                : QStringLiteral("Bankleitzahl wird gelöscht, Nachfolger: ") + angaben->nachfolger);
    if (arten & BlzUnbekannt)
        teile << QStringLiteral("Bankleitzahl unbekannt");
    if (arten & KontoBuchstaben)
        teile << QStringLiteral("Kontonummer enthält Buchstaben");
    if (arten & BlzKurz)
        teile << QStringLiteral("Bankleitzahl kürzer als 8 Stellen");
    if ((arten & IbanRegel) && angaben)
        teile << QStringLiteral("IBAN-Regel %1: IBAN bei der Bank bestätigen lassen").arg(angaben->ibanRegel);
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

    const Bank* bank = nullptr;
    if (blz.size() < 8) {
        // A short code is never in the table; the hint names the cause.
        arten |= BlzKurz;
    } else if (m_tabelleDa) {
        quint32 zahl = 0;
        bank = achtZiffern(blz, zahl) ? finden(zahl) : nullptr;
        if (!bank) {
            arten |= BlzUnbekannt;
        } else {
            arten |= bank->arten;
            // Accounts of more than ten digits get no IBAN and are not checked.
            if (bank->methode != 0 && nurZiffern && konto.size() <= 10 &&
                !checkerStuerztAb(m_methoden[bank->methode].name, konto)) {
                if (!methodeBekannt(*bank)) {
                    arten |= MethodeUnbekannt;
                } else {
                    // Within the reserved room: no allocation.
                    m_blzPuffer.resize(8);
                    for (qsizetype i = 0; i < 8; ++i)
                        m_blzPuffer[size_t(i)] = char(blz.at(i).unicode());
                    m_kontoPuffer.resize(size_t(konto.size()));
                    for (qsizetype i = 0; i < konto.size(); ++i)
                        m_kontoPuffer[size_t(i)] = char(konto.at(i).unicode());
                    const auto r = m_pruefer->check(m_blzPuffer, m_kontoPuffer, m_methoden[bank->methode].name);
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
