// SPDX-License-Identifier: GPL-3.0-or-later
// The main window (form name fmCardimex): a file-name bar, the "Contacts" page with the
// contact check list, the detail form with one check box per export field and the
// output panel, and the "Source" page with the file's text.
//
// Where the code lives: start-up, closing and menus in mainform.cpp; the list and the
// detail form in mainform_view.cpp; the Convert command in mainform_convert.cpp; steps
// that belong to the update and report services in mainform_services.cpp.
#pragma once

#include "ColumnModel.h"
#include "ConversionRequest.h"
#include "ITranslatable.h"
#include "UiServices.h"

#include <QMainWindow>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QAction;
class TPhotoView;
class TAppSettings;
class TContactListModel;
class TShownContactsModel;
class TMyFormStorage;
class TRadioGroup;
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

    // --- Contact list and detail form --------------------------------------------------

    // Open dialog (several files may be chosen), then OpenFiles.
    void btBrowseClick();
    // Opens the files in turn: with "Clear before load" checked the first replaces the
    // contacts and the others add theirs; unchecked, all add. A file that fails is
    // reported and the others still load. Returns how many were opened.
    int OpenFiles(const QStringList &fileNames);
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

    // --- Recent files --------------------------------------------------------------------

    // The files opened last, newest first, as kept in the settings file (section "recent").
    QStringList RecentFiles() const;
    void AddRecentFile(const QString &fileName);
    static constexpr int RecentFileCount = 8;
    // Rebuilds the list from the contacts: sorted by display name, all checked, first shown.
    void RefreshView();
    void lvContactsClick();
    void UpdateContactView();
    void ClearContactView();

    // --- Choosing contacts (mainform_listcommands.cpp) ----------------------------------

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
    // The status bar's "100,000 contacts · 1,204 shown · 40 checked", digits grouped as
    // the user's regional settings group them.
    QString ContactCountsText() const;
    TShownContactsModel &ShownContacts() { return *m_shownContacts; }
    // Before Convert: when the filter hides some of the checked contacts, asks whether to
    // convert them all (they are, shown or not); true when there is nothing to ask or the
    // user agrees.
    bool ConfirmConvertCount();
    // After Convert: how many contacts went where (an empty target: the clipboard).
    void ShowConvertResult(qsizetype written, const QString &target);

    // --- Export columns ------------------------------------------------------------------

    // The field check boxes as a set of field choices.
    TFieldChoices CheckedFieldChoices() const;
    // Header (v == nullptr) or the contact's cells for the checked field boxes.
    void ContactToLine(QStringList &line, const TvContact *v) const;

    // --- Convert command (mainform_convert.cpp) ------------------------------------------

    void btSaveClick();
    // Seeds the save dialog from edFilename with the extension e (".csv").
    void PrepareSaveDialog(const QString &e);
    // The table as text lines, cells quoted and joined with c.
    void PrepareFile(QStringList &tosave, QChar c);
    void SaveCSVFile(const QString &aFileName);
    void SaveToClipBoard();
    void SaveXLSFile(const QString &aFileName);
    void SaveVCardFile(const QString &aFileName);
    // Whether fileName is (or links to) a file whose contacts are loaded.
    bool IsLoadedFile(const QString &fileName) const;
    // The layout, CSV encoding, formula guard and vCard version under the output choice
    // (built by buildRightPanel, read from the settings file by FormCreate).
    QWidget *buildConvertOptions();
    void restoreConvertOptions();

    // --- Changes typed into the detail form (mainform_edits.cpp) -----------------------

    // Whether a loaded contact was changed in the detail form since it was read.
    bool IsEdited(const TvContact *contact) const;
    int EditedCount() const;
    // The changed contacts whose changes no conversion has written since (what closing
    // would lose).
    int UnwrittenEditCount() const;
    // Puts the shown contact back as it was read.
    void RevertContactClick();
    // Before changed contacts are dropped: says what drops them (consequence) and asks
    // whether to discard the changes; true when nothing was changed or the user chose to.
    bool ConfirmDiscardEdits(const QString &consequence, const QString &discardButton);
    // The detail form's boxes in the order of TDetailField (ContactDetail.h).
    QList<QLineEdit *> DetailBoxes() const;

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

    // --- Parts -----------------------------------------------------------------------------

    TvCard &vCard() { return *m_vCard; }
    TContactListModel &ContactList() { return *m_contactList; }
    TAppSettings &Storage() { return *m_storage; }
    QCheckBox *FieldCheckBox(TFieldChoice choice) const { return m_fieldChecks.at(choice); }
    // The program version text shown in the caption.
    static QString ProgramVersionText();

    TFileDialog OpenDialog1;
    TFileDialog SaveDialog1;

    // Controls, named as objectName too (tests find them with findChild).
    QWidget *paTop = nullptr;
    QLineEdit *edFilename = nullptr;
    QCheckBox *CheckBox1 = nullptr; // "Clear before load"
    QPushButton *btBrowse = nullptr;
    QTabWidget *pcMain = nullptr;
    QWidget *tsContacts = nullptr;
    QListView *lvContacts = nullptr;
    QLineEdit *edFilter = nullptr; // above the list: shows only the contacts holding its words
    QLabel *laCounts = nullptr; // status bar: the contacts loaded, shown and checked
    QLineEdit *edFullName = nullptr, *edFirstName = nullptr, *edLastName = nullptr, *edNickname = nullptr;
    QLineEdit *edEmailHome = nullptr, *edEmailWork = nullptr;
    QLineEdit *edPhoneHome = nullptr, *edPhoneCell = nullptr, *edPhoneWork = nullptr;
    QLineEdit *edCompany = nullptr, *edJobTitle = nullptr, *edProfession = nullptr, *edWebsite = nullptr;
    QLineEdit *edBirthdate = nullptr;
    QLineEdit *edStreetHome = nullptr, *edCityHome = nullptr, *edZipHome = nullptr, *edCountryHome = nullptr;
    QLineEdit *edStreetWork = nullptr, *edCityWork = nullptr, *edZipWork = nullptr, *edCountryWork = nullptr;
    QCheckBox *ckPhoto = nullptr; // hidden; selects nothing
    QWidget *paRight = nullptr;
    TPhotoView *imPhoto = nullptr; // the shown contact's photo, above the output choice
    QPushButton *btRevert = nullptr; // under the detail form: puts the shown contact back
    QAction *acRevert = nullptr; // the same in the Edit menu
    TRadioGroup *rgOutput = nullptr;
    QComboBox *cbLayout = nullptr, *cbEncoding = nullptr, *cbVCardVersion = nullptr;
    QCheckBox *ckFormulaGuard = nullptr;
    QPushButton *btSave = nullptr;
    QWidget *tsSource = nullptr;
    QPlainTextEdit *meSource = nullptr;
    QMenu *mnRecent = nullptr; // "Open Recent" in the File menu
    QMenu *mnEdit = nullptr; // "Edit": the check commands of the contact list
    QMenu *mnLanguage = nullptr; // "Language": English and each language with a file

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Files dropped on the window load as OpenFiles; a folder or a file that is not a
    // vCard changes nothing and is reported.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildWindow();
    void buildMenu();
    void buildEditMenu();
    // The filter field above lvContacts, and the counts in the status bar.
    QWidget *buildContactListPane();
    void applyContactFilter();
    void showContactCounts();
    QWidget *buildTopPanel();
    QWidget *buildContactsPage();
    QWidget *buildDetailForm();
    QWidget *buildRightPanel();
    QWidget *buildSourcePage();
    QLineEdit *addEdit(const char *name);
    // The Revert button; connects the detail boxes so that typing changes the contact.
    QWidget *buildEditControls();
    void buildRevertCommand();
    void detailEdited(QLineEdit *edit, int field);
    // Boxes writable and Revert enabled as the shown contact allows.
    void showEditState();
    // The contacts are about to be freed: their kept originals go too.
    void forgetEdits();

    // Runs a command; an error is shown as the application's error handler would.
    template <typename Command> void guarded(Command command);
    // Lets pending window messages run when ~50 ms passed since the last time.
    void keepPainted(int done, int total, const QString &what);
    // The progress bar at its end, then hidden, and the status line cleared.
    void finishProgress();
    // The conversion the window's choices ask for, into fileName (empty: the clipboard's
    // text): the failure said, the result shown; nothing when it failed.
    std::optional<TConversionResult> runConversion(TOutputFormat format, const QString &fileName);
    // The contacts were written as they are now: closing does not lose their changes.
    void MarkEditsWritten(const QList<const TvContact *> &contacts);
    // Puts the opened file's text into meSource (decoded as the reader decodes it).
    void showSourceText();
    void seedDialogFromSetting(TFileDialog &dialog, const char *key);
    void rebuildRecentMenu();
    void buildLanguageMenu();

    std::unique_ptr<TTextTable> m_texts; // the window's texts in the current language
    std::array<QLabel *, 8> m_addressLabels {}; // Street, City, Postal Code, Country of home, then work
    std::unique_ptr<TvCard> m_vCard;
    std::unique_ptr<TAppSettings> m_storage;
    std::unique_ptr<TMyFormStorage> JvFormStorage1;
    TContactListModel *m_contactList = nullptr;
    TShownContactsModel *m_shownContacts = nullptr; // what lvContacts shows of m_contactList
    std::array<QCheckBox *, FieldChoiceCount> m_fieldChecks {};
    QProgressBar *m_progress = nullptr;
    QByteArray m_sourceBytes; // the opened file, shown in meSource when "Source" is opened
    QString m_sourceFileName; // the opened file, read for "Source" when its bytes were not kept
    bool m_sourceShown = true;
    bool FirstTime = false;
    bool m_placementRestored = false;
    qint64 m_lastPaint = 0;
    TvContact *m_shownContact = nullptr; // the contact in the detail form
    // The changed contacts as they were read, for Revert; none once their contacts are freed.
    std::map<const TvContact *, std::unique_ptr<TvContact>> m_originals;
    std::map<const TvContact *, QString> m_writtenEdits; // a changed contact as a conversion wrote it
    QStringList m_loadedFiles; // the files whose contacts are loaded, absolute paths
};
