// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its parts laid out and wired, start-up (FormCreate), the first idle
// moment, closing, placement, the menus, and the commands it passes on to its parts.
#include "mainform.h"

#include "AboutForm.h"
#include "AppSettings.h"
#include "CardimexError.h"
#include "CodePage.h"
#include "ContactListPart.h"
#include "ContactPropertiesView.h"
#include "ConvertPanel.h"
#include "DetailFormPart.h"
#include "ExportPreview.h"
#include "FileBar.h"
#include "FormPlacement.h"
#include "PhotoView.h"
#include "ProgramIcon.h"
#include "ProgramMessages.h"
#include "ProgressReport.h"
#include "RegionalSettings.h"
#include "SettingsPaths.h"
#include "SourcePage.h"
#include "StartupWork.h"
#include "UserGuide.h"
#include "VersionInfo.h"
#include "mainform_contactlist.h"
#include "mainform_texts.h"
#include "translator.h"
#include "vCard.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int designedClientWidth = 924;
constexpr int designedClientHeight = 775;
constexpr int contactListWidth = 480; // the table's name, e-mail and telephone columns
constexpr int rightPanelWidth = 163;
constexpr int outputGroupTop = 512;

} // namespace

TfmCardimex::TfmCardimex(QWidget *parent)
    : QMainWindow(parent)
    , m_texts(std::make_unique<TTextTable>(MainFormBuiltInTexts()))
    , m_vCard(std::make_unique<TvCard>())
    , m_storage(std::make_unique<TAppSettings>(SettingsPaths::iniFilePath()))
    , JvFormStorage1(std::make_unique<TMyFormStorage>(*m_storage, QStringLiteral("fmMain")))
    , m_progress(std::make_unique<TProgressReport>(*statusBar()))
    , m_startup(new TStartupWork(*m_storage, this))
    , m_fileBar(new TFileBar(*m_texts))
    , m_contacts(new TContactListPart(*m_texts))
    , m_details(new TDetailFormPart(*m_texts, *m_contacts))
    , m_source(new TSourcePage)
    , m_properties(new TContactPropertiesView)
    , m_preview(new TExportPreview)
    , m_photo(new TPhotoView)
    , m_convert(new TConvertPanel(
          *m_texts, *m_storage, { *m_contacts, *m_details, *m_source, m_loadedFiles, *m_progress, SaveDialog1 }))
    , m_pages(new QTabWidget)
    , m_contactsPage(buildContactsPage())
    , m_fileMenu(new QMenu(this))
    , m_recentMenu(new QMenu(this))
    , m_languageMenu(new QMenu(this))
    , m_helpMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("fmCardimex"));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(m_fileBar);
    layout->addWidget(buildPages(), 1);
    setCentralWidget(central);
    // The counts right of the message and left of the progress bar, which shows only
    // while a step runs.
    statusBar()->insertPermanentWidget(1, m_contacts->countsLabel());
    buildMenu();
    buildToolBar();
    // Files dropped anywhere on the window open; the text boxes would otherwise take a
    // dropped file as its path typed in.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setAcceptDrops(false);
    for (QPlainTextEdit *edit : findChildren<QPlainTextEdit *>())
        edit->setAcceptDrops(false);
    resize(designedClientWidth, designedClientHeight);

    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        if (m_pages->currentWidget() == m_source)
            guarded([this] { showSourceText(); });
        if (m_pages->currentWidget() == m_preview)
            guarded([this] { updatePreview(); });
    });
    // The preview is built only while it shows: each change of what Convert would write.
    connect(m_convert, &TConvertPanel::choicesChanged, this, [this] {
        m_details->showFieldChoicesApply(m_convert->fieldChoicesIgnoredReason());
        guarded([this] { updatePreview(); });
    });
    connect(m_contacts, &TContactListPart::openAsked, this, [this] { guarded([this] { btBrowseClick(); }); });
    connect(m_details, &TDetailFormPart::fieldChoicesChanged, this, [this] { guarded([this] { updatePreview(); }); });
    connect(&m_contacts->list(), &TContactListModel::checkedCountChanged, this,
        [this] { guarded([this] { updatePreview(); }); });
    connect(m_details, &TDetailFormPart::editsChanged, this, [this] {
        showTitle();
        // What was typed shows in the other views of the contact at once.
        m_properties->showContact(m_contacts->currentContact());
        guarded([this] { updatePreview(); });
    });
    connect(m_fileBar, &TFileBar::browseClicked, this, [this] { guarded([this] { btBrowseClick(); }); });
    connect(m_fileBar, &TFileBar::pathEntered, this,
        [this](const QString &path) { guarded([this, path] { OpenFiles({ path }); }); });
    connect(m_contacts, &TContactListPart::currentContactChanged, this,
        [this] { guarded([this] { UpdateContactView(); }); });
    connect(m_contacts, &TContactListPart::filterAsked, this, [this] { FilterClick(); });
    connect(m_details, &TDetailFormPart::statusMessage, statusBar(), &QStatusBar::showMessage);
    connect(m_convert, &TConvertPanel::statusMessage, statusBar(), &QStatusBar::showMessage);
    connect(RegionalSettings::watchSystemChanges(), &RegionalSettingsWatcher::changed, this,
        [this] { guarded([this] { UpdateContactView(); }); });
    retranslate();
    FormCreate();
    m_details->showFieldChoicesApply(m_convert->fieldChoicesIgnoredReason());
}

