// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainform_uiservices.h"

#include "AppSettings.h"
#include "ProgramIcon.h"
#include "ProgramMessages.h"
#include "RegionalSettings.h"
#include "SettingsPaths.h"
#include "StartupWork.h"
#include "mainform.h"
#include "translator.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

void TQtUiServices::ShowAppMessage(const QString &text, const QString &caption, TMessageKind kind)
{
    const QString title = caption.isEmpty() ? AppMessageCaption() : caption;
    if (kind == mkError)
        QMessageBox::critical(QApplication::activeWindow(), title, text);
    else
        QMessageBox::information(QApplication::activeWindow(), title, text);
}

bool TQtUiServices::ExecuteFileDialog(TFileDialog &dialog, QObject *parent)
{
    QFileDialog box(qobject_cast<QWidget *>(parent));
    box.setAcceptMode(dialog.kind == TFileDialog::dkOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    box.setFileMode(dialog.kind == TFileDialog::dkSave ? QFileDialog::AnyFile
            : dialog.AllowMultiple                     ? QFileDialog::ExistingFiles
                                                       : QFileDialog::ExistingFile);
    // A save dialog asks before replacing an existing file (Qt's own prompt): once the
    // user confirms, every output replaces it, workbooks included.
    box.setNameFilter(QtFileDialogFilter(dialog.Filter));
    box.setDefaultSuffix(dialog.DefaultExt);
    if (!dialog.InitialDir.isEmpty())
        box.setDirectory(dialog.InitialDir);
    if (!dialog.FileName.isEmpty())
        box.selectFile(QFileInfo(dialog.FileName).fileName());
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return false;
    dialog.FileNames.clear();
    for (const QString &name : box.selectedFiles())
        dialog.FileNames.append(QDir::toNativeSeparators(name));
    dialog.FileName = dialog.FileNames.constFirst();
    return true;
}

void TQtUiServices::BeginBusy()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TQtUiServices::EndBusy()
{
    QApplication::restoreOverrideCursor();
}

bool TQtUiServices::SetClipboardText(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return clipboard->text() == text;
}

int TQtUiServices::Ask(
    const QString &text, const QStringList &buttons, int defaultButton, int escapeButton, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption.isEmpty() ? AppMessageCaption() : caption, text,
        QMessageBox::NoButton, QApplication::activeWindow());
    QList<QAbstractButton *> added;
    for (const QString &label : buttons)
        added.append(box.addButton(label, QMessageBox::ActionRole));
    if (defaultButton >= 0 && defaultButton < added.size())
        box.setDefaultButton(qobject_cast<QPushButton *>(added.at(defaultButton)));
    if (escapeButton >= 0 && escapeButton < added.size())
        box.setEscapeButton(added.at(escapeButton));
    box.exec();
    const int chosen = added.indexOf(box.clickedButton());
    return chosen >= 0 ? chosen : escapeButton;
}

bool TQtUiServices::OpenURL(const QString &url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

int CardimexMain(const QStringList &arguments)
{
    TQtUiServices services;
    UiServices::install(&services);
    // The messages take part in translation before anything can show one; the window
    // sets the stored language later and so translates them again.
    SetTranslatorAppName(QStringLiteral("Cardimex"));
    TProgramMessages::instance();
    RegionalSettings::watchSystemChanges();
    QApplication::setWindowIcon(ProgramIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral(CARDIMEX_APP_ID));

    int result = 0;
    if (TfmCardimex::isCommandLineQuiet()) {
        // Start-up work only (first-start record, language, update check); no window is built.
        TAppSettings storage(SettingsPaths::iniFilePath());
        TStartupWork(storage, nullptr).run();
    } else {
        TfmCardimex window;
        window.show();
        window.OpenFromCommandLine(arguments);
        result = QApplication::exec();
    }
    UiServices::install(nullptr);
    return result;
}
