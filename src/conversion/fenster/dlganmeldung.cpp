/*
 * A modal dialog that asks for a user and password for a data source. Abfragen creates it on the
 * stack, runs it, and on OK copies both texts into an Anmeldung; on cancel it returns nothing. The
 * password field is cleared both in Abfragen and in the destructor, so the dialog's field does not
 * keep the typed password once the dialog has ended.
 */
#include "dlganmeldung.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

dlgAnmeldung::dlgAnmeldung(const QString& quelle, const QString& benutzer, QWidget* eltern) : QDialog(eltern) {
    setObjectName(QStringLiteral("dlgAnmeldung"));
    setWindowTitle(QStringLiteral("Anmeldung"));
    // Customized hints with only a title and a close button, so the frame offers no minimize or
    // maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto* hinweis = new QLabel(QStringLiteral("Die Datenquelle verlangt eine Anmeldung:\n%1").arg(quelle), this);
    hinweis->setObjectName(QStringLiteral("lblHinweis"));
    hinweis->setWordWrap(true);
    // Plain text, so the source name is shown literally even if it contains markup characters.
    hinweis->setTextFormat(Qt::PlainText);

    m_benutzer = new QLineEdit(benutzer, this);
    m_benutzer->setObjectName(QStringLiteral("txtBenutzer"));
    m_benutzer->setAccessibleName(QStringLiteral("Benutzer"));
    m_kennwort = new QLineEdit(this);
    m_kennwort->setObjectName(QStringLiteral("txtKennwort"));
    m_kennwort->setAccessibleName(QStringLiteral("Kennwort"));
    m_kennwort->setEchoMode(QLineEdit::Password);

    auto* felder = new QFormLayout;
    felder->addRow(QStringLiteral("&Benutzer:"), m_benutzer);
    felder->addRow(QStringLiteral("&Kennwort:"), m_kennwort);

    auto* knoepfe = new QDialogButtonBox(this);
    QPushButton* ok = knoepfe->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    QPushButton* abbrechen = knoepfe->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    abbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));
    connect(knoepfe, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(knoepfe, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* spalte = new QVBoxLayout(this);
    spalte->addWidget(hinweis);
    spalte->addLayout(felder);
    spalte->addWidget(knoepfe);
    setMinimumWidth(360);

    (benutzer.isEmpty() ? m_benutzer : m_kennwort)->setFocus();
}

dlgAnmeldung::~dlgAnmeldung() {
    m_kennwort->clear();
}

std::optional<Anmeldung> dlgAnmeldung::Abfragen(QWidget* eltern, const QString& quelle, const QString& benutzer) {
    dlgAnmeldung dlg(quelle, benutzer, eltern);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // The texts are copied out before the field is cleared, and the dialog is destroyed when the
    // function returns.
    Anmeldung a{dlg.m_benutzer->text(), dlg.m_kennwort->text()};
    dlg.m_kennwort->clear();
    return a;
}
