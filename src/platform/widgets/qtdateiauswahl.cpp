#include "qtdateiauswahl.h"

#include <QFileDialog>
#include <QFileInfo>

QString QtDateiAuswahl::dateiOeffnen(QWidget* eltern, const QString& titel, const QString& start,
                                     const QString& filter) {
    return QFileDialog::getOpenFileName(eltern, titel, start, filter);
}

// The dialog object rather than the static call: only it takes a default
// suffix, which it adds before it asks about replacing an existing file.
QString QtDateiAuswahl::dateiSpeichern(QWidget* eltern, const QString& titel, const QString& start,
                                       const QString& filter, const QString& endung) {
    QFileDialog dialog(eltern, titel, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!endung.isEmpty())
        dialog.setDefaultSuffix(endung);
    const QFileInfo info(start);
    if (!start.isEmpty() && !info.isDir()) {
        dialog.setDirectory(info.absolutePath());
        dialog.selectFile(info.fileName());
    } else if (!start.isEmpty()) {
        dialog.setDirectory(start);
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

QString QtDateiAuswahl::ordnerWaehlen(QWidget* eltern, const QString& titel, const QString& start) {
    return QFileDialog::getExistingDirectory(eltern, titel, start);
}
