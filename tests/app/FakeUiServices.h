// A test double for the desktop services: dialogs answer from a queue of file names
// (an empty queue cancels), messages are recorded, nothing is ever shown.
#pragma once

#include "UiServices.h"

#include <QStringList>

class FakeUiServices final : public IUiServices
{
public:
    FakeUiServices() { m_previous = UiServices::install(this); }
    ~FakeUiServices() override { UiServices::install(m_previous); }

    void ShowAppMessage(const QString &text, const QString &, TMessageKind) override { messages.append(text); }
    bool ExecuteFileDialog(TFileDialog &dialog, QObject *) override
    {
        shownDialogs.append(dialog);
        if (answers.isEmpty())
            return false;
        // One answer per dialog; several files chosen at once are separated by line breaks.
        dialog.FileNames = answers.takeFirst().split(u'\n');
        dialog.FileName = dialog.FileNames.constFirst();
        return true;
    }
    void BeginBusy() override { ++busyDepth; }
    void EndBusy() override { --busyDepth; }
    bool SetClipboardText(const QString &text) override
    {
        clipboard = text;
        return true;
    }

    QStringList answers; // file names the next dialogs return
    QList<TFileDialog> shownDialogs; // each dialog as it was when shown
    QStringList messages;
    QString clipboard;
    int busyDepth = 0;

private:
    IUiServices *m_previous = nullptr;
};
