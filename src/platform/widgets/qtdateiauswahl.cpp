#include "qtdateiauswahl.h"

#include <QFileDialog>

QString QtDateiAuswahl::dateiOeffnen(QWidget* eltern, const QString& titel, const QString& start,
                                     const QString& filter) {
    return QFileDialog::getOpenFileName(eltern, titel, start, filter);
}

QString QtDateiAuswahl::dateiSpeichern(QWidget* eltern, const QString& titel, const QString& start,
                                       const QString& filter) {
    return QFileDialog::getSaveFileName(eltern, titel, start, filter);
}

QString QtDateiAuswahl::ordnerWaehlen(QWidget* eltern, const QString& titel, const QString& start) {
    return QFileDialog::getExistingDirectory(eltern, titel, start);
}
