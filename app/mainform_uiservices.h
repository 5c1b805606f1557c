// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop services on Qt widgets: message boxes, file dialogs, the override cursor
// and the system clipboard. The program installs one at start (CardimexMain).
#pragma once

#include "UiServices.h"

class TQtUiServices final : public IUiServices
{
public:
    void ShowAppMessage(const QString &text, const QString &caption, TMessageKind kind) override;
    bool ExecuteFileDialog(TFileDialog &dialog, QObject *parent) override;
    void BeginBusy() override;
    void EndBusy() override;
    bool SetClipboardText(const QString &text) override;
    int Ask(const QString &text, const QStringList &buttons, int defaultButton, int escapeButton,
        const QString &caption) override;
    bool OpenURL(const QString &url) override;
};

// The program: start mode by the arguments (the program's name not included), then the
// hand-off, the quiet start or the window's message loop. Returns the exit code.
int CardimexMain(const QStringList &arguments);
