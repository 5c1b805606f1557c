// SPDX-License-Identifier: GPL-3.0-or-later
// The main window (form name fmCardimex): a file-name bar, the contact check list, and
// beside it the pages of the selected contact: "Contact" (the detail form with one check
// box per export field), "All Properties" (every property, read-only), "Preview" (the
// table Convert would write) and "Source" (the contact's card as the file holds it); the
// convert panel on the right.
//
// The window is a shell over its parts, each a class that owns its controls and sets
// their texts: TFileBar (the bar), TContactListPart (the list, its filter and the Edit
// menu), TDetailFormPart (the detail form and its edits), TConvertPanel (the output
// choice, its options and Convert), TSourcePage, and TStartupWork (what every start
// does, the quiet one included). The window builds them, wires their signals and keeps
// the commands that span them: opening files (mainform_view.cpp), start-up, closing and
// the menus (mainform.cpp), the language (mainform_texts.cpp).
#pragma once

#include "AppSettings.h"
#include "ColumnModel.h"
#include "ITranslatable.h"
#include "LoadedFiles.h"
#include "UiServices.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QToolBar;
class QMenu;
class QTabWidget;
class TContactListModel;
class TContactListPart;
class TContactPropertiesView;
class TExportPreview;
class TConvertPanel;
class TDetailFormPart;
class TFileBar;
class TMyFormStorage;
class TPhotoView;
class TProgressReport;
class TShownContactsModel;
class TSourcePage;
class TStartupWork;
class TTextTable;
class TvCard;
class TvContact;

class TfmCardimex : public QMainWindow, public ITranslatable
{
    Q_OBJECT
    Q_INTERFACES(ITranslatable)
public:
    // Builds the window and runs FormCreate.
    explicit TfmCardimex(QWidget *parent = nullptr);
    ~TfmCardimex() override;

    // --- Start-up and closing ---------------------------------------------------------

    // True when there are three or more arguments (the program's own name not counted),
    // none of them naming an existing file or folder: files to open start the window.
    static bool isCommandLineQuiet();
    static bool isCommandLineQuiet(const QStringList &arguments);

    void FormCreate();
    // First idle moment after start: shows the open dialog once.
    void ApplicationEvents1Idle();
    // Asks before changes typed into the detail form are dropped (false: the user keeps
    // the window open); saves "loadpath" and "savepath".
    bool FormCloseQuery();
    // Files named on the command line: all opened now (OpenFiles) instead of the automatic
    // dialog, which still shows when none of them could be opened.
    void OpenFromCommandLine(const QStringList &arguments);

    void Exit1Click();
    void OnlineGuide1Click();
    void About1Click();
    // Help > Check for Updates: the update check as a command (asks first, reports the result).
    void CheckForUpdates1Click();

    // --- Opening files (mainform_view.cpp) ---------------------------------------------

    // Open dialog (several files may be chosen), then OpenFiles.
    void btBrowseClick();
    // Opens the files in turn: with "Clear before load" checked the first replaces the
    // contacts and the others add theirs; unchecked, all add. A file that fails is
    // reported and the others still load. Returns how many were opened.
    int OpenFiles(const QStringList &fileNames);
    // File > Reopen with Encoding: the file opened last read again, replacing the list,
    // its 8-bit text (no CHARSET, not UTF-8) in codePage (0: the system's again).
    void ReopenWithCodePage(int codePage);
    // Whether the file opened last, read in the system's code page, shows names that look
    // like text of another script decoded wrongly (runs of accented Latin letters).
    bool LooksMisdecoded() const;
    // Opens a file as a confirmed open dialog would (path, source text, contacts).
    void OpenVCFFile(const QString &aFileName);
    void OpenVCFFile(const QString &aFileName, bool clearFirst);
    // Replaces the contacts by the file's ("Clear before load" checked) or adds them.
    void LoadVCFFile(const QString &aFileName);
    void LoadVCFFile(const QString &aFileName, bool clearFirst);
    // Why a path cannot be opened as a vCard file (a folder, missing, not vCard text);
    // empty when it can. A vCard file ends in .vcf, .vcr or .vcard, or begins with
    // BEGIN:VCARD.
    static QString NotAVCardFileReason(const QString &path);
    // "No contact found in ..." when the file's text holds no card (empty when it does,
    // or when it cannot be read: the reader says why); openCardLine, when given, gets the
    // line where a card begins that the file ends inside (0: every card ends).
    static QString NoCardReason(const QString &path, qint64 *openCardLine);

    // The files opened last, newest first, as kept in the settings file (section "recent"):
    // only files that loaded; one that fails to load comes off.
    QStringList RecentFiles() const;
    void AddRecentFile(const QString &fileName);
    void RemoveRecentFile(const QString &fileName);
    static constexpr int RecentFileCount = TAppSettings::RecentFileCount;

    // --- Contact list and detail form --------------------------------------------------

    // Rebuilds the list from the contacts: sorted by display name, all checked, first shown.
    void RefreshView();
    void lvContactsClick();
    void UpdateContactView();
    void ClearContactView();
    // The Edit menu's and the list's context menu's check commands: every contact's
    // mark, or those of the contacts the filter shows.
    void CheckAllClick();
    void UncheckAllClick();
    void InvertChecksClick();
    void CheckShownClick();
    void UncheckShownClick();
    // Ctrl+F: the filter field with its text selected.
    void FilterClick();
    // The contact of the list's current item; none when no item is current.
    TvContact *CurrentContact() const;
    // The status bar's "100,000 contacts · 1,204 shown · 40 checked".
    QString ContactCountsText() const;
    // Before Convert: when the filter hides some of the checked contacts, asks whether to
    // convert them all or only the shown; true when there is nothing to ask or the user
    // chose one of them.
    bool ConfirmConvertCount();
    // After Convert: how many contacts went where (an empty target: the clipboard).
    void ShowConvertResult(qsizetype written, const QString &target);

