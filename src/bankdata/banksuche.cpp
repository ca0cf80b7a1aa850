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
            it = m_ziffern.insert(schluessel, Treffer{z.gefunden, z.name, z.bic});
        }
        return *it;
    }
    auto it = m_treffer.constFind(blz);
    if (it == m_treffer.constEnd()) {
        const Zeile z = abfragen(blz);
        it = m_treffer.insert(blz, Treffer{z.gefunden, z.name, z.bic});
    }
    return *it;
}

void BankSuchPuffer::BankNameBICErmitteln(const QString& blz, QString& bankName, QString& bic) {
    const Treffer& t = nachschlagen(blz);
    ausgeben(t.gefunden, t.name, t.bic, bankName, bic);
}
