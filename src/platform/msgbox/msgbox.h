#pragma once
// One service for every message box: text, icon, buttons and title in, the
// answer out. The program calls MsgBox(); which implementation answers is set
// once at start (a QMessageBox in the windowed program, a scripted double in
// tests, the terminal in the command-line tool).
#include <QList>
#include <QString>
#include <memory>

namespace vb {
// Buttons
inline constexpr int OKOnly = 0;
inline constexpr int YesNo = 4;
// Icons
inline constexpr int Critical = 16;
inline constexpr int Question = 32;
inline constexpr int Exclamation = 48;
inline constexpr int Information = 64;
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
};

// Shows a message through the current service.
int MsgBox(const QString& text, int style, const QString& title);

// Installs the service used by MsgBox (ownership passes to the caller of
// MsgBox; nullptr restores the built-in one, which answers OK/No silently).
void MessageBoxServiceSetzen(MessageBoxService* service);
MessageBoxService* AktuellerMessageBoxService();

// Test double: records every message and returns the next queued answer
// (OK for a plain message, No for a question when nothing is queued).
class ScriptedMessageBox : public MessageBoxService {
public:
    struct Meldung {
        QString text;
        int style = 0;
        QString title;
        int icon() const { return style & 0x70; }
        int buttons() const { return style & 0x0F; }
    };
    int show(const QString& text, int style, const QString& title) override;
    void setNextAnswer(int answer) { m_antworten.append(answer); }
    QList<Meldung> meldungen;

private:
    QList<int> m_antworten;
};

// Installs a service for the lifetime of this object and restores the previous one.
class MessageBoxServiceScope {
public:
    explicit MessageBoxServiceScope(MessageBoxService* s) : m_vorher(AktuellerMessageBoxService()) {
        MessageBoxServiceSetzen(s);
    }
    ~MessageBoxServiceScope() { MessageBoxServiceSetzen(m_vorher); }
    MessageBoxServiceScope(const MessageBoxServiceScope&) = delete;
    MessageBoxServiceScope& operator=(const MessageBoxServiceScope&) = delete;

private:
    MessageBoxService* m_vorher;
};