    // The field check boxes as a set of field choices.
    TFieldChoices CheckedFieldChoices() const;
    // Header (v == nullptr) or the contact's cells for the checked field boxes.
    void ContactToLine(QStringList &line, const TvContact *v) const;

    // Whether a loaded contact was changed in the detail form since it was read.
    bool IsEdited(const TvContact *contact) const;
    int EditedCount() const;
    // The changed contacts whose changes no conversion has written since.
    int UnwrittenEditCount() const;
    // Puts the shown contact back as it was read.
    void RevertContactClick();
    // Before changed contacts are dropped: says what drops them (consequence) and asks
    // whether to discard the changes; true when nothing was changed or the user chose to.
    bool ConfirmDiscardEdits(const QString &consequence, const QString &discardButton);

    // --- Convert command ---------------------------------------------------------------

    void btSaveClick();
    // Seeds the save dialog from the loaded file with the extension e (".csv").
    void PrepareSaveDialog(const QString &e);
    // The table as text lines, cells quoted and joined with c.
    void PrepareFile(QStringList &tosave, QChar c);
    void SaveCSVFile(const QString &aFileName);
    void SaveToClipBoard();
    void SaveXLSFile(const QString &aFileName);
    void SaveVCardFile(const QString &aFileName);
    // Whether fileName is (or links to) a file whose contacts are loaded.
    bool IsLoadedFile(const QString &fileName) const;

    // --- Update service ------------------------------------------------------------------

    void CheckForUpdate(bool silent, bool atstart);
    // Shows the Help menu's web commands only when they have an address to go to.
    void ShowWebCommands();

    // --- Language (mainform_texts.cpp) ----------------------------------------------------

    // Section "TfmCardimex": the texts of MainFormBuiltInTexts (mainform_texts.h).
    void Translate(quint16 iKey, const QString &value) override;
    QString GetTranslateSectionName() const override;
    void PreTranslate() override;
    void PostTranslate() override;
    // The Language menu's choice: stored in the settings file ("default" for English), Qt's
    // own texts and the locale set, and every open window translated at once.
    void SetProgramLanguage(const QString &language);
    // Qt's translations, the default locale and the layout direction of a language.
    static void ApplyQtLanguage(const QString &language);
    const TTextTable &Texts() const { return *m_texts; }

    // --- What the window holds -----------------------------------------------------------

    TvCard &vCard() { return *m_vCard; }
    TContactListModel &ContactList();
    TShownContactsModel &ShownContacts();
    TAppSettings &Storage() { return *m_storage; }
    // The program version text shown in the caption.
    static QString ProgramVersionText();

    TFileDialog OpenDialog1;
    TFileDialog SaveDialog1;

protected:
    void showEvent(QShowEvent *event) override;
    // The window's first exposure on the screen lets the start-up Open dialog come.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Files dropped on the window load as OpenFiles; a folder or a file that is not a
    // vCard changes nothing and is reported.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *buildContactsPage();
    QWidget *buildPages();
    // The preview follows the choices while its page shows.
    void updatePreview();
    QWidget *buildRightPanel();
    void buildMenu();
    void buildToolBar();
    void buildEncodingMenu();
    void showEncodingMenu();
    void buildLanguageMenu();
    void retranslate();
    // Runs a command; an error is shown as the application's error handler would.
    template <typename Command> void guarded(Command command);
    void seedDialogFromSetting(TFileDialog &dialog, const char *key);
    void rebuildRecentMenu();
    // "name.vcf — Cardimex" for the file opened last, with the changed mark.
    void showTitle();
    // The Source page's text: the row an address-list contact came from, else the card of
    // the contact shown (or the file).
    void showSourceText();

    std::unique_ptr<TTextTable> m_texts; // the window's texts in the current language
    std::unique_ptr<TvCard> m_vCard;
    std::unique_ptr<TAppSettings> m_storage;
    std::unique_ptr<TMyFormStorage> JvFormStorage1;
    TLoadedFiles m_loadedFiles;
    std::unique_ptr<TProgressReport> m_progress;
    TStartupWork *m_startup;
    TFileBar *m_fileBar;
    TContactListPart *m_contacts;
    TDetailFormPart *m_details;
    TSourcePage *m_source;
    TContactPropertiesView *m_properties;
    TExportPreview *m_preview;
    TPhotoView *m_photo;
    TConvertPanel *m_convert;
    QTabWidget *m_pages;
    QWidget *m_contactsPage;
    QMenu *m_fileMenu;
    QMenu *m_recentMenu;
    QMenu *m_languageMenu;
    QMenu *m_helpMenu;
    QMenu *m_viewMenu = nullptr;
    QMenu *m_encodingMenu = nullptr; // File > Reopen with Encoding
    int m_reopenCodePage = 0; // the code page the file shown was reopened in; 0: automatic
    QToolBar *m_toolBar = nullptr;
    QLabel *m_outputLabel = nullptr;
    std::vector<std::pair<QAction *, quint16>> m_commands; // the File and Help commands and their captions
    QAction *m_clearRecentCommand = nullptr; // Open Recent > Clear List
    QString m_titleFile; // the file the title names: the one opened last
    QAction *m_guideCommand = nullptr; // the Handbook: shown only with a guide to open
    QAction *m_updateCommand = nullptr; // Check for Updates: likewise
    bool FirstTime = false;
    bool m_placementRestored = false;
};
