#include "banksuche.h"

#include "moddatensystem.h"
#include "platform/dao/dao.h"

namespace {

using Treffer = BankSuchPuffer::Treffer;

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

template <typename Schluessel>
const Treffer& ausPuffer(const Programmdatenbank& db, QHash<Schluessel, Treffer>& puffer, const Schluessel& schluessel,
                         const QString& blz) {
    auto it = puffer.constFind(schluessel);
    if (it == puffer.constEnd())
        it = puffer.insert(schluessel, abfragen(db, blz));
    return *it;
}

} // namespace

void BankNameBICErmitteln(const Programmdatenbank& programmdatenbank, const QString& blz, QString& bankName,
                          QString& bic) {
    ausgeben(abfragen(programmdatenbank, blz), bankName, bic);
}

const BankSuchPuffer::Treffer& BankSuchPuffer::nachschlagen(const QString& blz) {
    quint64 zahl = 0;
    bool ziffern = !blz.isEmpty() && blz.size() <= 15;
    for (qsizetype i = 0; ziffern && i < blz.size(); ++i) {
        const char16_t c = blz[i].unicode();
        ziffern = c >= u'0' && c <= u'9';
        zahl = zahl * 10 + (c - u'0');
    }
    if (ziffern)
        return ausPuffer(m_db, m_ziffern, (zahl << 4) | quint64(blz.size()), blz);
    return ausPuffer(m_db, m_treffer, blz, blz);
}

void BankSuchPuffer::BankNameBICErmitteln(const QString& blz, QString& bankName, QString& bic) {
    ausgeben(nachschlagen(blz), bankName, bic);
}
