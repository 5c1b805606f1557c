// A test double for the desktop services: dialogs answer from a queue of file names
// (an empty queue cancels), questions from a queue of button indexes (an empty queue
// presses Esc), messages and opened addresses are recorded, nothing is ever shown.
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

    int Ask(const QString &text, const QStringList &buttons, int, int escapeButton, const QString &) override
    {
        questions.append(text);
        questionButtons.append(buttons);
        return askAnswers.isEmpty() ? escapeButton : askAnswers.takeFirst();
    }
    bool OpenURL(const QString &url) override
    {
        openedUrls.append(url);
        return true;
    }

    QStringList answers; // file names the next dialogs return
    QList<int> askAnswers; // button indexes the next questions return (none left: Esc)
    QStringList questions;
    QList<QStringList> questionButtons; // the buttons of each question, as asked
    QStringList openedUrls;
    QList<TFileDialog> shownDialogs; // each dialog as it was when shown
    QStringList messages;
    QString clipboard;
    int busyDepth = 0;

private:
    IUiServices *m_previous = nullptr;
};
