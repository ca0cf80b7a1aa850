#pragma once
// A table of an ODBC source as a recordset: the table found by name, its
// columns and key as the driver lists them, the SELECT streamed on a
// statement of its own, saves as prepared statements by key, and queued
// saves sent by its Sender. Internal to the ODBC backend.
#include "platform/dao/gepuffert.h"
#include "platform/dao/vormerker.h"
#include "sender.h"

namespace dao::odbc {

struct TabellenEintrag {
    QString schema;
    QString name;
    QString typ;
};

// Every table of the source as the driver lists it: all schemas, all types, the driver's order.
QVector<TabellenEintrag> tabellenListe(const VerbPtr& v);
// Name of a table in the list: unqualified in the default schema (or where
// the source has no schemas), "schema.table" elsewhere.
QString anzeigeName(const Verbindung& v, const TabellenEintrag& e);
// The table of that name with its columns and key; 3078 when there is none.
TabellenInfo tabelleLesen(const VerbPtr& v, const QString& gesucht);

class OdbcRecordset : public GepufferterRecordset, public Vormerker {
public:
    OdbcRecordset(VerbPtr v, TabellenInfo info, bool aktualisierbar);
    OdbcRecordset(const OdbcRecordset&) = delete;
    OdbcRecordset& operator=(const OdbcRecordset&) = delete;
    ~OdbcRecordset() override;

    // Queued saves: one send per part of a batch (see Sender).
    bool TexteVormerken(std::span<const TextZuweisung> werte) override;
    bool KannVormerken() const override;
    bool VorgemerktSenden() override { return m_sender.senden(); }
    int VorgemerktGespeichert() const override { return m_sender.gespeichert(); }
    void VorgemerktEinzeln(int i) override;
    void VorgemerktLeeren() override { m_sender.leeren(); }

    void Close() override;
    long Gesamtzahl() override;

protected:
    bool geoeffnet() const override { return m_sel && m_v->verbunden; }
    void holen() override;
    QString bezeichner(const QString& name) const override { return m_v->q(name); }
    QString zielTabelle() const override { return m_v->tabelle(m_info.schema, m_info.name); }
    long ausfuehren(const QString& sql, Modus modus, const QVector<int>& felder, const QVector<QVariant>& werte,
                    const QVector<QVariant>& schluessel) override;
    // Text columns take a text as the general save binds it.
    bool textUnveraendert(int index, const QString&) const override {
        return istZeichenTyp(m_info.spalten[index].sqlTyp);
    }

private:
    VerbPtr m_v;
    TabellenInfo m_info;
    QVector<Abruf> m_abruf;
    SQLHSTMT m_sel = SQL_NULL_HSTMT;
    Sender m_sender{m_v, m_info};
};

} // namespace dao::odbc
