#pragma once
// Opening a document or web address with the desktop's default program (the
// shell's "Open" verb). The program calls ShellOeffnen(); which opener answers
// is set like the message box service: the desktop's (QDesktopServices) in
// the program, a recording double in tests so no browser starts.
#include <QList>
#include <QUrl>

class ShellOeffner {
public:
    virtual ~ShellOeffner() = default;
    // True when the desktop took the address.
    virtual bool oeffnen(const QUrl& adresse) = 0;
};

// Opens the address ("https://...", a bare host name, or a local path).
bool ShellOeffnen(const QString& adresse);

ShellOeffner* AktuellerShellOeffner();
// nullptr restores the desktop's opener. The caller keeps ownership.
void ShellOeffnerSetzen(ShellOeffner* oeffner);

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

// Installs an opener for the lifetime of this object and restores the previous one.
class ShellOeffnerScope {
public:
    explicit ShellOeffnerScope(ShellOeffner* o) : m_vorher(AktuellerShellOeffner()) { ShellOeffnerSetzen(o); }
    ~ShellOeffnerScope() { ShellOeffnerSetzen(m_vorher); }
    ShellOeffnerScope(const ShellOeffnerScope&) = delete;
    ShellOeffnerScope& operator=(const ShellOeffnerScope&) = delete;

private:
    ShellOeffner* m_vorher;
};
