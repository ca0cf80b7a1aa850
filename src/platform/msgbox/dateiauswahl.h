#pragma once
// One service for the file and folder choosers, like the message box service:
// the controls ask it for a path; the windowed program answers with a
// QFileDialog (QtDateiAuswahl), tests with a scripted double that records each
// call and returns the next queued path (empty = the user cancelled).
#include <QList>
#include <QString>

class QWidget;

class DateiAuswahlService {
public:
    virtual ~DateiAuswahlService() = default;
    // The chosen file, or empty when the user cancelled.
    virtual QString dateiOeffnen(QWidget* eltern, const QString& titel, const QString& start,
                                 const QString& filter) = 0;
    // The chosen folder, or empty when the user cancelled.
    virtual QString ordnerWaehlen(QWidget* eltern, const QString& titel, const QString& start) = 0;
    // The file to save to (new or to be replaced, which the dialog confirms), or empty when the user cancelled.
    // A name chosen without a suffix gets `endung` (without the dot) before the dialog asks about
    // replacing a file, so that the question names the file that will be written.
    virtual QString dateiSpeichern(QWidget* eltern, const QString& titel, const QString& start, const QString& filter,
                                   const QString& endung = QString()) = 0;
};

// Test double. Its save chooser answers as the dialog does: a queued name
// without a suffix gets the default suffix, and an existing file of the
// resulting name is taken as confirmed, its name noted in `ersetzen`.
class ScriptedDateiAuswahl : public DateiAuswahlService {
public:
    struct Aufruf {
        bool ordner = false;
        QString titel;
        QString start;
        QString filter;
        bool speichern = false;
        QString endung;
        QString ersetzen; // the file the dialog would have asked to replace
    };
    QString dateiOeffnen(QWidget* eltern, const QString& titel, const QString& start, const QString& filter) override;
    QString ordnerWaehlen(QWidget* eltern, const QString& titel, const QString& start) override;
    QString dateiSpeichern(QWidget* eltern, const QString& titel, const QString& start, const QString& filter,
                           const QString& endung = QString()) override;
    void setNextAnswer(const QString& pfad) { m_antworten.append(pfad); }
    QList<Aufruf> aufrufe;

private:
    QString naechste();
    QList<QString> m_antworten;
};
