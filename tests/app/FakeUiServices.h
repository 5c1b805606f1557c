// SPDX-License-Identifier: GPL-3.0-or-later
// A test double for the desktop services: dialogs answer from a queue of file names
// (an empty queue cancels), questions from a queue of button indexes (an empty queue
// presses Esc), messages and opened addresses are recorded, nothing is ever shown.
#pragma once

#include "UiServices.h"

#include <QDialog>
#include <QMimeData>
#include <QStringList>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

class FakeUiServices final : public IUiServices
{
public:
    FakeUiServices() { m_previous = UiServices::install(this); }
    ~FakeUiServices() override { UiServices::install(m_previous); }

    void ShowAppMessage(const QString &text, const QString &, TMessageKind) override { messages.append(text); }
    bool ExecuteFileDialog(TFileDialog &dialog, QObject *parent) override
    {
        shownDialogs.append(dialog);
        dialogOwners.append(parent);
        // The owner's window had its place on the screen (a dialog centres over it).
        const QWidget *owner = qobject_cast<QWidget *>(parent);
        ownerExposed.append(owner && owner->isVisible() && owner->window()->windowHandle()
            && owner->window()->windowHandle()->isExposed());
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
        clipboardData.reset();
        return true;
    }
    // Every flavour is kept; clipboard holds the plain text, as SetClipboardText leaves it.
    bool SetClipboardData(QMimeData *data) override
    {
        clipboardData.reset(data);
        clipboard = data->text();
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
    // The program's own dialogs: answered by dialogAnswer (which may read and click the
    // dialog's controls), else closed at once as by the window's close box.
    int ExecDialog(QDialog &dialog) override
    {
        shownDialogNames.append(dialog.objectName());
        return dialogAnswer ? dialogAnswer(dialog) : 0;
    }

    QStringList answers; // file names the next dialogs return
    QList<int> askAnswers; // button indexes the next questions return (none left: Esc)
    QStringList questions;
    QList<QStringList> questionButtons; // the buttons of each question, as asked
    QStringList openedUrls;
    std::function<int(QDialog &)> dialogAnswer;
    QStringList shownDialogNames; // objectName of each dialog shown, in order
    QList<TFileDialog> shownDialogs; // each dialog as it was when shown
    QList<QObject *> dialogOwners; // the parent each was given
    QList<bool> ownerExposed; // whether its parent's window showed on the screen then
    QStringList messages;
    QString clipboard;
    std::unique_ptr<QMimeData> clipboardData; // what SetClipboardData put there last
    int busyDepth = 0;

private:
    IUiServices *m_previous = nullptr;
};
