/*
 * Opens the user's database for one of three uses, chooses how many records a transaction saves,
 * closes the database again, and lists its tables and a table's fields. Table names go out to the
 * list with a "dbo." prefix on ODBC sources, and TabelleOeffnen takes that prefix off again when
 * needed. A failure of the table listing becomes a message, or none, through
 * TabellenFehlerMeldung.
 */
#include "quelle.h"

#include "platform/dao/fehlernummern.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"

#include <limits>

QString VerbindungstextFuerDsn(const QString& dsn) {
    return QStringLiteral("ODBC;DSN=") + dsn;
}

// A file opens by its path alone and verbindungstext is not used. The other two kinds use
// verbindungstext: "DSN=Kunden" becomes "ODBC;DSN=Kunden", while "odbc;DSN=Kunden" is kept,
// because the check ignores case.
std::unique_ptr<dao::Database> QuelleOeffnen(const Quelle& quelle, OeffnenZweck zweck) {
    if (quelle.art == QuellArt::Datei)
        return dao::DBEngine::OpenDatabase(quelle.text);
    QString connect = quelle.verbindungstext;
    if (!connect.startsWith(QStringLiteral("ODBC;"), Qt::CaseInsensitive))
        connect.prepend(QStringLiteral("ODBC;"));
    if (zweck == OeffnenZweck::Felder)
        return dao::DBEngine::OpenDatabase(QString(), 0, true, connect + QStringLiteral(";UID=;PWD=;"));
    // The table listing and the conversion run both open with the plain connect text and false as
    // the third argument.
    return dao::DBEngine::OpenDatabase(QString(), 0, false, connect);
}

int StapelGroesse(const dao::Database& db, QuellArt art, int gewuenscht) {
    // A database that can only save as a whole gets int's maximum, so the whole run is one batch,
    // whatever `gewuenscht` asks for.
    if (db.NurGanzSpeichern())
        return std::numeric_limits<int>::max();
    if (gewuenscht > 0)
        return gewuenscht;
    // A `gewuenscht` of 0 or less takes the defaults: 0 on an ODBC source gives 10000.
    return art == QuellArt::Datei ? 100000 : 10000;
}

void QuelleSchliessen(std::unique_ptr<dao::Database>& db) {
    if (db) {
        // A failure of Close is swallowed; the pointer is reset either way and is null afterwards.
        try {
            db->Close();
        } catch (const Fehler&) {
        }
    }
    db.reset();
}

QString DboEntfernen(const QString& tabelle) {
    return tabelle.startsWith(QStringLiteral("dbo.")) ? tabelle.mid(4) : tabelle;
}

std::unique_ptr<dao::Recordset> TabelleOeffnen(dao::Database& db, const QString& tabelle, int typ, int optionen) {
    const QString ohne = DboEntfernen(tabelle);
    // Without the prefix there is a single attempt, and its failures reach the caller.
    if (ohne == tabelle)
        return db.OpenRecordset(tabelle, typ, optionen);
    try {
        // The full name comes first. For "dbo.Kunden", "Kunden" is tried only when the table is
        // not found; any other failure is rethrown.
        return db.OpenRecordset(tabelle, typ, optionen);
    } catch (const Fehler& f) {
        if (f.Number() != dao::nr::TabelleNichtGefunden)
            throw;
    }
    return db.OpenRecordset(ohne, typ, optionen);
}

QStringList TabellenNamen(dao::Database& db, QuellArt art) {
    QStringList namen = db.TableDefs();
    // File table names stay as they are. Names that already begin with "dbo." are not prefixed
    // twice.
    if (art != QuellArt::Datei)
        for (QString& n : namen)
            if (!n.startsWith(QStringLiteral("dbo.")))
                n.prepend(QStringLiteral("dbo."));
    return namen;
}

QStringList FeldNamen(dao::Database& db, const QString& tabelle) {
    auto rs = TabelleOeffnen(db, tabelle, dao::dbOpenSnapshot);
    QStringList namen;
    for (int i = 0; i < rs->FieldCount(); ++i)
        namen << rs->FieldName(i);
    rs->Close();
    return namen;
}

std::optional<Meldung> TabellenFehlerMeldung(const Fehler& fehler, const QString& verbindungstext) {
    // For 91 and Engine3173 the listing shows no message.
    switch (fehler.Number()) {
    case 91:
    case dao::nr::Engine3173: return std::nullopt;
    case dao::nr::UngueltigesPasswort:
        return Meldung{QStringLiteral("Die Datenbank ist Passwortgeschützt.") + konst::CRLF +
                           QStringLiteral("Bitte entfernen Sie das Passwort und versuchen Sie es erneut!"),
                       vb::OKOnly + vb::Information, konst::MeldungsTitel};
    case dao::nr::BenutzerAbbruch:
        // The password is hidden in the connect text before it is shown.
        return Meldung{QStringLiteral("Die Datenbank: ") + dao::PasswortVerbergen(verbindungstext) +
                           QStringLiteral(" ist vorhanden oder auf ihr kann nicht zugegriffen werden.") + konst::CRLF +
                           QStringLiteral("Überprüfen Sie die Verbindung und Berechtigungen."),
                       vb::OKOnly + vb::Critical, QStringLiteral("Verbindungsfehler")};
    case dao::nr::OdbcAufrufFehlgeschlagen:
        return Meldung{QStringLiteral("Verbindung über diesen Connectionstring nicht möglich!"),
                       vb::OKOnly + vb::Exclamation, konst::MeldungsTitel};
    case dao::nr::UnbekanntesFormat:
        return Meldung{QStringLiteral("Nicht erkennbares Datenbankformat!"), vb::OKOnly + vb::Exclamation,
                       konst::MeldungsTitel};
    default:
        // Any other number shows the number, a line break and the description.
        return Meldung{QString::number(fehler.Number()) + konst::CRLF + fehler.Description(), vb::OKOnly + vb::Critical,
                       konst::MeldungsTitel};
    }
}