TfmCardimex::~TfmCardimex()
{
    // The views refer to the contacts, which go with the members before the child
    // widgets do: a view hidden on the way (its table asks for the e-mail column) must
    // find no contact left.
    ClearContactView();
    m_source->clear();
    m_contacts->clear();
    // A code page chosen to reopen a file is this window's, not the next one's.
    if (m_reopenCodePage != 0)
        CodePage::setAnsiCodePage(0);
    // The translator keeps a plain pointer.
    Translator().RemoveForm(this);
}

// ---------------------------------------------------------------------------------------
// Layout

QWidget *TfmCardimex::buildContactsPage()
{
    // The detail form, scrolled where the window is too low for it.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("tsContacts"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(m_details);
    return scroll;
}

QWidget *TfmCardimex::buildPages()
{
    auto *body = new QWidget;
    auto *layout = new QHBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);

    // The list stays in sight whichever page of its contact shows.
    m_pages->setObjectName(QStringLiteral("pcMain"));
    m_pages->addTab(m_contactsPage, QString());
    m_properties->setObjectName(QStringLiteral("tsProperties"));
    m_pages->addTab(m_properties, QString());
    m_preview->setObjectName(QStringLiteral("tsPreview"));
    m_pages->addTab(m_preview, QString());
    m_pages->addTab(m_source, QString());

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("spContacts"));
    splitter->addWidget(m_contacts);
    splitter->addWidget(m_pages);
    // Both grow with the window, the pages more.
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({ contactListWidth, designedClientWidth - contactListWidth - rightPanelWidth });
    splitter->setChildrenCollapsible(false);
    // At the smallest window the list still shows names and the form its boxes.
    m_contacts->setMinimumWidth(180);
    m_pages->setMinimumWidth(300);

    layout->addWidget(splitter, 1);
    layout->addWidget(buildRightPanel());
    return body;
}

void TfmCardimex::updatePreview()
{
    if (m_pages->currentWidget() != m_preview)
        return;
    if (m_contacts->list().checkedCount() == 0)
        m_preview->clear();
    else
        m_preview->showPreview(m_convert->previewRequest());
}

QWidget *TfmCardimex::buildRightPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("paRight"));
    // As wide as designed, wider where a language's words need it: the panel takes the
    // width its contents ask for, so no caption or choice is cut off.
    panel->setMinimumWidth(rightPanelWidth);
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(8, 0, 8, 8);
    // The output choice sits 512 pixels down as designed, below the contact's photo, and
    // moves up when the window is too low for that (the photo shrinking last); the Convert
    // button keeps its distance to the bottom.
    m_photo->setObjectName(QStringLiteral("imPhoto"));
    m_photo->setPreferredHeight(outputGroupTop - layout->spacing());
    layout->addWidget(m_photo);
    layout->addWidget(m_convert, 1);
    return panel;
}

