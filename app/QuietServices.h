// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop services of the window's benchmarks and screenshots: nothing is ever shown. A message goes to
// standard error, a file dialog and a question are cancelled, a link is not opened.
#pragma once

#include "UiServices.h"

#include <cstdio>

class QuietServices final : public IUiServices
{
public:
    void ShowAppMessage(const QString &text, const QString &, TMessageKind) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
    bool ExecuteFileDialog(TFileDialog &, QObject *) override { return false; }
    void BeginBusy() override { }
    void EndBusy() override { }
    bool SetClipboardText(const QString &) override { return true; }
    int Ask(const QString &, const QStringList &, int, int escapeButton, const QString &) override
    {
        return escapeButton;
    }
    bool OpenURL(const QString &) override { return false; }
};
