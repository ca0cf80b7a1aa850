#include "banksuche.h"

#include "moddatensystem.h"
#include "platform/dao/dao.h"

void BankNameBICErmitteln(const QString& blz, QString& bankName, QString& bic) {
    if (!dbDaten || !dbDaten->IsOpen())
        throw Fehler(fehler::ObjektNichtGesetzt, QStringLiteral("Objektvariable oder With-Blockvariable nicht festgelegt"));
    auto qd = dbDaten->QueryDefs(QStringLiteral("qryprmBankNameBICFuellen"));
    qd->SetParameter(QStringLiteral("prmBLZ"), blz);
    auto rs = qd->OpenRecordset(dao::dbOpenSnapshot);
    if (rs->RecordCount() < 1) {
        bankName = QStringLiteral("Nicht ermittelbar");
        bic = QStringLiteral("Nicht ermittelbar");
    } else {
        bankName = dao::AlsText(rs->Value(QStringLiteral("Name")));
        bic = dao::AlsText(rs->Value(QStringLiteral("BIC")));
    }
    rs->Close();
    qd->Close();
}
