#include "ergebnisexport.h"

#include "konvertierung.h"

namespace {
constexpr qsizetype PufferGroesse = 1 << 16;
}

bool ErgebnisCsv::oeffnen(const QString& pfad) {
    m_fehler.clear();
    m_puffer.clear();
    m_datei.setFileName(pfad);
    if (!m_datei.open(QIODevice::WriteOnly)) {
        m_fehler = m_datei.errorString();
        m_offen = false;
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
    if (!m_offen)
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
        m_fehler = m_datei.errorString();
    return ok;
}

bool ErgebnisCsv::abschliessen() {
    if (!m_offen)
        return false;
    m_offen = false;
    leeren();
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