void TfmCardimex::buildToolBar()
{
    // The main job at a glance: open, choose the output, convert.
    m_toolBar = addToolBar(QString());
    m_toolBar->setObjectName(QStringLiteral("tbMain"));
    m_toolBar->setMovable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *open = findChild<QAction *>(QStringLiteral("Open1"));
    open->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    m_toolBar->addAction(open);
    m_toolBar->addSeparator();
    m_outputLabel = new QLabel;
    m_outputLabel->setObjectName(QStringLiteral("laOutput"));
    m_outputLabel->setBuddy(m_convert->outputBox());
    m_outputLabel->setContentsMargins(4, 0, 4, 0);
    m_toolBar->addWidget(m_outputLabel);
    m_toolBar->addWidget(m_convert->outputBox())->setVisible(true);
    QAction *convert = m_convert->convertAction();
    convert->setIcon(QIcon::fromTheme(QStringLiteral("document-export")));
    m_toolBar->addAction(convert);
}

namespace {

// The code pages Reopen with Encoding offers, as text editors list them, each with the
// script it is for (a text of the window's, FirstScript + index).
constexpr int reopenCodePages[]
    = { 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 874, 932, 936, 949, 950, 28595 };

} // namespace

void TfmCardimex::buildEncodingMenu()
{
    m_encodingMenu = new QMenu(this);
    m_encodingMenu->setObjectName(QStringLiteral("ReopenEncoding1"));
    m_fileMenu->addMenu(m_encodingMenu);
    auto *group = new QActionGroup(m_encodingMenu);
    auto add = [&](const QString &name, int codePage) {
        QAction *action = m_encodingMenu->addAction(QString());
        action->setObjectName(name);
        action->setData(codePage);
        action->setCheckable(true);
        group->addAction(action);
        connect(action, &QAction::triggered, this,
            [this, codePage] { guarded([this, codePage] { ReopenWithCodePage(codePage); }); });
    };
    add(QStringLiteral("ReopenAutomatic1"), 0);
    m_encodingMenu->addSeparator();
    for (int codePage : reopenCodePages) {
        // Only those the system's iconv knows: a choice that cannot decode does nothing.
        if (!CodePage::iconvName(codePage).isEmpty())
            add(QStringLiteral("ReopenCP%1").arg(codePage), codePage);
    }
    showEncodingMenu();
}

void TfmCardimex::showEncodingMenu()
{
    m_encodingMenu->setEnabled(!m_titleFile.isEmpty());
    for (QAction *action : m_encodingMenu->actions()) {
        if (!action->isSeparator())
            action->setChecked(action->data().toInt() == m_reopenCodePage);
    }
}

void TfmCardimex::ReopenWithCodePage(int codePage)
{
    if (m_titleFile.isEmpty())
        return;
    const QString file = m_titleFile;
    if (!ConfirmDiscardEdits(Msg(TProgramMessages::OpeningReplacesContacts, QFileInfo(file).fileName()),
            Msg(TProgramMessages::DiscardAndOpen))) {
        showEncodingMenu();
        return;
    }
    // The code page of the 8-bit text the reader and the Source page decode (CHARSET
    // parameters and UTF-8 files keep theirs) until a file is opened otherwise.
    if (!CodePage::setAnsiCodePage(codePage)) {
        showEncodingMenu();
        return;
    }
    m_reopenCodePage = codePage;
    try {
        OpenVCFFile(file, true);
    } catch (...) {
        showEncodingMenu();
        throw;
    }
    showEncodingMenu();
}

