#include "banksuche.h"

#include "moddatensystem.h"
#include "platform/dao/dao.h"

namespace {

// The first row the saved query gives for a bank code, as text; a Null is
// kept as such so that every use of it fails as the query's own value would.
struct Treffer {
    bool gefunden = false;
    bool nameNull = false, bicNull = false;
    QString name, bic;
};

// The first row the saved query gives for the bank code, as text.
Treffer abfragen(const Programmdatenbank& programmdatenbank, const QString& blz) {
    if (!programmdatenbank.offen() || !programmdatenbank.db().IsOpen())
        throw fehler::Mit(fehler::ObjektNichtGesetzt);
    auto qd = programmdatenbank.db().QueryDefs(QStringLiteral("qryprmBankNameBICFuellen"));
    qd->SetParameter(QStringLiteral("prmBLZ"), blz);
    auto rs = qd->OpenRecordset(dao::dbOpenSnapshot);
    Treffer t;
    if (rs->RecordCount() >= 1) {
        t.gefunden = true;
        const QVariant name = rs->Value(QStringLiteral("Name"));
        const QVariant bic = rs->Value(QStringLiteral("BIC"));
        t.nameNull = dao::IstNull(name);
        t.bicNull = dao::IstNull(bic);
        if (!t.nameNull)
            t.name = dao::AlsText(name);
        if (!t.bicNull)
            t.bic = dao::AlsText(bic);
    }
    rs->Close();
    qd->Close();
    return t;
}

// Name first, then BIC: a Null BIC fails after the name has been handed out,
// with the same error as reading the Null as text.
void ausgeben(const Treffer& t, QString& bankName, QString& bic) {
    if (!t.gefunden) {
        bankName = QStringLiteral("Nicht ermittelbar");
        bic = QStringLiteral("Nicht ermittelbar");
        return;
    }
    if (t.nameNull)
        dao::AlsText(QVariant());
    bankName = t.name;
    if (t.bicNull)
        dao::AlsText(QVariant());
    bic = t.bic;
}

} // namespace

void BankNameBICErmitteln(const Programmdatenbank& programmdatenbank, const QString& blz, QString& bankName,
                          QString& bic) {
    ausgeben(abfragen(programmdatenbank, blz), bankName, bic);
}

// ---- the directory of one run ----

namespace {

// Spreads a bank code's number over the table's slots.
inline quint32 streuen(quint32 schluessel) {
    return schluessel * 0x9E3779B1u;
}

// Eight ASCII digits as a number; false for anything else.
template <typename Zeichen> bool achtZiffern(const Zeichen* text, qsizetype laenge, quint32& zahl) {
    if (laenge != 8)
        return false;
    zahl = 0;
    for (qsizetype i = 0; i < 8; ++i) {
        const auto u = static_cast<quint32>(text[i]);
        if (u < '0' || u > '9')
            return false;
        zahl = zahl * 10 + (u - '0');
    }
    return true;
}

QString feldText(const dao::Recordset& rs, int index, bool* istNull = nullptr) {
    if (index < 0) {
        if (istNull)
            *istNull = true;
        return QString();
    }
    const QVariant v = rs.Value(index);
    const bool null = dao::IstNull(v);
    if (istNull)
        *istNull = null;
    return null ? QString() : dao::AlsText(v);
}

} // namespace

Bankverzeichnis::Bankverzeichnis() : m_fehler(fehler::Mit(fehler::ObjektNichtGesetzt)), m_methoden(1) {}

Bankverzeichnis::Bankverzeichnis(const Programmdatenbank& programmdatenbank) : m_methoden(1) {
    try {
        lesen(programmdatenbank);
    } catch (const Fehler& f) {
        m_fehler = f;
    } catch (const std::exception& e) {
        m_fehler = Fehler(fehler::ObjektNichtGesetzt, QString::fromLocal8Bit(e.what()));
    }
    if (m_fehler) {
        m_banken.clear();
        m_slots.clear();
        m_andere.clear();
    }
}

size_t Bankverzeichnis::slot(quint32 zahl) const {
    const quint32 schluessel = zahl + 1;
    size_t i = streuen(schluessel) & m_maske;
    while (m_slots[i] != 0 && quint32(m_slots[i]) != schluessel)
        i = (i + 1) & m_maske;
    return i;
}

const Bankverzeichnis::Bank* Bankverzeichnis::ausTabelle(quint32 zahl) const {
    if (m_slots.empty())
        return nullptr;
    const quint64 s = m_slots[slot(zahl)];
    return s != 0 ? &m_banken[size_t(s >> 32)] : nullptr;
}

