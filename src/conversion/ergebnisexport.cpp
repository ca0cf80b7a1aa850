#include "ergebnisexport.h"

#include "konvertierung.h"

#include <QFileInfo>
#include <QStorageInfo>

namespace {
constexpr qsizetype PufferGroesse = 1 << 16;

// Why a write failed, in words for the user; the system's own text follows
// in brackets.
QString schreibGrund(const QFileDevice& datei, const QString& pfad) {
    const QString system = datei.errorString();
    const QFileInfo info(pfad);
    const QStorageInfo platz(QFileInfo(info.isSymLink() ? info.symLinkTarget() : pfad).absolutePath());
    if (platz.isValid() && platz.bytesAvailable() < PufferGroesse)
        return QStringLiteral("Der Datenträger ist voll (%1).").arg(system);
    return QStringLiteral("Die Datei konnte nicht vollständig geschrieben werden (%1).").arg(system);
}
} // namespace

bool ErgebnisCsv::oeffnen(const QString& pfad) {
    m_fehler.clear();
    m_puffer.clear();
    m_offen = false;
    // The save file would put a plain file in the place of a device or a
    // pipe (of /dev/full, say) instead of writing into it. A link is
    // followed to what it names, as the save file itself does.
    const QFileInfo ziel(pfad);
    if (ziel.exists() && !ziel.isFile()) {
        m_fehler = ziel.isDir() ? QStringLiteral("Unter diesem Namen gibt es einen Ordner.")
                                : QStringLiteral("Unter diesem Namen gibt es keine gewöhnliche Datei, sondern ein "
                                                 "Gerät oder eine Pipe; sie wird nicht ersetzt.");
        return false;
    }
    m_datei.setFileName(pfad);
    if (!m_datei.open(QIODevice::WriteOnly)) {
        m_fehler = m_datei.errorString();
        return false;
    }
    m_offen = true;
    m_puffer.reserve(PufferGroesse + 1024);
    m_puffer.append("\xEF\xBB\xBF");
    zeile(ErgebnisSpaltenNamen);
    return true;
}

void ErgebnisCsv::feld(const QString& text) {
    bool quoten = false;
    bool ascii = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u';' || u == u'"' || u == u'\r' || u == u'\n')
            quoten = true;
        if (u >= 0x80)
            ascii = false;
    }
    if (quoten) {
        QString t = text;
        t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        m_puffer.append('"');
        m_puffer.append(t.toUtf8());
        m_puffer.append('"');
    } else if (ascii) {
        // Bank codes, accounts and IBANs: copied byte by byte.
        const qsizetype alt = m_puffer.size();
        m_puffer.resize(alt + text.size());
        char* ziel = m_puffer.data() + alt;
        for (qsizetype i = 0; i < text.size(); ++i)
            ziel[i] = char(text.at(i).unicode());
    } else {
        m_puffer.append(text.toUtf8());
    }
}

void ErgebnisCsv::zeile(const QString* zellen) {
    // After a failed write the file is lost anyway: nothing more is collected.
    if (!m_offen || !m_fehler.isEmpty())
        return;
    for (int i = 0; i < ErgebnisSpaltenAnzahl; ++i) {
        if (i)
            m_puffer.append(';');
        feld(zellen[i]);
    }
    m_puffer.append("\r\n");
    if (m_puffer.size() >= PufferGroesse)
        leeren();
}

bool ErgebnisCsv::leeren() {
    if (m_puffer.isEmpty())
        return true;
    const bool ok = m_datei.write(m_puffer) == m_puffer.size();
    m_puffer.clear();
    if (!ok && m_fehler.isEmpty())
        m_fehler = schreibGrund(m_datei, m_datei.fileName());
    return ok;
}

bool ErgebnisCsv::abschliessen() {
    if (!m_offen)
        return false;
    m_offen = false;
    leeren();
    // The file's own buffer is written out here and checked: commit() would
    // put the file in place even when this last write failed (a full disk),
    // and replace a good file by an empty one.
    if (m_fehler.isEmpty() && !m_datei.flush())
        m_fehler = schreibGrund(m_datei, m_datei.fileName());
    if (!m_fehler.isEmpty()) {
        m_datei.cancelWriting();
        m_datei.commit();
        return false;
    }
    if (!m_datei.commit()) {
        m_fehler = m_datei.errorString();
        return false;
    }
    return true;
}

void ErgebnisCsv::verwerfen() {
    if (!m_offen)
        return;
    m_offen = false;
    m_puffer.clear();
    m_datei.cancelWriting();
    m_datei.commit();
}
