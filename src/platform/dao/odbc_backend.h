#pragma once
#include "dao.h"

// ODBC sources through the unixODBC driver manager.
namespace dao::odbc {
std::unique_ptr<Database> oeffnen(const QString& connect, bool readOnly);
}