void TfmCardimex::buildMenu()
{
    auto command = [this](QMenu *menu, const char *name, quint16 caption, void (TfmCardimex::*handler)()) {
        QAction *action = menu->addAction(QString());
        action->setObjectName(QLatin1String(name));
        connect(
            action, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        m_commands.push_back({ action, caption });
        return action;
    };
    m_fileMenu->setObjectName(QStringLiteral("File1"));
    menuBar()->addMenu(m_fileMenu);
    command(m_fileMenu, "Open1", MainText::Open, &TfmCardimex::btBrowseClick)->setShortcut(QKeySequence::Open);
    m_recentMenu->setObjectName(QStringLiteral("Recent1"));
    m_fileMenu->addMenu(m_recentMenu);
    m_clearRecentCommand = new QAction(this);
    m_clearRecentCommand->setObjectName(QStringLiteral("ClearRecent1"));
    m_commands.push_back({ m_clearRecentCommand, MainText::ClearRecentList });
    connect(m_clearRecentCommand, &QAction::triggered, this, [this] {
        m_storage->ClearRecentFiles();
        rebuildRecentMenu();
    });
    buildEncodingMenu();
    m_fileMenu->addAction(m_convert->convertAction());
    m_fileMenu->addSeparator();
    QAction *quit = command(m_fileMenu, "Exit1", MainText::Exit, &TfmCardimex::Exit1Click);
    quit->setShortcut(QKeySequence::Quit);
    quit->setMenuRole(QAction::QuitRole);

    QMenu *edit = m_contacts->editMenu();
    menuBar()->addMenu(edit);
    edit->addSeparator();
    edit->addAction(m_details->revertAction());

    m_viewMenu = new QMenu(this);
    m_viewMenu->setObjectName(QStringLiteral("View1"));
    menuBar()->addMenu(m_viewMenu);
    m_viewMenu->addMenu(m_contacts->sortMenu());
    // The order chosen is the next start's.
    if (const std::optional<TContactOrder> order
        = ContactOrderFromSetting(m_storage->ReadString(QStringLiteral("listsort"))))
        m_contacts->setSort(order->sort, order->direction);
    connect(m_contacts, &TContactListPart::sortChanged, this, [this](TContactOrder order) {
        m_storage->WriteString(QStringLiteral("listsort"), ContactOrderSetting(order));
    });

    // Its own menu before Help, where a user looks for it whatever language the menus show.
    buildLanguageMenu();
    for (QAction *action : m_languageMenu->actions()) {
        connect(action, &QAction::triggered, this,
            [this, action] { guarded([this, action] { SetProgramLanguage(action->data().toString()); }); });
    }
    m_helpMenu->setObjectName(QStringLiteral("Help1"));
    menuBar()->addMenu(m_helpMenu);
    m_guideCommand = command(m_helpMenu, "OnlineGuide1", MainText::OnlineGuide, &TfmCardimex::OnlineGuide1Click);
    m_guideCommand->setShortcut(QKeySequence::HelpContents);
    m_updateCommand
        = command(m_helpMenu, "CheckForUpdates1", MainText::CheckForUpdates, &TfmCardimex::CheckForUpdates1Click);
    m_helpMenu->addSeparator();
    command(m_helpMenu, "About1", MainText::About, &TfmCardimex::About1Click)->setMenuRole(QAction::AboutRole);
}

// ---------------------------------------------------------------------------------------
// Errors: a failed command shows its text and the program keeps running.

template <typename Command> void TfmCardimex::guarded(Command command)
{
    try {
        command();
    } catch (const CardimexError &e) {
        ShowAppMessage(e.message(), QString(), mkError);
    } catch (const std::exception &e) {
        ShowAppMessage(QString::fromLocal8Bit(e.what()), QString(), mkError);
    }
}

// ---------------------------------------------------------------------------------------
// Start-up

bool TfmCardimex::isCommandLineQuiet(const QStringList &arguments)
{
    // Several files from a file manager ("Open with") are something to open, not the
    // installer's quiet start.
    const bool namesAPath = std::any_of(
        arguments.begin(), arguments.end(), [](const QString &argument) { return QFileInfo::exists(argument); });
    return arguments.size() >= 3 && !namesAPath;
}

bool TfmCardimex::isCommandLineQuiet()
{
    return isCommandLineQuiet(QCoreApplication::arguments().mid(1));
}

QString TfmCardimex::ProgramVersionText()
{
    return VersionInfo::programVersionText();
}

void TfmCardimex::seedDialogFromSetting(TFileDialog &dialog, const char *key)
{
    // A malformed or stale path just leaves the dialog unseeded.
    const QString path = m_storage->ReadString(QLatin1String(key));
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return;
    dialog.InitialDir = QDir::toNativeSeparators(info.absolutePath());
    dialog.FileName = info.fileName();
}

void TfmCardimex::FormCreate()
{
    FirstTime = false;
    SetTranslatorAppName(QStringLiteral("Cardimex"));
    m_startup->recordFirstStart();

    OpenDialog1.kind = TFileDialog::dkOpen;
    OpenDialog1.Filter = TProgramMessages::instance().vCardOpenFilter();
    OpenDialog1.DefaultExt = QStringLiteral("vcf");
    SaveDialog1.kind = TFileDialog::dkSave;
    SaveDialog1.Filter = QStringLiteral("(CSV or Excel)|*.CSV;*.XLS*");
    OpenDialog1.AllowMultiple = true;
    seedDialogFromSetting(OpenDialog1, "loadpath");
    seedDialogFromSetting(SaveDialog1, "savepath");
    rebuildRecentMenu();

    m_startup->applyStoredLanguage();
    TranslateQuietly(this);

    showTitle();
    ShowWebCommands();
    CheckForUpdate(true, true);
    FirstTime = true;
}

void TfmCardimex::ApplicationEvents1Idle()
{
    if (!FirstTime)
        return;
    // A dialog centres over its parent: before the window is on the screen (the window
    // manager still placing it, a stored place or maximised state not yet applied) the
    // dialog would centre over where the window is not. It comes at the first exposure.
    if (!isVisible() || !windowHandle() || !windowHandle()->isExposed()) {
        if (windowHandle())
            windowHandle()->installEventFilter(this);
        return;
    }
    FirstTime = false;
    guarded([this] { btBrowseClick(); });
}

bool TfmCardimex::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        // After the exposure is handled: the window then reports itself exposed.
        QTimer::singleShot(0, this, [this] {
            if (windowHandle() && windowHandle()->isExposed()) {
                windowHandle()->removeEventFilter(this);
                ApplicationEvents1Idle();
            }
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmCardimex::OpenFromCommandLine(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return;
    // "Open with Cardimex": the files take the place of the automatic open dialog, which
    // still comes when none of them could be opened. Loading lets window messages run, the
    // first idle moment among them: the dialog is held back until the files are in.
    FirstTime = false;
    if (OpenFiles(arguments) > 0)
        return;
    FirstTime = true;
    QTimer::singleShot(0, this, [this] { ApplicationEvents1Idle(); });
}

// ---------------------------------------------------------------------------------------
// Showing and closing

void TfmCardimex::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_placementRestored)
        return;
    m_placementRestored = true;
    // The list has the keyboard: arrows move through the contacts, Space ticks them.
    m_contacts->focusList();
    const std::optional<TFormPlacement> placement = JvFormStorage1->RestorePlacement();
    if (placement) {
        // Bounds saved on a screen that is gone would put the window out of reach.
        const QScreen *screen = QGuiApplication::screenAt(placement->NormalBounds.center());
        if (screen)
            setGeometry(placement->NormalBounds);
        if (placement->ShowCmd == scMaximized)
            setWindowState(windowState() | Qt::WindowMaximized);
    }
    QTimer::singleShot(0, this, [this] { ApplicationEvents1Idle(); });
}

bool TfmCardimex::FormCloseQuery()
{
    if (!ConfirmDiscardEdits(Msg(TProgramMessages::ClosingDropsChanges), Msg(TProgramMessages::DiscardAndClose)))
        return false;
    m_storage->WriteString(QStringLiteral("loadpath"), OpenDialog1.FileName);
    m_storage->WriteString(QStringLiteral("savepath"), SaveDialog1.FileName);
    m_storage->Flush();
    return true;
}

void TfmCardimex::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    TFormPlacement placement;
    placement.ShowCmd = isMaximized() ? scMaximized : isMinimized() ? scMinimized : scNormal;
    placement.PixelsPerInch = logicalDpiY();
    placement.NormalBounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    JvFormStorage1->SavePlacement(placement);
    event->accept();
}

