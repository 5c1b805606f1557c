// SPDX-License-Identifier: GPL-3.0-or-later
// What the program asks of the desktop (message boxes, open and save dialogs, the busy
// cursor, the clipboard) behind one replaceable interface: the window installs the Qt
// implementation at start, tests install a double so that no test waits on a modal
// window. No widget header here, so that code and tests that only record what was asked
// need not pull in the widgets.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QDialog;
class QMimeData;

// A file dialog's state, kept by its owner between two showings (the design's
// OpenDialog1 and SaveDialog1): filter, default extension, starting folder and the
// file name, which a confirmed dialog replaces with the chosen path.
struct TFileDialog
{
    enum Kind { dkOpen, dkSave };

    Kind kind = dkOpen;
    QString Filter; // "(VCF Files)|*.VCF;*.VCR|All Files (*.*)|*.*": caption|patterns pairs
    QString DefaultExt; // without the dot; added to a typed name that has no extension
    QString InitialDir;
    QString FileName;
    // An open dialog that takes several files: a confirmed dialog lists them all here
    // (FileName is the first).
    bool AllowMultiple = false;
    QStringList FileNames;
};

enum TMessageKind { mkInformation, mkError };

class IUiServices
{
public:
    virtual ~IUiServices() = default;

    // A message box with an OK button; caption "Cardimex" when none is given.
    virtual void ShowAppMessage(
        const QString &text, const QString &caption = QString(), TMessageKind kind = mkInformation)
        = 0;
    // Shows the dialog modally over parent; true (and dialog.FileName and FileNames set)
    // when confirmed.
    virtual bool ExecuteFileDialog(TFileDialog &dialog, QObject *parent) = 0;
    // The hourglass cursor over the application; calls nest.
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    // Replaces the clipboard's content with text; false when that failed.
    virtual bool SetClipboardText(const QString &text) = 0;
    // Replaces the clipboard's content with data, which it takes (deleting it when the
    // clipboard cannot); false when that failed. The default puts it on the application's
    // clipboard and checks that the plain text arrived.
    virtual bool SetClipboardData(QMimeData *data);
    // A question box with the given buttons (left to right); returns the index of the
    // button chosen, or escapeButton when the box is closed with Esc or its close box.
    virtual int Ask(const QString &text, const QStringList &buttons, int defaultButton, int escapeButton,
        const QString &caption = QString())
        = 0;
    // Opens a web address with the desktop's handler (the default browser); false when
    // nothing could be started.
    virtual bool OpenURL(const QString &url) = 0;
    // Shows one of the program's own dialogs modally and returns its result code
    // (QDialog::exec); a test double answers it without showing it.
    virtual int ExecDialog(QDialog &dialog);
};

namespace UiServices {

// The services in force: the installed ones, else a fallback that shows nothing, writes
// messages to standard error and cancels every dialog (never blocks).
IUiServices &current();
// Installs services (not owned; nullptr restores the fallback). Returns the previous ones.
IUiServices *install(IUiServices *services);

} // namespace UiServices

// The application-wide caption of message boxes.
QString AppMessageCaption();
// Shorthand for UiServices::current().ShowAppMessage.
void ShowAppMessage(const QString &text, const QString &caption = QString(), TMessageKind kind = mkInformation);

// The hourglass cursor for the lifetime of this object (also when an exception leaves).
class TBusyCursor
{
public:
    TBusyCursor() { UiServices::current().BeginBusy(); }
    ~TBusyCursor() { UiServices::current().EndBusy(); }
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};

// Converts a dialog filter of caption|patterns pairs ("(VCF Files)|*.VCF;*.VCR") to the
// Qt form ("(VCF Files) (*.VCF *.VCR)"), one filter per line joined by ";;".
QString QtFileDialogFilter(const QString &filter);
