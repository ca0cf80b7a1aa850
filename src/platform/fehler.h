#pragma once
// Failures carry a number, as the program's handlers decide by number:
// 5 invalid argument, 6 overflow, 13 type mismatch, 91 object not set,
// 94 invalid use of Null, and the database engine's numbers (see dao/fehlernummern.h).
//
// Routines that "raise to their caller" throw a Fehler; every event handler
// catches it in one place, so no exception ever crosses a slot or the event loop.
#include <QString>
#include <exception>
#include <string>

class Fehler : public std::exception {
public:
    Fehler(int nummer, QString beschreibung) : m_nummer(nummer), m_beschreibung(std::move(beschreibung)) {
        m_utf8 = m_beschreibung.toStdString();
    }
    int Number() const noexcept { return m_nummer; }
    const QString& Description() const noexcept { return m_beschreibung; }
    const char* what() const noexcept override { return m_utf8.c_str(); }
    // Set when a connection failed because the source wants a login it was
    // not given (no password in the connect text, refused for that reason):
    // a caller that can ask the user for one may try again with it.
    bool AnmeldungFehlt() const noexcept { return m_anmeldungFehlt; }
    void SetAnmeldungFehlt(bool an) noexcept { m_anmeldungFehlt = an; }
    // How far a database failure reaches beyond the statement that failed:
    // the server rolled back the whole open transaction (a deadlock victim,
    // say), or the connection itself is gone, and with it the transaction
    // and every open cursor.
    enum class Reichweite { Anweisung, Transaktion, Verbindung };
    Reichweite Weite() const noexcept { return m_weite; }
    void SetWeite(Reichweite weite) noexcept { m_weite = weite; }

private:
    int m_nummer;
    QString m_beschreibung;
    std::string m_utf8;
    bool m_anmeldungFehlt = false;
    Reichweite m_weite = Reichweite::Anweisung;
};

namespace fehler {
inline constexpr int UngueltigesArgument = 5;
inline constexpr int Ueberlauf = 6;
inline constexpr int TypenUnvertraeglich = 13;
inline constexpr int ObjektNichtGesetzt = 91;
inline constexpr int UngueltigeNullVerwendung = 94;

// The one German text of each of these numbers, wherever it is raised.
inline QString Text(int nummer) {
    switch (nummer) {
    case UngueltigesArgument: return QStringLiteral("Ungültiger Prozeduraufruf oder ungültiges Argument");
    case Ueberlauf: return QStringLiteral("Überlauf");
    case TypenUnvertraeglich: return QStringLiteral("Typen unverträglich");
    case ObjektNichtGesetzt: return QStringLiteral("Objektvariable oder With-Blockvariable nicht festgelegt");
    case UngueltigeNullVerwendung: return QStringLiteral("Unzulässige Verwendung von Null");
    default: return QString();
    }
}
// A failure of one of these numbers with its text.
inline Fehler Mit(int nummer) {
    return Fehler(nummer, Text(nummer));
}
} // namespace fehler
