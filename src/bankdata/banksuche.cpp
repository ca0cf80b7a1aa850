#include "banksuche.h"

#include "moddatensystem.h"
#include "platform/dao/dao.h"

namespace {

struct Zeile {
    bool gefunden = false;
    QVariant name, bic;
};

// The first row the saved query gives for the bank code.
Zeile abfragen(const QString& blz) {
    if (!dbDaten || !dbDaten->IsOpen())
        throw Fehler(fehler::ObjektNichtGesetzt, QStringLiteral("Objektvariable oder With-Blockvariable nicht festgelegt"));
    auto qd = dbDaten->QueryDefs(QStringLiteral("qryprmBankNameBICFuellen"));
    qd->SetParameter(QStringLiteral("prmBLZ"), blz);
    auto rs = qd->OpenRecordset(dao::dbOpenSnapshot);
    Zeile z;
    if (rs->RecordCount() >= 1) {
        z.gefunden = true;
        z.name = rs->Value(QStringLiteral("Name"));
        z.bic = rs->Value(QStringLiteral("BIC"));
    }
    rs->Close();
    qd->Close();
    return z;
}

// Name first, then BIC: a Null BIC fails after the name has been handed out.
void ausgeben(bool gefunden, const QVariant& name, const QVariant& bic, QString& bankName, QString& bicText) {
    if (!gefunden) {
        bankName = QStringLiteral("Nicht ermittelbar");
        bicText = QStringLiteral("Nicht ermittelbar");
        return;
    }
    bankName = dao::AlsText(name);
    bicText = dao::AlsText(bic);
}

BankSuchPuffer::Treffer treffer(const Zeile& z) {
    BankSuchPuffer::Treffer t;
    t.gefunden = z.gefunden;
    t.nameNull = dao::IstNull(z.name);
    t.bicNull = dao::IstNull(z.bic);
    if (!t.nameNull)
        t.name = dao::AlsText(z.name);
    if (!t.bicNull)
        t.bic = dao::AlsText(z.bic);
    return t;
}

} // namespace

void BankNameBICErmitteln(const QString& blz, QString& bankName, QString& bic) {
    const Zeile z = abfragen(blz);
    ausgeben(z.gefunden, z.name, z.bic, bankName, bic);
}

const BankSuchPuffer::Treffer& BankSuchPuffer::nachschlagen(const QString& blz) {
    quint64 zahl = 0;
    bool ziffern = !blz.isEmpty() && blz.size() <= 15;
    for (qsizetype i = 0; ziffern && i < blz.size(); ++i) {
        const char16_t c = blz[i].unicode();
        ziffern = c >= u'0' && c <= u'9';
        zahl = zahl * 10 + (c - u'0');
    }
    if (ziffern) {
        const quint64 schluessel = (zahl << 4) | quint64(blz.size());
        auto it = m_ziffern.constFind(schluessel);
        if (it == m_ziffern.constEnd()) {
            const Zeile z = abfragen(blz);
            it = m_ziffern.insert(schluessel, treffer(z));
        }
        return *it;
    }
    auto it = m_treffer.constFind(blz);
    if (it == m_treffer.constEnd()) {
        const Zeile z = abfragen(blz);
        it = m_treffer.insert(blz, treffer(z));
    }
    return *it;
}

void BankSuchPuffer::BankNameBICErmitteln(const QString& blz, QString& bankName, QString& bic) {
    const Treffer& t = nachschlagen(blz);
    if (!t.gefunden) {
        bankName = QStringLiteral("Nicht ermittelbar");
        bic = QStringLiteral("Nicht ermittelbar");
        return;
    }
    // Name first, then BIC, as the query's values are handed out.
    if (t.nameNull)
        dao::AlsText(QVariant());
    bankName = t.name;
    if (t.bicNull)
        dao::AlsText(QVariant());
    bic = t.bic;
}
