// What a long run pays per record to read its two source fields and to save
// its three results on an SQLite table: the fields as UTF-8 through
// TextBytes next to Value + AlsText + toUtf8, the results saved with
// BytesSpeichern next to TexteSpeichern. Prints nanoseconds of processor
// time per record: on a shared machine the wall time says more about the
// neighbours than about the code.
// Aufruf: bench_textbytes [ANZAHL] [RUNDEN]
#include "platform/dao/dao.h"
#include "platform/dao/sqlite_backend.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

// Processor time of this process so far, in nanoseconds.
double cpuNs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// Reads BLZ and Konto of every record; returns ns per record. `summe`
// keeps the compiler from dropping the reads.
double lesen(const QString& pfad, bool bytes, long* summe) {
    auto db = dao::DBEngine::OpenDatabase(pfad);
    auto rs = db->OpenRecordset(QStringLiteral("Kunden"), dao::dbOpenDynaset);
    const int blz = rs->FieldIndex(QStringLiteral("BLZ"));
    const int konto = rs->FieldIndex(QStringLiteral("Konto"));
    rs->FelderBeschraenken({blz, konto});
    const double anfang = cpuNs();
    long n = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++n) {
        for (int feld : {blz, konto}) {
            if (bytes) {
                bool istNull = false;
                *summe += long(rs->TextBytes(feld, &istNull).size());
            } else {
                const QVariant v = rs->Value(feld);
                if (!dao::IstNull(v))
                    *summe += long(dao::AlsText(v).toUtf8().size());
            }
        }
    }
    return (cpuNs() - anfang) / double(n);
}

// Reads the two fields as bytes and saves three texts per record, committed
// every 10000 records; returns ns per record.
double schreiben(const QString& pfad, bool bytes) {
    auto db = dao::DBEngine::OpenDatabase(pfad);
    auto rs = db->OpenRecordset(QStringLiteral("Kunden"), dao::dbOpenDynaset);
    const int blz = rs->FieldIndex(QStringLiteral("BLZ"));
    const int konto = rs->FieldIndex(QStringLiteral("Konto"));
    const int iban = rs->FieldIndex(QStringLiteral("IBAN"));
    const int bic = rs->FieldIndex(QStringLiteral("BIC"));
    const int name = rs->FieldIndex(QStringLiteral("Bankname"));
    rs->FelderBeschraenken({blz, konto});
    const QString bicText = QStringLiteral("COBADEFFXXX"), nameText = QStringLiteral("Commerzbank Köln");
    const QByteArray bicUtf8 = bicText.toUtf8(), nameUtf8 = nameText.toUtf8();
    char ibanPuffer[23] = "DE00";
    const double anfang = cpuNs();
    long n = 0;
    db->BeginTrans();
    for (; !rs->Eof(); rs->MoveNext(), ++n) {
        const std::string_view k = rs->TextBytes(konto, nullptr);
        std::snprintf(ibanPuffer + 4, sizeof ibanPuffer - 4, "%08ld%.*s", n % 100000000,
                      int(k.size() > 10 ? 10 : k.size()), k.data());
        const std::string_view ibanText(ibanPuffer, std::char_traits<char>::length(ibanPuffer));
        bool genommen;
        if (bytes) {
            const dao::Recordset::ByteZuweisung z[] = {{iban, ibanText},
                                                       {bic, {bicUtf8.constData(), size_t(bicUtf8.size())}},
                                                       {name, {nameUtf8.constData(), size_t(nameUtf8.size())}}};
            genommen = rs->BytesSpeichern(z);
        } else {
            const QString ibanQ = QString::fromLatin1(ibanText.data(), qsizetype(ibanText.size()));
            const dao::Recordset::TextZuweisung z[] = {{iban, &ibanQ}, {bic, &bicText}, {name, &nameText}};
            genommen = rs->TexteSpeichern(z);
        }
        if (!genommen) {
            std::fprintf(stderr, "Speichern nicht genommen\n");
            return 0;
        }
        if (n % 10000 == 9999) {
            db->CommitTrans();
            db->BeginTrans();
        }
    }
    db->CommitTrans();
    return (cpuNs() - anfang) / double(n);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const long anzahl = argc > 1 ? std::atol(argv[1]) : 1000000;
    const int runden = argc > 2 ? std::atoi(argv[2]) : 2;
    QTemporaryDir ordner;
    const QString vorlage = ordner.filePath(QStringLiteral("vorlage.db"));
    {
        auto db = dao::sqlite::anlegen(vorlage);
        dao::sqlite::schemaAusfuehren(
            *db, QStringLiteral("CREATE TABLE Kunden (Nr INTEGER PRIMARY KEY, Name TEXT, BLZ TEXT, Konto TEXT, "
                                "IBAN TEXT, BIC TEXT, Bankname TEXT);"
                                "WITH RECURSIVE z(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM z WHERE i < %1) "
                                "INSERT INTO Kunden (Name, BLZ, Konto) SELECT 'Kunde ' || i, "
                                "printf('%08d', 10000000 + i % 89999999), printf('%d', (i * 7919) % 9999999999 + 1) "
                                "FROM z;")
                     .arg(anzahl));
        db->Close();
    }
    std::printf("== TextBytes und BytesSpeichern, SQLite, %ld Datensätze (Prozessorzeit in ns je Datensatz) ==\n", anzahl);
    long summe = 0;
    for (int r = 1; r <= runden; ++r) {
        const double wert = lesen(vorlage, false, &summe);
        const double bytes = lesen(vorlage, true, &summe);
        std::printf(" Runde %d: lesen  Value+AlsText+toUtf8 %7.1f   TextBytes      %7.1f   Verhältnis %.2f\n", r, wert,
                    bytes, wert / bytes);
        const QString kopie = ordner.filePath(QStringLiteral("kopie.db"));
        QFile::remove(kopie);
        QFile::copy(vorlage, kopie);
        const double texte = schreiben(kopie, false);
        QFile::remove(kopie);
        QFile::copy(vorlage, kopie);
        const double utf8 = schreiben(kopie, true);
        std::printf(" Runde %d: lesen und speichern  TexteSpeichern %7.1f   BytesSpeichern %7.1f   Verhältnis %.2f\n",
                    r, texte, utf8, texte / utf8);
    }
    std::fprintf(stderr, "(%ld)\n", summe);
    return 0;
}
