#include "blzliste.h"

#include "moddatensystem.h"
#include "modexport.h"
#include "platform/dao/dao.h"
#include "platform/fehler.h"
#include "platform/settings/einstellungen.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

ListenBefund BLZListePruefen(const QString& pfad) {
    ListenBefund befund;
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly)) {
        befund.grund = QStringLiteral("Die Datei „%1“ kann nicht gelesen werden: %2")
                           .arg(QFileInfo(pfad).fileName(), datei.errorString());
        return befund;
    }
    ListenAufbau aufbau;
    QSet<QString> codes;
    BLZImportFehler fehler;
    const auto datensatz = [&](int, const QVector<QVariant>& felder) {
        const QString grund = BLZSatzPruefen(aufbau, felder);
        if (!grund.isEmpty())
            throw Fehler(3000, grund);
        codes.insert(felder[0].toString());
        ++befund.saetze;
    };
    const bool gelesen = BLZListeLesen(datei, datensatz, fehler, &aufbau);
    // A web page (an error page of a server, a login page of a network) is no list; its first line tells it.
    if (aufbau.kopf.trimmed().startsWith('<')) {
        befund.grund = QStringLiteral("Die Datei ist keine Bankleitzahlenliste, sondern eine Webseite.");
    } else if (aufbau.letzteZeileOffen && (gelesen || fehler.zeile == aufbau.letzteZeile)) {
        // A list cut off in the middle of a line: its last line is short of its fields, or looks whole but is not.
        befund.grund = QStringLiteral("Die Liste endet mitten in Zeile %1, ohne Zeilenumbruch; sie ist unvollständig.")
                           .arg(aufbau.letzteZeile);
    } else if (!gelesen) {
        befund.grund = fehler.meldung();
    } else if (befund.saetze == 0) {
        befund.grund = QStringLiteral("Die Datei enthält keine einzige Bankleitzahl; sie ist keine Bankleitzahlenliste.");
    }
    befund.banken = int(codes.size());
    return befund;
}

QString KuerzereListeText(int neu, int installiert) {
    const QLocale deutsch(QLocale::German);
    return QStringLiteral("Die neue Liste enthält nur %1 Banken, die installierte %2.")
        .arg(deutsch.toString(neu), deutsch.toString(installiert));
}

bool ListeMerklichKuerzer(int neu, int installiert) {
    return installiert > 0 && qint64(neu) * 10 < qint64(installiert) * 9;
}

void InstallationVermerken(EinstellungsSpeicher& einstellungen, const QString& pfad, bool heruntergeladen) {
    if (heruntergeladen)
        QFile::remove(pfad);
    einstellungen.schreiben(einstellung::LastUpdate, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

InstallErgebnis BLZListeInstallieren(const Programmdatenbank& programmdatenbank, const QString& pfad,
                                     Fortschritt* fortschritt,
                                     const std::function<bool(int neu, int installiert)>& kuerzerErlauben) {
    InstallErgebnis e;
    const ListenBefund befund = BLZListePruefen(pfad);
    if (!befund.ok()) {
        e.grund = befund.grund;
        return e;
    }
    if (!programmdatenbank.offen()) {
        e.grund = QStringLiteral("Die Programmdatenbank ist nicht geöffnet.");
        return e;
    }
    // A list that lost a good part of its banks is whole as a file, yet it
    // would leave those banks unknown: it replaces the table only on request.
    const int installiert = BankleitzahlenAnzahl(programmdatenbank);
    if (ListeMerklichKuerzer(befund.banken, installiert)) {
        if (!kuerzerErlauben) {
            e.grund = KuerzereListeText(befund.banken, installiert);
            return e;
        }
        if (!kuerzerErlauben(befund.banken, installiert)) {
            e.verzichtet = true;
            return e;
        }
    }
    BLZImportFehler fehler;
    if (!BLZImportieren(programmdatenbank, pfad, fortschritt, &fehler)) {
        // The import says which line failed and why; the table is as it was.
        e.grund = fehler.meldung() + QStringLiteral(" Die bisherigen Bankleitzahlen bleiben erhalten.");
        return e;
    }
    e.ok = true;
    return e;
}

QUrl BLZUpdateAdresse(const EinstellungsSpeicher& einstellungen) {
    QString text = einstellungen.lesen(einstellung::UpdateAdresse).trimmed();
    if (text.isEmpty())
        text = einstellung::UpdateAdresse.standard;
    return QUrl(text, QUrl::StrictMode);
}

Herunterlader::Grenzen BLZDownloadGrenzen(const EinstellungsSpeicher& einstellungen) {
    Herunterlader::Grenzen g;
    g.stilleSekunden = einstellungen.lesenZahl(einstellung::UpdateZeitlimit);
    g.gesamtSekunden = einstellungen.lesenZahl(einstellung::UpdateGesamtzeitlimit);
    g.hoechstBytes = qint64(einstellungen.lesenZahl(einstellung::UpdateHoechstgroesse)) * 1024 * 1024;
    return g; // a value of 0 or less takes the client's default
}

int BankleitzahlenAnzahl(const Programmdatenbank& programmdatenbank) {
    if (!programmdatenbank.offen())
        return -1;
    try {
        auto rs = programmdatenbank.db().OpenRecordset(QStringLiteral("BLZ"), dao::dbOpenSnapshot);
        const int spalte = rs->FieldIndex(QStringLiteral("BLZ"));
        rs->FelderBeschraenken({spalte}); // only the bank code is counted
        QSet<QString> codes;
        while (!rs->Eof()) {
            const QVariant wert = rs->Value(spalte);
            if (!dao::IstNull(wert))
                codes.insert(wert.toString());
            rs->MoveNext();
        }
        rs->Close();
        return int(codes.size());
    } catch (const Fehler&) {
        return -1;
    } catch (const std::exception&) {
        return -1;
    }
}
