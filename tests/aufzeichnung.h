#pragma once
// Test stand-in for the conversion window: keeps the result rows and the
// messages, answers the questions from a queue.
#include "bankdata/moddatensystem.h"
#include "conversion/hinweise.h"
#include "conversion/konvertierung.h"
#include "platform/dao/dao.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"

#include <QList>
#include <QMap>
#include <QStringList>

// The run's reports and questions, as the user reads them.
inline const QString TestOk = QStringLiteral("Konvertierung und Test erfolgreich abgeschlossen!");
inline const QString Geschrieben = QStringLiteral(
    "Konvertierung und Verarbeitung der Daten erfolgreich abgeschlossen!\r\nEs wurden %1 Datensätze geschrieben!");
inline const QString Unbekannt =
    QStringLiteral("Nicht erkennbarer Fehler ist beim ermitteln der Daten aufgetreten.\r\nAbbruch?");
inline const QString NullFrage = QStringLiteral("Bankleitzahl falsch, BIC Code ist nicht ermittelbar.\r\nAbbruch?");
inline const QString KeinKey =
    QStringLiteral("Die Tabelle hat keinen eindeutigen Primärkey, welches das Speichern der Daten verhindert!");
inline const QString NE = QStringLiteral("Nicht ermittelbar");

// Plays the window: keeps the rows, answers questions from a queue (No when empty).
class Aufzeichnung : public KonvertierungsOberflaeche {
public:
    struct Zeile {
        QString zellen[ErgebnisSpaltenAnzahl];
        QString operator[](ErgebnisSpalte s) const { return zellen[int(s)]; }
        bool rot = false;
    };
    QList<Zeile> zeilen;
    QList<ScriptedMessageBox::Meldung> meldungen; // questions and messages in order
    QList<bool> antworten;                        // true = Yes (abort)
    int test = 1;
    int haken[FeldRollenAnzahl] = {0, 0, 1, 1, 1}; // by FeldRolle
    bool ohneNachfrage = false;                    // the job's: questions are answered No unseen
    QList<Fehler> fehler;                          // the engine's failures, in order
    long letzterFortschritt = 0;
    int hinweisAufrufe = 0;
    // The records marked as not processed or not saved, with the reason; a
    // mark for a row not shown yet is counted apart (it must never happen).
    QMap<long, QString> marken;
    int markenOhneZeile = 0;

    void datensatzFehlgeschlagen(long datensatz, const QString& grund) override {
        if (datensatz < 1 || datensatz > zeilen.size())
            ++markenOhneZeile;
        marken.insert(datensatz, grund);
    }

