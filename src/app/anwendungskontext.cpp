#include "anwendungskontext.h"

#include "platform/msgbox/msgbox.h"
#include "platform/os/shelloeffner.h"

AnwendungsKontext::AnwendungsKontext(QString programmordner, QString einstellungsdatei, QString anwender,
                                     QString computer, Dienste dienste)
    : m_programmordner(std::move(programmordner)), m_einstellungen(std::move(einstellungsdatei)),
      m_anwender(std::move(anwender)), m_computer(std::move(computer)), m_dienste(dienste) {}

bool AnwendungsKontext::DatenbankOeffnen() {
    return m_programmdatenbank.DatenbankOeffnen(ProgrammDatenbankPfad(m_programmordner),
                                                m_einstellungen.lesen(einstellung::DatenbankPasswort));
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
