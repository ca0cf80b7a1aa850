#pragma once
// The queued saves of a recordset and how they reach the server: many
// records in one UPDATE where the dialect has such a statement, otherwise
// one statement with a parameter array. Internal to the ODBC backend.
#include "werte.h"

#include <functional>

namespace dao::odbc {

// A queued typed save: the texts of the queue's fields, and the record's key.
struct Vormerkung {
    QVector<QString> texte;
    QVector<QVariant> schluessel;
};

class Sender {
public:
    // `info` is the recordset's table; it outlives the sender.
    Sender(VerbPtr v, const TabellenInfo& info) : m_v(std::move(v)), m_info(info) {}
    ~Sender() { schliessen(); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    // The driver or the server can take neither parameter arrays nor savepoints.
    bool aus() const { return m_arrayAus; }
    // Whether a record saved by `sql` over `felder` can join the queue: all
    // records of a queue write the same fields.
    bool nimmt(const QVector<int>& felder, const QString& sql) const {
        return m_vorgemerkt.empty() || (felder == m_vFelder && sql == m_vSql);
    }
    void anhaengen(const QVector<int>& felder, const QString& sql, Vormerkung v);
    const Vormerkung& vormerkung(int i) const { return m_vorgemerkt.at(size_t(i)); }
    const QVector<int>& felder() const { return m_vFelder; }
    const QString& sql() const { return m_vSql; }

    // Sends the queue; true when every record was saved. Otherwise the first
    // gespeichert() records were saved, none after them. A failure that
    // reaches beyond the send's records (the connection, the transaction) is
    // raised.
    bool senden();
    int gespeichert() const { return m_gespeichert; }
    void leeren() {
        m_vorgemerkt.clear();
        m_gespeichert = 0;
    }
    // Empties the queue and frees the statements.
    void schliessen();

private:
    // Records per UPDATE of a multi-row send: enough that the server plans
    // once for many rows, few enough that it finds each row by its key.
    static constexpr SQLULEN ZeilenJeAnweisung = 100;
    enum class Gesendet { Alle, Fehlgeschlagen, NichtMoeglich };

    // A column of parameters: texts as UTF-16 in rows of equal width, or whole numbers.
    struct ParameterSpalte {
        std::vector<SQLWCHAR> text;
        std::vector<SQLBIGINT> zahl;
        std::vector<SQLLEN> laenge;
    };

    void textSpalte(ParameterSpalte& ps, SQLUSMALLINT nr, const Spalte& sp, SQLULEN n,
                    const std::function<const QString&(size_t)>& wert);
    bool arraySenden(SQLULEN n);
    bool mehrzeiligMoeglich() const;
    QString mehrzeiligText(SQLULEN m) const;
    void weiterreichendWerfen(SQLHSTMT h);
    Gesendet mehrzeiligSenden(SQLULEN n);
    void mehrzeiligFreigeben();
    // Runs a statement of `plaetze` places for the `m` records from `ab` on.
    Gesendet mehrzeiligAusfuehren(SQLHSTMT h, SQLULEN ab, SQLULEN m, SQLULEN plaetze);

    VerbPtr m_v;
    const TabellenInfo& m_info;
    std::vector<Vormerkung> m_vorgemerkt;
    QVector<int> m_vFelder;
    QString m_vSql;
    SQLHSTMT m_array = SQL_NULL_HSTMT;
    QString m_arraySql;
    bool m_arrayAus = false; // the driver or the server cannot take parameter arrays or savepoints
    // The prepared multi-row UPDATEs, by their number of places: ZeilenJeAnweisung and the powers of two below.
    QHash<SQLULEN, SQLHSTMT> m_mehrzeilig;
    QString m_mehrzeiligSql;           // the single save's text of the queue they were made for
    bool m_mehrzeiligAus = false;      // the server cannot take it
    bool m_mehrzeiligGelungen = false; // a multi-row statement has been saved before
    int m_gespeichert = 0;             // records of the last failed send saved all the same
};

} // namespace dao::odbc
