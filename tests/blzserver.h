#pragma once
// Starts tests/blzserver.py on a free port of 127.0.0.1 for the length of a
// test binary, serving the files of one folder (see the script for its paths).
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QStringList>
#include <QUrl>

class BlzServer {
public:
    ~BlzServer() { stoppen(); }

    // False when the server did not come up within ten seconds.
    bool starten(const QString& ordner) {
        // Debian's own python3: another one earlier on PATH may lack the standard modules.
        const QString python =
            QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
        m_prozess.setProcessChannelMode(QProcess::SeparateChannels);
        m_prozess.start(python, {QStringLiteral(KONTOFLUX_SOURCE_DIR "/tests/blzserver.py"), ordner});
        if (!m_prozess.waitForStarted(10000))
            return false;
        while (m_port == 0 && m_prozess.waitForReadyRead(10000))
            lesen();
        return m_port != 0;
    }

    void stoppen() {
        if (m_prozess.state() != QProcess::NotRunning) {
            m_prozess.kill();
            m_prozess.waitForFinished(5000);
        }
    }

    QString adresse(const QString& weg) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(weg);
    }

    // Paths of the requests so far, in order.
    QStringList anfragen() {
        lesen();
        return m_anfragen;
    }

    // Answers that ended because the client went away: path and the bytes of the body sent.
    QList<QPair<QString, qint64>> enden() {
        m_prozess.waitForReadyRead(0);
        lesen();
        return m_enden;
    }

private:
    void lesen() {
        while (m_prozess.canReadLine()) {
            const QString zeile = QString::fromUtf8(m_prozess.readLine()).trimmed();
            if (zeile.startsWith(QLatin1String("PORT ")))
                m_port = zeile.mid(5).toInt();
            else if (zeile.startsWith(QLatin1String("GET ")))
                m_anfragen << zeile.mid(4);
            else if (zeile.startsWith(QLatin1String("ENDE ")))
                m_enden << qMakePair(zeile.section(QLatin1Char(' '), 1, 1), zeile.section(QLatin1Char(' '), 2, 2).toLongLong());
        }
    }

    QProcess m_prozess;
    int m_port = 0;
    QStringList m_anfragen;
    QList<QPair<QString, qint64>> m_enden;
};
