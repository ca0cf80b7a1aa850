#pragma once
// Opening a document or web address with the desktop's default program (the
// shell's "Open" verb). The application context carries the opener in use:
// the desktop's (QDesktopServices) in the program, a recording double in
// tests so no browser starts.
#include <QList>
#include <QString>
#include <QUrl>

class ShellOeffner {
public:
    virtual ~ShellOeffner() = default;
    // True when the desktop took the address.
    virtual bool oeffnen(const QUrl& adresse) = 0;
};

// The address as the opener takes it: "https://...", a bare host name or a
// local path; an invalid URL when the text is none of these.
QUrl ShellAdresse(const QString& adresse);

// Test double: records every address.
class AufzeichnenderShellOeffner : public ShellOeffner {
public:
    bool oeffnen(const QUrl& adresse) override {
        adressen.append(adresse);
        return ergebnis;
    }
    QList<QUrl> adressen;
    bool ergebnis = true;
};
