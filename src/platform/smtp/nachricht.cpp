#include "nachricht.h"

#include <QRegularExpression>
#include <QUrl>

namespace smtp {

namespace {

bool istAsciiDruckbar(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

// Encoded words of at most 75 characters, each of whole UTF-8 characters
// (a decoder joins adjacent words without the blank between them).
QList<QByteArray> kodierteWoerter(const QString& text) {
    // 48 base64 characters + 12 of framing = 60, so even "Organization: " and
    // the first word stay within the 76 columns a line with encoded words may have.
    constexpr int maxBytes = 36;
    QList<QByteArray> woerter;
    QByteArray stueck;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString zeichen(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            zeichen += text.at(++i);
        const QByteArray bytes = zeichen.toUtf8();
        if (stueck.size() + bytes.size() > maxBytes) {
            woerter << stueck;
            stueck.clear();
        }
        stueck += bytes;
    }
    if (!stueck.isEmpty() || woerter.isEmpty())
        woerter << stueck;
    for (QByteArray& w : woerter)
        w = "=?UTF-8?B?" + w.toBase64() + "?=";
    return woerter;
}

// Joins header parts, folding with CRLF + blank before a part that would pass column 76.
QByteArray falten(const QByteArray& anfang, const QList<QByteArray>& teile) {
    QByteArray zeile = anfang;
    QByteArray kopf;
    for (qsizetype i = 0; i < teile.size(); ++i) {
        if (i > 0 && zeile.size() + 1 + teile[i].size() > 76) {
            kopf += zeile + "\r\n";
            zeile.clear();
        }
        zeile += ' ' + teile[i];
    }
    return kopf + zeile + "\r\n";
}

// A display name as a phrase: quoted ASCII, or encoded words.
QList<QByteArray> phrase(const QString& name) {
    const QString text = KopfTextBereinigt(name).trimmed();
    if (text.isEmpty())
        return {};
    if (istAsciiDruckbar(text) && !text.contains(QLatin1String("=?"))) {
        QByteArray q = text.toLatin1();
        q.replace('\\', "\\\\");
        q.replace('"', "\\\"");
        return {'"' + q + '"'};
    }
    return kodierteWoerter(text);
}

} // namespace

QString KopfTextBereinigt(const QString& text) {
    QString t = text;
    for (QChar& c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    return t;
}

QString AdresseBereinigt(const QString& adresse) {
    const QString a = adresse.trimmed();
    const qsizetype at = a.lastIndexOf(QLatin1Char('@'));
    if (at <= 0 || at == a.size() - 1)
        return QString();
    const QString lokal = a.left(at);
    const QString domainAce = QString::fromLatin1(QUrl::toAce(a.mid(at + 1)));
    // A dot-atom local part and a host name: nothing that could close the
    // angle brackets, start a comment or a second address, or end the line.
    static const QRegularExpression lokalMuster(QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*$"));
    static const QRegularExpression domainMuster(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    if (!lokalMuster.match(lokal).hasMatch() || domainAce.isEmpty() || !domainMuster.match(domainAce).hasMatch())
        return QString();
    return lokal + QLatin1Char('@') + domainAce;
}

QByteArray TextKopf(const QByteArray& name, const QString& wert) {
    const QString text = KopfTextBereinigt(wert);
    const QByteArray anfang = name + ':';
    if (text.isEmpty())
        return anfang + "\r\n";
    if (istAsciiDruckbar(text) && !text.contains(QLatin1String("=?"))) {
        // Plain words, folded at blanks; a single word longer than a line stays whole (998 is the hard limit).
        QList<QByteArray> teile;
        for (const QString& wort : text.split(QLatin1Char(' ')))
            teile << wort.toLatin1();
        // Runs of blanks survive folding because each blank separates two (maybe empty) parts.
        QByteArray zeile = anfang + ' ' + teile.first();
        QByteArray kopf;
        for (qsizetype i = 1; i < teile.size(); ++i) {
            if (zeile.size() + 1 + teile[i].size() > 76 && zeile.trimmed().size() > anfang.size()) {
                kopf += zeile + "\r\n";
                zeile = ' ' + teile[i];
            } else {
                zeile += ' ' + teile[i];
            }
        }
        return kopf + zeile + "\r\n";
    }
    return falten(anfang, kodierteWoerter(text));
}

QByteArray AdressKopf(const QByteArray& name, const QString& anzeige, const QString& adresse) {
    QList<QByteArray> teile = phrase(anzeige);
    teile << '<' + adresse.toLatin1() + '>';
    return falten(name + ':', teile);
}

QByteArray QuotedPrintable(const QString& text) {
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QList<QString> zeilen = t.split(QLatin1Char('\n'));
    static const char hex[] = "0123456789ABCDEF";
    QByteArray aus;
    for (qsizetype z = 0; z < zeilen.size(); ++z) {
        const QByteArray bytes = zeilen[z].toUtf8();
        QByteArray zeile;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            const bool letztes = i == bytes.size() - 1;
            QByteArray zeichen;
            // A dot at the start of a line is encoded too: no server can take it for the end of the data.
            if ((b >= 33 && b <= 126 && b != '=' && !(b == '.' && zeile.isEmpty())) ||
                ((b == ' ' || b == '\t') && !letztes))
                zeichen = QByteArray(1, static_cast<char>(b));
            else
                zeichen = QByteArray("=") + hex[b >> 4] + hex[b & 15];
            if (zeile.size() + zeichen.size() > 75) {
                aus += zeile + "=\r\n";
                zeile.clear();
                if (zeichen == ".")
                    zeichen = "=2E";
            }
            zeile += zeichen;
        }
        aus += zeile;
        if (z < zeilen.size() - 1)
            aus += "\r\n";
    }
    return aus; // the DATA block ends the last line
}

QByteArray NachrichtZusammensetzen(const Kopf& kopf, const QString& text) {
    QByteArray n;
    n += "Date: " + kopf.datum.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    n += AdressKopf("From", kopf.anzeigeName, kopf.envelopeAbsender);
    n += AdressKopf("To", QString(), kopf.empfaenger);
    if (!kopf.antwortAdresse.isEmpty())
        n += AdressKopf("Reply-To", kopf.antwortName, kopf.antwortAdresse);
    n += TextKopf("Subject", kopf.betreff);
    if (!KopfTextBereinigt(kopf.firma).trimmed().isEmpty())
        n += TextKopf("Organization", kopf.firma);
    n += "Message-ID: <" + kopf.nachrichtenId.toLatin1() + ">\r\n";
    n += "MIME-Version: 1.0\r\n";
    n += "Content-Type: text/plain; charset=UTF-8\r\n";
    n += "Content-Transfer-Encoding: quoted-printable\r\n";
    n += "\r\n";
    n += QuotedPrintable(text);
    return n;
}

QByteArray DatenBlock(const QByteArray& nachricht) {
    QByteArray d = nachricht;
    if (d.startsWith('.'))
        d.prepend('.');
    d.replace("\r\n.", "\r\n..");
    if (!d.endsWith("\r\n"))
        d += "\r\n";
    return d + ".\r\n";
}

} // namespace smtp
