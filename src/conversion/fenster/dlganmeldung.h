#pragma once
// The small login dialog for an ODBC source that wants a user and password it
// does not have. The password is handed to the caller and taken out of the
// dialog's field at once; it is never stored, logged or shown.
#include "conversion/anmeldung.h"

#include <QDialog>
#include <optional>

class QLineEdit;

class dlgAnmeldung : public QDialog {
    Q_OBJECT
public:
    // quelle: what the user connects to, as it may be shown (no password in it).
    dlgAnmeldung(const QString& quelle, const QString& benutzer, QWidget* eltern = nullptr);
    ~dlgAnmeldung() override;

    QLineEdit* txtBenutzer() const { return m_benutzer; }
    QLineEdit* txtKennwort() const { return m_kennwort; }

    // Asks modally; nothing when the user cancels.
    static std::optional<Anmeldung> Abfragen(QWidget* eltern, const QString& quelle, const QString& benutzer);

private:
    QLineEdit* m_benutzer;
    QLineEdit* m_kennwort;
};
