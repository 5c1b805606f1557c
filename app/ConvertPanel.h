// SPDX-License-Identifier: GPL-3.0-or-later
// The convert panel of the main window: the output choice (rgOutput), the options of the
// chosen output (cbLayout, cbEncoding, ckFormulaGuard, cbVCardVersion, each choice kept
// in the settings file), and Convert (btSave, and Convert1 for the File menu), which
// writes the checked contacts through the one entry of the conversion core.
#pragma once

#include "ColumnModel.h"
#include "ConversionRequest.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TAppSettings;
class TContactListPart;
class TDetailFormPart;
class TLoadedFiles;
class TProgressReport;
class TRadioGroup;
class TSourcePage;
class TTextTable;
struct TFileDialog;
class TvContact;

// What the panel converts and where it says how it went.
struct TConvertSources
{
    TContactListPart &list; // the checked contacts
    TDetailFormPart &details; // the field choices; the edits a conversion writes
    const TSourcePage &source; // the file the output's name is proposed from
    const TLoadedFiles &loaded; // the files a target is asked about
    TProgressReport &progress;
    TFileDialog &saveDialog;
};

class TConvertPanel : public QWidget
{
    Q_OBJECT
public:
    // The options as the settings file keeps them.
    TConvertPanel(
        const TTextTable &texts, TAppSettings &storage, const TConvertSources &sources, QWidget *parent = nullptr);

    // The captions in the language of the texts.
    void retranslate();
    // The File menu's Convert, for the window to place in its menu.
    QAction *convertAction() const { return m_convertAction; }

    // The Convert command: the save dialog for the chosen output, then the file written.
    void convert();
    // Seeds the save dialog from the loaded file with the extension e (".csv").
    void prepareSaveDialog(const QString &e);
    // The table as text lines, cells quoted and joined with c.
    QStringList tableLines(QChar c) const;
    void saveCsvFile(const QString &fileName);
    void saveToClipboard();
    // The workbook of the chosen output (XLSX or XLS).
    void saveWorkbook(const QString &fileName);
    void saveVCardFile(const QString &fileName);
    // After Convert: how many contacts went where (an empty target: the clipboard).
    void showConvertResult(qsizetype written, const QString &target);
    // What Convert would write with the choices made now (the checked contacts, the
    // chosen output, layout and options), with no target: for the preview.
    TConversionRequest previewRequest() const;
    // Why the field check boxes choose nothing with the choices made now (a layout with
    // columns of its own, a vCard output); empty when they choose the columns.
    QString fieldChoicesIgnoredReason() const;
    // The output choice for the window's toolbar (cbOutput), following rgOutput.
    QComboBox *outputBox() const { return m_outputBox; }

signals:
    // A line for the status bar for timeout ms.
    void statusMessage(const QString &text, int timeout);
    // The output, the layout or an option changed: what Convert writes changed.
    void choicesChanged();

private:
    void buildOptions();
    void restoreOptions();
    void showOptionsFor(int output);
    TLayout chosenLayout() const;
    TConversionRequest request(TOutputFormat format, const QString &fileName) const;
    // The conversion the choices ask for, into fileName (empty: the clipboard's text):
    // the failure said, the result shown; nothing when it failed.
    std::optional<TConversionResult> run(TOutputFormat format, const QString &fileName);
    void showLeftOut(const TTableColumns::Overflow &overflow, const QString &fileName) const;
    void showTooLong(const TTableColumns::Overflow &tooLong, const QString &fileName) const;
    void showTicked();
    void showConvertCaption();

    const TTextTable &m_texts;
    TAppSettings &m_storage;
    TConvertSources m_sources;
    TRadioGroup *m_output;
    QComboBox *m_layout = nullptr;
    QComboBox *m_encoding = nullptr;
    QCheckBox *m_formulaGuard = nullptr;
    QComboBox *m_version = nullptr;
    QPushButton *m_convert;
    QAction *m_convertAction;
    QComboBox *m_outputBox;
    qsizetype m_lastWritten = 0; // the contacts of the last conversion run
    bool m_onlyShown = false; // the conversion running writes only the checked contacts shown
    QList<QLabel *> m_labels; // of the layout, encoding and version boxes
};
