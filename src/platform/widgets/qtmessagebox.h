#pragma once
#include "platform/msgbox/msgbox.h"

// The windowed program's message boxes: a modal QMessageBox.
class QtMessageBox : public MessageBoxService {
public:
    int show(const QString& text, int style, const QString& title) override;
    int showDetails(const QString& text, int style, const QString& title, const QString& details) override;
};
