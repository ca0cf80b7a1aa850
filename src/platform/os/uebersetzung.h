#pragma once
// Qt's own texts (standard buttons, file dialogs, and the network library's
// reasons, such as those of a refused certificate) in German, whatever
// language the environment asks for: the program speaks German throughout.
void QtUebersetzungLaden();
