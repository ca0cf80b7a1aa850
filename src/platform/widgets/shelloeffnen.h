#pragma once
// The desktop's opener: QDesktopServices, which asks the desktop (xdg-open and
// the association files) which program opens an address or document.
#include "platform/os/shelloeffner.h"

class DesktopShellOeffner : public ShellOeffner {
public:
    bool oeffnen(const QUrl& adresse) override;
};