void TfmCardimex::Exit1Click()
{
    close();
}

// ---------------------------------------------------------------------------------------
// Web services

void TfmCardimex::CheckForUpdate(bool silent, bool atstart)
{
    m_startup->checkForUpdate(silent, atstart);
}

void TfmCardimex::ShowWebCommands()
{
    // No address, no command: a build without them shows none that would do nothing.
    const TWebAddresses addresses = m_startup->webAddresses();
    // The guide: the online one when set, else the one installed with the program.
    m_guideCommand->setVisible(
        !UserGuide::guideAddress(addresses.GuideURL, QCoreApplication::applicationDirPath()).isEmpty());
    m_updateCommand->setVisible(!addresses.SiteURL.isEmpty());
}

void TfmCardimex::OnlineGuide1Click()
{
    UserGuide::openGuide(m_startup->webAddresses().GuideURL);
}

void TfmCardimex::showTitle()
{
    // "contacts.vcf — Cardimex", the changed mark after the name while edits are unwritten.
    setWindowTitle(m_titleFile.isEmpty()
            ? QStringLiteral("Cardimex")
            : QStringLiteral("%1[*] \u2014 Cardimex").arg(QFileInfo(m_titleFile).fileName()));
    setWindowModified(!m_titleFile.isEmpty() && m_details->unwrittenEditCount() > 0);
}

