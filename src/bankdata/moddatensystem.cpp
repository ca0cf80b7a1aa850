#include "moddatensystem.h"

#include "platform/dao/sqlite_backend.h"
#include "platform/konstanten.h"
#include "platform/settings/einstellungen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString& StandardDatenbankPasswort() {
    return einstellung::DatenbankPasswort.standard;
}

QString DatenbankFehlerMeldung() {
    return QStringLiteral("Das Programm kann keine Daten speichern, da die Datenbank nicht geöffnet werden kann!");
}

QString ProgrammDatenbankPfad(const QString& programmordner) {
    return QDir(programmordner).filePath(konst::DatenbankOrdner + QLatin1Char('/') + konst::DatenbankDatei);
}

bool Programmdatenbank::DatenbankOeffnen(const QString& pfad, const QString& passwort) {
    DatenbankSchliessen();
    try {
        m_db = dao::DBEngine::OpenDatabase(pfad, 0, false, QStringLiteral(";pwd=") + passwort);
    } catch (const Fehler&) {
        m_db.reset();
    }
    return offen();
}

void Programmdatenbank::DatenbankSchliessen() {
    if (!m_db)
        return;
    try {
        m_db->Close();
    } catch (const Fehler&) {
    }
    m_db.reset();
}

dao::Database& Programmdatenbank::db() const {
    if (!m_db)
        throw fehler::Mit(fehler::ObjektNichtGesetzt);
    return *m_db;
}

const QStringList& BlzSpalten() {
    // The Bundesbank's bank code file, field by field, and its IBAN rule last.
    static const QStringList spalten{
        QStringLiteral("BLZ"),        QStringLiteral("Merkmal"),
        QStringLiteral("Name"),       QStringLiteral("PLZ"),
        QStringLiteral("Ort"),        QStringLiteral("Kurzbezeichnung"),
        QStringLiteral("PAN"),        QStringLiteral("BIC"),
        QStringLiteral("Pruefziffermethode"), QStringLiteral("Datensatznummer"),
        QStringLiteral("Aenderungskennzeichen"), QStringLiteral("Loeschung"),
        QStringLiteral("NachfolgeBLZ"), QStringLiteral("IbanRegel")};
    return spalten;
}

void ProgrammDatenbankAnlegen(const QString& pfad, const QString& passwort) {
    QDir().mkpath(QFileInfo(pfad).absolutePath());
    QFile::remove(pfad);
    auto db = dao::sqlcipher::anlegen(pfad, passwort);
    QStringList spalten;
    for (const QString& s : BlzSpalten())
        spalten << dao::BezeichnerQuoten(s) + QStringLiteral(" TEXT");
    // The lookup query puts the bank's main record (Merkmal 1, which carries
    // the BIC) before its branches; file order is not relied on. The index
    // holds the rows of a bank code in exactly that order, so a lookup reads
    // them straight from it without sorting.
    const QString schema = QStringLiteral(
        "BEGIN;"
        "CREATE TABLE BLZ (%1);"
        "CREATE INDEX BLZ_BLZ ON BLZ (BLZ, (CASE WHEN Merkmal = '1' THEN 0 ELSE 1 END));"
        "CREATE TABLE MSysAbfragen (Name TEXT PRIMARY KEY COLLATE NOCASE, SQL TEXT NOT NULL);"
        "INSERT INTO MSysAbfragen VALUES ('qryprmBankNameBICFuellen', "
        "'SELECT Name, BIC FROM BLZ WHERE BLZ = :prmBLZ ORDER BY CASE WHEN Merkmal = ''1'' THEN 0 ELSE 1 END, rowid');"
        "INSERT INTO MSysAbfragen VALUES ('qryBLZDeleteForUpdate', 'DELETE FROM BLZ');"
        "COMMIT;").arg(spalten.join(QLatin1Char(',')));
    dao::sqlcipher::schemaAusfuehren(*db, schema);
    db->Close();
}
