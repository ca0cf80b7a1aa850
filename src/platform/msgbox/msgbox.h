#pragma once
// One service for every message box: text, icon, buttons and title in, the
// answer out. The application context carries the one in use: a QMessageBox in
// the windowed program, a scripted double in tests, the terminal in the
// command-line tool.
#include <QList>
#include <QString>
#include <QtGlobal>

namespace vb {
// Buttons
inline constexpr int OKOnly = 0;
inline constexpr int YesNo = 4;
// Icons
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
// Default button: the second one (No of Yes/No) instead of the first
inline constexpr int DefaultButton2 = 256;
// Answers
inline constexpr int OK = 1;
inline constexpr int Yes = 6;
inline constexpr int No = 7;
} // namespace vb

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // style = buttons + icon, as the vb:: constants; returns vb::OK, vb::Yes or vb::No.
    virtual int show(const QString& text, int style, const QString& title) = 0;
    // The same message with details the user may unfold, such as the number
    // and description of the error behind it. Services without a place for
    // details show the message alone.
    virtual int showDetails(const QString& text, int style, const QString& title, const QString& details) {
        Q_UNUSED(details);
        return show(text, style, title);
    }
};

// Answers every message without showing it: OK, or No for a question.
class StilleMeldungen : public MessageBoxService {
public:
    int show(const QString&, int style, const QString&) override {
        return (style & 0x0F) == vb::YesNo ? vb::No : vb::OK;
    }
};

// Test double: records every message and returns the next queued answer
// (OK for a plain message, No for a question when nothing is queued).
class ScriptedMessageBox : public MessageBoxService {
public:
    struct Meldung {
        QString text;
        int style = 0;
        QString title;
        QString details = {};
        int icon() const { return style & 0x70; }
        int buttons() const { return style & 0x0F; }
    };
    int show(const QString& text, int style, const QString& title) override;
    int showDetails(const QString& text, int style, const QString& title, const QString& details) override;
    void setNextAnswer(int answer) { m_antworten.append(answer); }
    QList<Meldung> meldungen;

private:
    QList<int> m_antworten;
};