void Bankverzeichnis::lesen(const Programmdatenbank& programmdatenbank) {
    if (!programmdatenbank.offen() || !programmdatenbank.db().IsOpen())
        throw fehler::Mit(fehler::ObjektNichtGesetzt);
    auto rs = programmdatenbank.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenSnapshot);
    // A column an older table lacks is read as empty.
    auto spalte = [&](const char* name) {
        try {
            return rs->FieldIndex(QString::fromLatin1(name));
        } catch (const Fehler&) {
            return -1;
        }
    };
    const int iBlz = rs->FieldIndex(QStringLiteral("BLZ")), iName = rs->FieldIndex(QStringLiteral("Name")),
              iBic = rs->FieldIndex(QStringLiteral("BIC")), iMerkmal = spalte("Merkmal"),
              iMethode = spalte("Pruefziffermethode"), iLoeschung = spalte("Loeschung"),
              iNachfolger = spalte("NachfolgeBLZ"), iRegel = spalte("IbanRegel");
    rs->FelderBeschraenken({iBlz, iName, iBic, iMerkmal, iMethode, iLoeschung, iNachfolger, iRegel});

    std::vector<bool> hauptsatz; // by bank: taken from its main record
    std::vector<quint64> alt;
    QHash<QString, quint16> methodenIndex;
    // The slot table doubles before it is half full (about 3,600 banks today).
    auto vergroessern = [&](quint32 slots) {
        alt.swap(m_slots);
        m_slots.assign(slots, 0);
        m_maske = slots - 1;
        for (const quint64 s : alt)
            if (s != 0)
                m_slots[slot(quint32(s) - 1)] = s;
        alt.clear();
    };
    vergroessern(1024);

    // Rows come in the table's order: a code's first row stands in until its
    // main record is read; the first main record decides.
    for (; !rs->Eof(); rs->MoveNext()) {
        bool blzNull = false;
        const QString blz = feldText(*rs, iBlz, &blzNull);
        if (blzNull)
            continue; // never equal to a code asked for
        const bool haupt = feldText(*rs, iMerkmal) == QLatin1String("1");
        quint32 zahl = 0;
        const bool acht = achtZiffern(blz.utf16(), blz.size(), zahl);
        const Bank* vorhanden = nullptr;
        if (acht)
            vorhanden = ausTabelle(zahl);
        else if (auto it = m_andere.constFind(blz); it != m_andere.constEnd())
            vorhanden = &m_banken[*it];
        if (vorhanden && (hauptsatz[vorhanden->nummer] || !haupt))
            continue;

        Bank b;
        b.name = feldText(*rs, iName, &b.nameNull);
        b.bic = feldText(*rs, iBic, &b.bicNull);
        b.nameUtf8 = b.name.toUtf8();
        b.bicUtf8 = b.bic.toUtf8();
        const QString methode = feldText(*rs, iMethode).trimmed();
        if (!methode.isEmpty()) {
            auto m = methodenIndex.constFind(methode);
            if (m == methodenIndex.constEnd() && m_methoden.size() < 0xFFFF) {
                m = methodenIndex.insert(methode, quint16(m_methoden.size()));
                m_methoden.push_back(methode.toStdString());
            }
            if (m != methodenIndex.constEnd())
                b.methode = *m;
        }
        if (feldText(*rs, iLoeschung).trimmed() == QLatin1String("1")) {
            b.geloescht = true;
            const QString nachfolger = feldText(*rs, iNachfolger).trimmed();
            quint32 n = 0;
            if (achtZiffern(nachfolger.utf16(), nachfolger.size(), n) && n != 0)
                b.nachfolger = nachfolger;
        }
        const QString regel = feldText(*rs, iRegel).trimmed();
        // The Bundesbank's standard rule is 0000 (in any version).
        if (!regel.isEmpty() && !regel.startsWith(QLatin1String("0000")))
            b.ibanRegel = regel;

        if (vorhanden) {
            b.nummer = vorhanden->nummer;
            m_banken[b.nummer] = std::move(b);
            hauptsatz[b.nummer] = true;
            continue;
        }
        b.nummer = quint32(m_banken.size());
        if (acht) {
            if (2 * (m_banken.size() + 1) > m_slots.size())
                vergroessern(quint32(m_slots.size() * 2));
            m_slots[slot(zahl)] = quint64(zahl + 1) | (quint64(b.nummer) << 32);
        } else {
            m_andere.insert(blz, b.nummer);
        }
        m_banken.push_back(std::move(b));
        hauptsatz.push_back(haupt);
    }
    rs->Close();
}

const Bankverzeichnis::Bank* Bankverzeichnis::finden(QStringView blz) const {
    if (m_fehler)
        throw *m_fehler;
    quint32 zahl = 0;
    if (achtZiffern(blz.utf16(), blz.size(), zahl))
        return ausTabelle(zahl);
    if (m_andere.isEmpty())
        return nullptr;
    const auto it = m_andere.constFind(blz.toString());
    return it != m_andere.constEnd() ? &m_banken[*it] : nullptr;
}

const Bankverzeichnis::Bank* Bankverzeichnis::finden(std::string_view blzUtf8) const {
    if (m_fehler)
        throw *m_fehler;
    quint32 zahl = 0;
    if (achtZiffern(reinterpret_cast<const unsigned char*>(blzUtf8.data()), qsizetype(blzUtf8.size()), zahl))
        return ausTabelle(zahl);
    if (m_andere.isEmpty())
        return nullptr;
    const auto it = m_andere.constFind(QString::fromUtf8(blzUtf8.data(), qsizetype(blzUtf8.size())));
    return it != m_andere.constEnd() ? &m_banken[*it] : nullptr;
}

void Bankverzeichnis::BankNameBICErmitteln(QStringView blz, QString& bankName, QString& bic) const {
    const Bank* b = finden(blz);
    if (!b) {
        bankName = QStringLiteral("Nicht ermittelbar");
        bic = QStringLiteral("Nicht ermittelbar");
        return;
    }
    // Name first, then BIC: a Null BIC fails after the name has been handed out.
    if (b->nameNull)
        throw fehler::Mit(fehler::UngueltigeNullVerwendung);
    bankName = b->name;
    if (b->bicNull)
        throw fehler::Mit(fehler::UngueltigeNullVerwendung);
    bic = b->bic;
}
