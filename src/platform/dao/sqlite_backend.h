#pragma once
#include "dao.h"

// Plain SQLite files (the user's databases) through the system SQLite.
namespace dao::sqlite {
std::unique_ptr<Database> oeffnen(const QString& pfad, bool readOnly);
}
// Password-protected files (the program database) through the renamed SQLCipher.
namespace dao::sqlcipher {
std::unique_ptr<Database> oeffnen(const QString& pfad, bool readOnly, const QString& passwort);
// Creates a new, empty protected file (used to build the program database).
std::unique_ptr<Database> anlegen(const QString& pfad, const QString& passwort);
// Runs schema statements on a freshly created program database (fixed SQL of the program only).
void schemaAusfuehren(Database& db, const QString& sql);
}
namespace dao::sqlite {
std::unique_ptr<Database> anlegen(const QString& pfad);
void schemaAusfuehren(Database& db, const QString& sql);
}
