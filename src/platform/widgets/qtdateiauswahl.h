#pragma once
// The file and folder choosers as Qt's dialogs (German through Qt's translations).
#include "platform/msgbox/dateiauswahl.h"

class QtDateiAuswahl : public DateiAuswahlService {
public:
    QString dateiOeffnen(QWidget* eltern, const QString& titel, const QString& start, const QString& filter) override;
    QString ordnerWaehlen(QWidget* eltern, const QString& titel, const QString& start) override;
    QString dateiSpeichern(QWidget* eltern, const QString& titel, const QString& start, const QString& filter,
                           const QString& endung = QString()) override;
};
