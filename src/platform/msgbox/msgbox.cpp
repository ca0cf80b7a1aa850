#include "msgbox.h"

namespace {
class StilleMessageBox : public MessageBoxService {
public:
    int show(const QString&, int style, const QString&) override {
        return (style & 0x0F) == vb::YesNo ? vb::No : vb::OK;
    }
};
StilleMessageBox g_still;
MessageBoxService* g_service = &g_still;
} // namespace

int MsgBox(const QString& text, int style, const QString& title) {
    return g_service->show(text, style, title);
}

void MessageBoxServiceSetzen(MessageBoxService* service) {
    g_service = service ? service : &g_still;
}

MessageBoxService* AktuellerMessageBoxService() {
    return g_service;
}

int ScriptedMessageBox::show(const QString& text, int style, const QString& title) {
    meldungen.append({text, style, title});
    if (!m_antworten.isEmpty())
        return m_antworten.takeFirst();
    return (style & 0x0F) == vb::YesNo ? vb::No : vb::OK;
}
