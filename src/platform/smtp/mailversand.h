#pragma once
// The mail sender the contact message uses: sends one message, asynchronously,
// and reports the outcome as an error value on the thread that started it.
// Nothing is thrown.
#include <QString>
#include <functional>

class MailVersand {
public:
    struct Ergebnis {
        bool ok = false;
        QString beschreibung; // the server's or the transfer's last message
    };
    using Fertig = std::function<void(const Ergebnis&)>;

    virtual ~MailVersand() = default;
    virtual bool laeuft() const = 0;
};