void TfmCardimex::CheckForUpdates1Click()
{
    CheckForUpdate(false, false);
}

void TfmCardimex::About1Click()
{
    const TWebAddresses addresses = m_startup->webAddresses();
    TfmAbout::ShowForm(
        QStringLiteral("Cardimex"), ProgramVersionText(), addresses.ProductURL, addresses.SiteURL, 2014, this);
}

// ---------------------------------------------------------------------------------------
// The parts' commands under the window's names

TContactListModel &TfmCardimex::ContactList()
{
    return m_contacts->list();
}

TShownContactsModel &TfmCardimex::ShownContacts()
{
    return m_contacts->shown();
}

void TfmCardimex::lvContactsClick()
{
    UpdateContactView();
}

void TfmCardimex::UpdateContactView()
{
    TvContact *contact = m_contacts->currentContact();
    m_details->showContact(contact);
    m_properties->showContact(contact);
    m_source->showContact(contact);
    if (m_pages->currentWidget() == m_source)
        showSourceText();
    // The photo decodes when it is painted, not here: a load shows its first contact.
    m_photo->showContact(contact);
}

void TfmCardimex::ClearContactView()
{
    m_details->showContact(nullptr);
    m_properties->showContact(nullptr);
    m_source->showContact(nullptr);
    m_photo->showContact(nullptr);
}

void TfmCardimex::CheckAllClick()
{
    m_contacts->checkAll();
}

void TfmCardimex::UncheckAllClick()
{
    m_contacts->uncheckAll();
}

void TfmCardimex::InvertChecksClick()
{
    m_contacts->invertChecks();
}

void TfmCardimex::CheckShownClick()
{
    m_contacts->checkShown();
}

void TfmCardimex::UncheckShownClick()
{
    m_contacts->uncheckShown();
}

void TfmCardimex::FilterClick()
{
    m_contacts->focusFilter();
}

TvContact *TfmCardimex::CurrentContact() const
{
    return m_contacts->currentContact();
}

QString TfmCardimex::ContactCountsText() const
{
    return m_contacts->countsText();
}

bool TfmCardimex::ConfirmConvertCount()
{
    return m_contacts->confirmConvertCount() != TContactListPart::csCancel;
}

void TfmCardimex::ShowConvertResult(qsizetype written, const QString &target)
{
    m_convert->showConvertResult(written, target);
}

TFieldChoices TfmCardimex::CheckedFieldChoices() const
{
    return m_details->checkedFieldChoices();
}

void TfmCardimex::ContactToLine(QStringList &line, const TvContact *v) const
{
    ::ContactToLine(line, v, CheckedFieldChoices());
}

bool TfmCardimex::IsEdited(const TvContact *contact) const
{
    return m_details->isEdited(contact);
}

int TfmCardimex::EditedCount() const
{
    return m_details->editedCount();
}

int TfmCardimex::UnwrittenEditCount() const
{
    return m_details->unwrittenEditCount();
}

void TfmCardimex::RevertContactClick()
{
    m_details->revertContact();
}

bool TfmCardimex::ConfirmDiscardEdits(const QString &consequence, const QString &discardButton)
{
    return m_details->confirmDiscardEdits(consequence, discardButton);
}

void TfmCardimex::btSaveClick()
{
    m_convert->convert();
}

void TfmCardimex::PrepareSaveDialog(const QString &e)
{
    m_convert->prepareSaveDialog(e);
}

void TfmCardimex::PrepareFile(QStringList &tosave, QChar c)
{
    tosave = m_convert->tableLines(c);
}

void TfmCardimex::SaveCSVFile(const QString &aFileName)
{
    m_convert->saveCsvFile(aFileName);
}

void TfmCardimex::SaveToClipBoard()
{
    m_convert->saveToClipboard();
}

void TfmCardimex::SaveXLSFile(const QString &aFileName)
{
    m_convert->saveWorkbook(aFileName);
}

void TfmCardimex::SaveVCardFile(const QString &aFileName)
{
    m_convert->saveVCardFile(aFileName);
}

bool TfmCardimex::IsLoadedFile(const QString &fileName) const
{
    return m_loadedFiles.contains(fileName);
}
