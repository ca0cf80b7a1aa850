#pragma once
// UTF-8 checked a piece at a time, for text read in blocks (a sequence may
// end in the next block).
#include <QtGlobal>

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
class Utf8Pruefer {
public:
    void weiter(const char* daten, qsizetype laenge) {
        for (qsizetype i = 0; i < laenge && m_gueltig; ++i) {
            const unsigned char c = static_cast<unsigned char>(daten[i]);
            if (m_offen > 0) {
                if (c < m_von || c > m_bis) {
                    m_gueltig = false;
                    return;
                }
                m_von = 0x80;
                m_bis = 0xBF;
                --m_offen;
                continue;
            }
            if (c < 0x80)
                continue;
            m_mehrbyte = true;
            if (c >= 0xC2 && c <= 0xDF) {
                m_offen = 1;
            } else if (c >= 0xE0 && c <= 0xEF) {
                m_offen = 2;
                if (c == 0xE0)
                    m_von = 0xA0;
                else if (c == 0xED)
                    m_bis = 0x9F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                m_offen = 3;
                if (c == 0xF0)
                    m_von = 0x90;
                else if (c == 0xF4)
                    m_bis = 0x8F;
            } else {
                m_gueltig = false;
            }
        }
    }
    bool gueltig() const { return m_gueltig && m_offen == 0; }
    bool mehrbyte() const { return m_mehrbyte; }

private:
    int m_offen = 0; // continuation bytes still expected
    unsigned char m_von = 0x80, m_bis = 0xBF;
    bool m_gueltig = true;
    bool m_mehrbyte = false;
};
