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

} // namespace

void BankNameBICErmitteln(const QString& blz, QString& bankName, QString& bic) {
    const Zeile z = abfragen(blz);
    ausgeben(z.gefunden, z.name, z.bic, bankName, bic);
}

void BankSuchPuffer::BankNameBICErmitteln(const QString& blz, QString& bankName, QString& bic) {
    auto it = m_treffer.constFind(blz);
    if (it == m_treffer.constEnd()) {
        const Zeile z = abfragen(blz);
        it = m_treffer.insert(blz, Treffer{z.gefunden, z.name, z.bic});
    }
    ausgeben(it->gefunden, it->name, it->bic, bankName, bic);
}
