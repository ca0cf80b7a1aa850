#include "hinweise.h"


#include <ktoblzcheck.h>

#include <QLocale>
#include <algorithm>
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

// Eight digits; false for anything else.
bool achtZiffern(std::string_view text) {
    if (text.size() != 8)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Debian's ktoblzcheck 1.53 crashes in method 87 when the last seven digits
// of the account are all zero; such an account is not handed to it.
bool checkerStuerztAb(const std::string& methode, std::string_view konto) {
    if (methode != "87")
        return false;
    const size_t ab = konto.size() > 7 ? konto.size() - 7 : 0;
    return konto.find_first_not_of('0', ab) == std::string_view::npos;
}

} // namespace

HinweisPruefer::HinweisPruefer(const Bankverzeichnis& banken) : m_banken(banken) {
    m_blzPuffer.reserve(15);
    m_kontoPuffer.reserve(15);
}

HinweisPruefer::HinweisPruefer(const Programmdatenbank& programmdatenbank)
    : m_eigene(std::make_unique<Bankverzeichnis>(programmdatenbank)), m_banken(*m_eigene) {
    m_blzPuffer.reserve(15);
    m_kontoPuffer.reserve(15);
}

HinweisPruefer::~HinweisPruefer() = default;

bool HinweisPruefer::methodeBekannt(const Bankverzeichnis::Bank& bank) {
    if (m_methodeBekannt.size() <= bank.methode)
        m_methodeBekannt.resize(size_t(bank.methode) + 1, -1);
    qint8& bekannt = m_methodeBekannt[bank.methode];
    if (bekannt < 0) {
        if (!m_pruefer)
            m_pruefer = std::make_unique<AccountNumberCheck>();
        // Asked once per method and run, with the bank's code (in m_blzPuffer):
        // the checker says UNKNOWN for a method it does not implement,
        // whatever the account. It says so on std::cerr too, which is held
        // back here: the hint tells the user.
        std::streambuf* fehlerausgabe = std::cerr.rdbuf(nullptr);
        bekannt = m_pruefer->check(m_blzPuffer, std::string("0000000001"), m_banken.methode(bank.methode)) !=
                          AccountNumberCheck::UNKNOWN
                      ? 1
                      : 0;
        std::cerr.rdbuf(fehlerausgabe);
    }
    return bekannt == 1;
}

const QString& HinweisPruefer::text(const Bankverzeichnis::Bank* bank, quint32 arten) {
    QString* ziel = nullptr;
    if (bank && (arten & MitBankteil)) {
        const quint64 schluessel = (quint64(bank->nummer) << Anzahl) | arten;
        auto it = m_bankTexte.find(schluessel);
        if (it != m_bankTexte.end())
            return *it;
        ziel = &m_bankTexte[schluessel];
    } else {
        ziel = &m_texte[arten & ((1u << Anzahl) - 1)];
        if (!ziel->isNull())
            return *ziel;
    }
    QStringList teile;
    if (arten & PruefzifferFalsch)
        teile << QStringLiteral("Prüfziffer der Kontonummer falsch");
    if ((arten & MethodeUnbekannt) && bank)
        teile << QStringLiteral("Prüfziffermethode %1 ist der Prüfung unbekannt, Kontonummer nicht geprüft")
                     .arg(QString::fromStdString(m_banken.methode(bank->methode)));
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
    const QByteArray b = blz.toUtf8(), k = konto.toUtf8();
    return pruefen(std::string_view(b.constData(), size_t(b.size())),
                   std::string_view(k.constData(), size_t(k.size())));
}

const Hinweise& HinweisPruefer::pruefen(std::string_view blz, std::string_view konto) {
    const Bankverzeichnis::Bank* bank = m_banken.gelesen() && achtZiffern(blz) ? m_banken.finden(blz) : nullptr;
    return pruefen(blz, konto, bank);
}

const Hinweise& HinweisPruefer::pruefen(std::string_view blz, std::string_view konto,
                                        const Bankverzeichnis::Bank* gefunden) {
    quint32 arten = 0;

    // The account: digits only (then it can be checked), letters, or other characters.
    bool nurZiffern = true;
    for (const char c : konto) {
        if (c >= '0' && c <= '9')
            continue;
        nurZiffern = false;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            arten |= KontoBuchstaben;
            break;
        }
        if (static_cast<unsigned char>(c) >= 0x80) {
            // Beyond ASCII (rare): the characters decide.
            for (const QChar z : QString::fromUtf8(konto.data(), qsizetype(konto.size())))
                if (z.isLetter()) {
                    arten |= KontoBuchstaben;
                    break;
                }
            break;
        }
    }

    // Characters, not bytes, count for the code's length.
    qsizetype blzLaenge = qsizetype(blz.size());
    if (blzLaenge < 32 &&
        std::any_of(blz.begin(), blz.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        blzLaenge = QString::fromUtf8(blz.data(), blzLaenge).size();
    const Bankverzeichnis::Bank* bank = nullptr;
    if (blzLaenge < 8) {
        // A short code is never in the table; the hint names the cause.
        arten |= BlzKurz;
    } else if (m_banken.gelesen()) {
        // Only eight digits name a bank of the Bundesbank's list.
        bank = achtZiffern(blz) ? gefunden : nullptr;
        if (!bank) {
            arten |= BlzUnbekannt;
        } else {
            if (bank->geloescht)
                arten |= BlzGeloescht;
            if (!bank->ibanRegel.isEmpty())
                arten |= IbanRegel;
            // Accounts of more than ten digits get no IBAN and are not checked.
            if (bank->methode != 0 && nurZiffern && konto.size() <= 10 &&
                !checkerStuerztAb(m_banken.methode(bank->methode), konto)) {
                // Within the reserved room: no allocation.
                m_blzPuffer.assign(blz);
                if (!methodeBekannt(*bank)) {
                    arten |= MethodeUnbekannt;
                } else {
                    m_kontoPuffer.assign(konto);
                    const auto r = m_pruefer->check(m_blzPuffer, m_kontoPuffer, m_banken.methode(bank->methode));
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