    void zeileBeginnen() override { zeilen.append(Zeile{}); }
    void zelleSetzen(ErgebnisSpalte spalte, std::string_view text) override {
        zeilen.last().zellen[int(spalte)] = QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    void kontoRotMarkieren() override { zeilen.last().rot = true; }
    void hinweiseSetzen(const Hinweise& h) override {
        zeilen.last().zellen[int(ErgebnisSpalte::Hinweis)] = h.text;
        ++hinweisAufrufe;
    }
    void fehlerAufgetreten(const Fehler& f) override { fehler.append(f); }
    bool frage(const QString& text, int style) override {
        meldungen.append({text, style, QString()});
        return antworten.isEmpty() ? false : antworten.takeFirst();
    }
    void meldung(const QString& text, int style) override { meldungen.append({text, style, QString()}); }
    void fortschritt(long n) override { letzterFortschritt = n; }

    QStringList spalte(ErgebnisSpalte s) const {
        QStringList l;
        for (const Zeile& z : zeilen)
            l << z[s];
        return l;
    }
    QStringList texte() const {
        QStringList l;
        for (const auto& m : meldungen)
            l << m.text;
        return l;
    }
};

// The job with test mode and ticks taken from the stand-in's boxes, as the
// window takes them from its own.
inline KonvertierungsAuftrag MitKaesten(KonvertierungsAuftrag auftrag, const Aufzeichnung& ui) {
    auftrag.testen = ui.test != 0;
    auftrag.ohneNachfrage = ui.ohneNachfrage;
    for (const FeldRolle z : {FeldRolle::IBAN, FeldRolle::BIC, FeldRolle::Bankname})
        auftrag.setZielSchreiben(z, ui.haken[int(z)] == 1);
    return auftrag;
}

// A run with `ui` as its surface and its boxes.
template <typename Banken>
inline KonvertierungsErgebnis KonvertierungAusfuehren(const KonvertierungsAuftrag& auftrag, const Banken& banken,
                                                      Aufzeichnung& ui) {
    return ::KonvertierungAusfuehren(MitKaesten(auftrag, ui), banken, static_cast<KonvertierungsOberflaeche&>(ui));
}

// Creates a new program database at `pfad` and opens it in `db`, holding the
// given banks as main records: {bank code, name, BIC (empty = Null)}.
inline void ProgrammdatenbankMitBanken(Programmdatenbank& db, const QString& pfad, const QList<QStringList>& banken) {
    ProgrammDatenbankAnlegen(pfad, StandardDatenbankPasswort());
    if (!db.DatenbankOeffnen(pfad, StandardDatenbankPasswort()))
        throw Fehler(3343, QStringLiteral("Testdatenbank lässt sich nicht öffnen"));
    auto rs = db.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenDynaset);
    for (const QStringList& b : banken) {
        rs->AddNew();
        rs->SetValue(QStringLiteral("BLZ"), b[0]);
        rs->SetValue(QStringLiteral("Merkmal"), QStringLiteral("1"));
        rs->SetValue(QStringLiteral("Name"), b[1]);
        rs->SetValue(QStringLiteral("BIC"), b[2].isEmpty() ? QVariant() : QVariant(b[2]));
        rs->Update();
    }
}

// A German IBAN computed digit by digit (ISO 7064 MOD 97-10), independently of
// the program's own construction; for expectations over many records.
inline QString IbanNachgerechnet(const QString& blz, const QString& konto) {
    const QString bban = blz.rightJustified(8, QLatin1Char('0')) + konto.rightJustified(10, QLatin1Char('0'));
    int rest = 0;
    for (const QChar c : bban + QStringLiteral("131400"))
        rest = (rest * 10 + c.digitValue()) % 97;
    return QStringLiteral("DE%1").arg(98 - rest, 2, 10, QLatin1Char('0')) + bban;
}

// An order for a table of an SQLite file whose fields carry the roles' usual
// names: BLZ, Konto, IBAN, BIC, Bankname.
inline KonvertierungsAuftrag KundenAuftrag(const QString& pfad, const QString& tabelle = QStringLiteral("Kunden")) {
    KonvertierungsAuftrag a;
    a.quelle.art = QuellArt::Datei;
    a.quelle.text = pfad;
    a.tabelle = tabelle;
    a.felder[FeldRolle::BLZ] = QStringLiteral("BLZ");
    a.felder[FeldRolle::Konto] = QStringLiteral("Konto");
    a.felder[FeldRolle::IBAN] = QStringLiteral("IBAN");
    a.felder[FeldRolle::BIC] = QStringLiteral("BIC");
    a.felder[FeldRolle::Bankname] = QStringLiteral("Bankname");
    return a;
}

// The rows of a table of an SQLite file as text ("<Null>" for Null), in the table's order.
inline QList<QStringList> TabelleAlsText(const QString& pfad, const QString& tabelle = QStringLiteral("Kunden")) {
    auto db = dao::DBEngine::OpenDatabase(pfad);
    auto rs = db->OpenRecordset(tabelle, dao::dbOpenSnapshot);
    QList<QStringList> alle;
    for (; !rs->Eof(); rs->MoveNext()) {
        QStringList z;
        for (int i = 0; i < rs->FieldCount(); ++i) {
            const QVariant v = rs->Value(i);
            z << (dao::IstNull(v) ? QStringLiteral("<Null>") : dao::AlsText(v));
        }
        alle << z;
    }
    return alle;
}
