#include "anwendungskontext.h"

#include "bankdata/moddatensystem.h"
#include "platform/konstanten.h"
#include "platform/msgbox/msgbox.h"
#include "platform/os/shelloeffner.h"
#include "platform/os/vorlagekopie.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// KONTOFLUX_DATEN_RELATIV: the installed shipped files seen from the folder of
// the installed executables ("../share/kontoflux"), set by the build from the
// install rules so the two cannot drift apart.
#ifndef KONTOFLUX_DATEN_RELATIV
#error "KONTOFLUX_DATEN_RELATIV fehlt"
#endif

AnwendungsKontext::Ablage AnwendungsKontext::Ablage::ermitteln(const QString& exeOrdner, const QString& datenHome) {
    const QString installiert = QDir::cleanPath(QDir(exeOrdner).filePath(QStringLiteral(KONTOFLUX_DATEN_RELATIV)));
    if (!QFileInfo(installiert).isDir())
        return einOrdner(exeOrdner);
    const QString home =
        datenHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : datenHome;
    return {installiert, QDir(home).filePath(QStringLiteral("Kontoflux"))};
}

AnwendungsKontext::AnwendungsKontext(Ablage ablage, QString einstellungsdatei, QString anwender, QString computer,
                                     Dienste dienste)
    : m_ablage(std::move(ablage)), m_einstellungen(std::move(einstellungsdatei)), m_anwender(std::move(anwender)),
      m_computer(std::move(computer)), m_dienste(dienste),
      m_programmdatenbank(std::make_unique<Programmdatenbank>()) {}

AnwendungsKontext::~AnwendungsKontext() = default;

void AnwendungsKontext::DatenbankSchliessen() {
    m_programmdatenbank->DatenbankSchliessen();
}

QString AnwendungsKontext::programmdatenbankPfad() const {
    return ProgrammDatenbankPfad(m_ablage.datenordner);
}

QString AnwendungsKontext::listendatei() const {
    return QDir(m_ablage.datenordner).filePath(konst::ListenDatei);
}

QString AnwendungsKontext::journaldatei() const {
    const QString eingestellt = m_einstellungen.lesen(einstellung::JournalDatei);
    return eingestellt.isEmpty() ? QDir(m_ablage.datenordner).filePath(QStringLiteral("Journal.db")) : eingestellt;
}

bool AnwendungsKontext::DatenbankOeffnen() {
    const QString pfad = programmdatenbankPfad();
    // The user's own copy of the shipped database, made on the first start.
    // A copy that fails leaves no file; the open below then fails and the
    // caller tells the user as for any database that cannot be opened.
    if (m_ablage.datenordner != m_ablage.programmordner)
        VorlageKopieren(ProgrammDatenbankPfad(m_ablage.programmordner), pfad);
    return m_programmdatenbank->DatenbankOeffnen(pfad, m_einstellungen.lesen(einstellung::DatenbankPasswort));
}

MessageBoxService& AnwendungsKontext::meldungen() const {
    // Without a service of its own a context answers every message silently.
    static StilleMeldungen still;
    return m_dienste.meldungen ? *m_dienste.meldungen : still;
}

int AnwendungsKontext::MsgBox(const QString& text, int style, const QString& title) const {
    return meldungen().show(text, style, title);
}

int AnwendungsKontext::MsgBox(const QString& text, int style, const QString& title, const QString& details) const {
    return meldungen().showDetails(text, style, title, details);
}

bool AnwendungsKontext::ShellOeffnen(const QString& adresse) const {
    const QUrl url = ShellAdresse(adresse);
    return url.isValid() && m_dienste.shell && m_dienste.shell->oeffnen(url);
}
