// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its layout, start-up (FormCreate), the first idle moment, closing,
// placement and the housekeeping menu commands.
#include "mainform.h"

#include "AppSettings.h"
#include "CardimexError.h"
#include "DateTime.h"
#include "FormPlacement.h"
#include "PhotoView.h"
#include "ProgramIcon.h"
#include "ProgramMessages.h"
#include "RegionalSettings.h"
#include "SettingsPaths.h"
#include "VersionInfo.h"
#include "mainform_contactlist.h"
#include "mainform_services.h"
#include "mainform_texts.h"
#include "mainform_widgets.h"
#include "translator.h"
#include "vCard.h"

#include "BuildConfig.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int designedClientWidth = 924;
constexpr int designedClientHeight = 775;
constexpr int contactListWidth = 235;
constexpr int rightPanelWidth = 163;
constexpr int outputGroupTop = 512;

} // namespace

TfmCardimex::TfmCardimex(QWidget *parent)
    : QMainWindow(parent)
    , m_texts(std::make_unique<TTextTable>(MainFormBuiltInTexts()))
    , m_vCard(std::make_unique<TvCard>())
{
    setObjectName(QStringLiteral("fmCardimex"));
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);
    buildWindow();
    buildMenu();
    // Files dropped anywhere on the window open; the text boxes would otherwise take a
    // dropped file as its path typed in.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setAcceptDrops(false);
    meSource->setAcceptDrops(false);
    resize(designedClientWidth, designedClientHeight);
    connect(RegionalSettings::watchSystemChanges(), &RegionalSettingsWatcher::changed, this,
        [this] { guarded([this] { UpdateContactView(); }); });
    FormCreate();
}

TfmCardimex::~TfmCardimex()
{
    // The translator keeps a plain pointer.
    Translator().RemoveForm(this);
}

// ---------------------------------------------------------------------------------------
// Layout

QLineEdit *TfmCardimex::addEdit(const char *name)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    return edit;
}

void TfmCardimex::buildWindow()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    layout->addWidget(buildTopPanel());

    pcMain = new QTabWidget(central);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    pcMain->addTab(buildContactsPage(), m_texts->text(MainText::ContactsPage));
    pcMain->addTab(buildSourcePage(), m_texts->text(MainText::SourcePage));
    connect(pcMain, &QTabWidget::currentChanged, this, [this] {
        if (pcMain->currentWidget() == tsSource && !m_sourceShown)
            guarded([this] { showSourceText(); });
    });
    layout->addWidget(pcMain, 1);
    setCentralWidget(central);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setMaximumWidth(200);
    m_progress->hide();
    statusBar()->addPermanentWidget(m_progress);
}

QWidget *TfmCardimex::buildTopPanel()
{
    paTop = new QWidget;
    paTop->setObjectName(QStringLiteral("paTop"));
    auto *layout = new QHBoxLayout(paTop);
    layout->setContentsMargins(0, 0, 0, 0);
    edFilename = addEdit("edFilename");
    CheckBox1 = new QCheckBox(m_texts->text(MainText::ClearBeforeLoad));
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    btBrowse = new QPushButton(m_texts->text(MainText::Browse));
    btBrowse->setObjectName(QStringLiteral("btBrowse"));
    connect(btBrowse, &QPushButton::clicked, this, [this] { guarded([this] { btBrowseClick(); }); });
    // Enter opens the typed path as the Open dialog would; it names no output.
    connect(edFilename, &QLineEdit::returnPressed, this, [this] {
        const QString path = QDir::fromNativeSeparators(edFilename->text().trimmed());
        if (!path.isEmpty())
            guarded([this, path] { OpenFiles({ path }); });
    });
    layout->addWidget(edFilename, 1);
    layout->addWidget(CheckBox1);
    layout->addWidget(btBrowse);
    return paTop;
}

QWidget *TfmCardimex::buildContactsPage()
{
    tsContacts = new QWidget;
    tsContacts->setObjectName(QStringLiteral("tsContacts"));
    auto *layout = new QHBoxLayout(tsContacts);
    layout->setContentsMargins(0, 0, 0, 0);

    m_contactList = new TContactListModel(this);
    lvContacts = new QListView;
    lvContacts->setObjectName(QStringLiteral("lvContacts"));
    lvContacts->setFrameShape(QFrame::NoFrame);
    lvContacts->setUniformItemSizes(true);
    lvContacts->setSelectionMode(QAbstractItemView::SingleSelection);
    m_shownContacts = new TShownContactsModel(m_contactList, this);
    lvContacts->setModel(m_shownContacts);
    lvContacts->resize(contactListWidth, lvContacts->height());
    connect(lvContacts, &QListView::clicked, this, [this] { guarded([this] { lvContactsClick(); }); });
    // Keyboard moves change the shown contact too.
    connect(lvContacts->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this] { guarded([this] { UpdateContactView(); }); });

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(buildDetailForm());

    auto *splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(buildContactListPane());
    splitter->addWidget(scroll);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ contactListWidth, designedClientWidth - contactListWidth - rightPanelWidth });
    splitter->setChildrenCollapsible(false);

    layout->addWidget(splitter, 1);
    layout->addWidget(buildRightPanel());
    return tsContacts;
}

QWidget *TfmCardimex::buildDetailForm()
{
    auto *form = new QWidget;
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);

    auto fieldCheck = [this](TFieldChoice choice) {
        const TFieldChoiceInfo &info = FieldChoiceInfo(choice);
        // The window's caption, not the column header: headers never follow the language.
        auto *check = new QCheckBox(m_texts->text(MainText::fieldCaption(choice)));
        check->setObjectName(QLatin1String(info.checkBoxName));
        check->setChecked(true);
        m_fieldChecks.at(choice) = check;
        return check;
    };
    // A field: its check box above its edit box, at row/column of the grid.
    auto place = [&](TFieldChoice choice, QLineEdit *&edit, const char *name, int row, int column) {
        edit = addEdit(name);
        grid->addWidget(fieldCheck(choice), row * 2, column);
        grid->addWidget(edit, row * 2 + 1, column);
    };
    place(fcFullName, edFullName, "edFullName", 0, 0);
    place(fcFirstName, edFirstName, "edFirstName", 1, 0);
    place(fcLastName, edLastName, "edLastName", 2, 0);
    place(fcNickname, edNickname, "edNickname", 3, 0);
    place(fcEmailHome, edEmailHome, "edEmailHome", 4, 0);
    place(fcEmailWork, edEmailWork, "edEmailWork", 5, 0);
    place(fcPhoneHome, edPhoneHome, "edPhoneHome", 6, 0);
    place(fcPhoneCell, edPhoneCell, "edPhoneCell", 0, 1);
    place(fcPhoneWork, edPhoneWork, "edPhoneWork", 1, 1);
    place(fcCompany, edCompany, "edCompany", 2, 1);
    place(fcJobTitle, edJobTitle, "edJobTitle", 3, 1);
    place(fcProfession, edProfession, "edProfession", 4, 1);
    place(fcBirthdate, edBirthdate, "edBirthdate", 5, 1);
    place(fcWebsite, edWebsite, "edWebsite", 6, 1);

    // The two address groups: the group's check box, then four labelled boxes.
    auto addressGroup = [&](TFieldChoice choice, const char *groupName, std::array<QLineEdit **, 4> edits,
                            std::array<const char *, 4> names, size_t firstLabel) {
        auto *group = new QGroupBox;
        group->setObjectName(QLatin1String(groupName));
        auto *inner = new QGridLayout(group);
        inner->setVerticalSpacing(2);
        inner->addWidget(fieldCheck(choice), 0, 0, 1, 2);
        for (int i = 0; i < 4; ++i) {
            *edits[static_cast<size_t>(i)] = addEdit(names[static_cast<size_t>(i)]);
            const int row = 1 + (i / 2) * 2;
            auto *label = new QLabel(m_texts->text(quint16(MainText::Street + i)));
            m_addressLabels.at(firstLabel + static_cast<size_t>(i)) = label;
            inner->addWidget(label, row, i % 2);
            inner->addWidget(*edits[static_cast<size_t>(i)], row + 1, i % 2);
        }
        return group;
    };
    grid->addWidget(
        addressGroup(fcHomeAddress, "grHomeAddress", { &edStreetHome, &edCityHome, &edZipHome, &edCountryHome },
            { "edStreetHome", "edCityHome", "edZipHome", "edCountryHome" }, 0),
        14, 0, 1, 2);
    grid->addWidget(
        addressGroup(fcWorkAddress, "grWorkAddress", { &edStreetWork, &edCityWork, &edZipWork, &edCountryWork },
            { "edStreetWork", "edCityWork", "edZipWork", "edCountryWork" }, 4),
        15, 0, 1, 2);

    ckPhoto = new QCheckBox(m_texts->text(MainText::Photo), form);
    ckPhoto->setObjectName(QStringLiteral("ckPhoto"));
    ckPhoto->setChecked(true);
    ckPhoto->hide();

    grid->addWidget(buildEditControls(), 16, 0, 1, 2);
    grid->setRowStretch(17, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    return form;
}

QWidget *TfmCardimex::buildRightPanel()
{
    paRight = new QWidget;
    paRight->setObjectName(QStringLiteral("paRight"));
    // As wide as designed, wider where a language's words need it: the panel takes the
    // width its contents ask for, so no caption or choice is cut off.
    paRight->setMinimumWidth(rightPanelWidth);
    paRight->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *layout = new QVBoxLayout(paRight);
    layout->setContentsMargins(8, 0, 8, 8);
    // The output choice sits 512 pixels down as designed, below the contact's photo, and
    // moves up when the window is too low for that (the photo shrinking last); the Convert
    // button keeps its distance to the bottom.
    imPhoto = new TPhotoView;
    imPhoto->setObjectName(QStringLiteral("imPhoto"));
    imPhoto->setPreferredHeight(outputGroupTop - layout->spacing());
    layout->addWidget(imPhoto);
    rgOutput = new TRadioGroup(m_texts->text(MainText::Output),
        { QStringLiteral("CSV"), QStringLiteral("XLSX"), QStringLiteral("XLS"), m_texts->text(MainText::Clipboard),
            QStringLiteral("vCard") });
    rgOutput->setObjectName(QStringLiteral("rgOutput"));
    rgOutput->SetItemIndex(0);
    layout->addWidget(rgOutput);
    layout->addWidget(buildConvertOptions());
    // The option boxes ask for the width of their longest item, also after a language change.
    for (QComboBox *box : { cbLayout, cbEncoding, cbVCardVersion })
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout->addStretch(1);
    btSave = new QPushButton(m_texts->text(MainText::ConvertButton));
    btSave->setObjectName(QStringLiteral("btSave"));
    btSave->setMinimumHeight(32);
    connect(btSave, &QPushButton::clicked, this, [this] { guarded([this] { btSaveClick(); }); });
    layout->addWidget(btSave);
    return paRight;
}

QWidget *TfmCardimex::buildSourcePage()
{
    tsSource = new QWidget;
    tsSource->setObjectName(QStringLiteral("tsSource"));
    auto *layout = new QVBoxLayout(tsSource);
    layout->setContentsMargins(0, 0, 0, 0);
    meSource = new QPlainTextEdit;
    meSource->setObjectName(QStringLiteral("meSource"));
    meSource->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The file as read: selectable and copyable, never typed into (nothing reads it back).
    meSource->setReadOnly(true);
    meSource->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    meSource->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meSource->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(meSource);
    return tsSource;
}

void TfmCardimex::buildMenu()
{
    const TTextTable &t = *m_texts;
    QMenu *file = menuBar()->addMenu(t.text(MainText::File));
    file->setObjectName(QStringLiteral("File1"));
    auto command = [this](QMenu *menu, const QString &caption, const char *name, void (TfmCardimex::*handler)()) {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(
            action, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    command(file, t.text(MainText::Open), "Open1", &TfmCardimex::btBrowseClick);
    mnRecent = file->addMenu(t.text(MainText::OpenRecent));
    mnRecent->setObjectName(QStringLiteral("Recent1"));
    command(file, t.text(MainText::ConvertCommand), "Convert1", &TfmCardimex::btSaveClick);
    file->addSeparator();
    command(file, t.text(MainText::Exit), "Exit1", &TfmCardimex::Exit1Click);
    buildEditMenu();
    buildRevertCommand();
    // Its own menu before Help, where a user looks for it whatever language the menus show.
    buildLanguageMenu();
    for (QAction *action : mnLanguage->actions()) {
        connect(action, &QAction::triggered, this,
            [this, action] { guarded([this, action] { SetProgramLanguage(action->data().toString()); }); });
    }
    QMenu *help = menuBar()->addMenu(t.text(MainText::Help));
    help->setObjectName(QStringLiteral("Help1"));
    command(help, t.text(MainText::OnlineGuide), "OnlineGuide1", &TfmCardimex::OnlineGuide1Click);
    command(help, t.text(MainText::CheckForUpdates), "CheckForUpdates1", &TfmCardimex::CheckForUpdates1Click);
    help->addSeparator();
    command(help, t.text(MainText::About), "About1", &TfmCardimex::About1Click);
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
    m_storage = std::make_unique<TAppSettings>(SettingsPaths::iniFilePath());
    JvFormStorage1 = std::make_unique<TMyFormStorage>(*m_storage, QStringLiteral("fmMain"));

    if (m_storage->ReadString(QStringLiteral("installed")).isEmpty()) {
        const auto today = static_cast<qint64>(std::floor(DateTime::now()));
        m_storage->WriteString(QStringLiteral("installed"), QString::number(today));
        m_storage->Flush();
        QCoreApplication::processEvents();
        ReportInstallation(*this, QStringLiteral("Cardimex"), ProgramVersionText());
    }

    OpenDialog1.kind = TFileDialog::dkOpen;
    OpenDialog1.Filter = TProgramMessages::instance().vCardOpenFilter();
    OpenDialog1.DefaultExt = QStringLiteral("vcf");
    SaveDialog1.kind = TFileDialog::dkSave;
    SaveDialog1.Filter = QStringLiteral("(CSV or Excel)|*.CSV;*.XLS*");
    OpenDialog1.AllowMultiple = true;
    seedDialogFromSetting(OpenDialog1, "loadpath");
    seedDialogFromSetting(SaveDialog1, "savepath");
    restoreConvertOptions();
    rebuildRecentMenu();

    // A broken language file must not keep the program from starting: it runs untranslated.
    // With no stored choice the translator's own (the desktop's language when a file for it
    // exists) holds.
    try {
        const QString current = Translator().Language();
        const QString language = m_storage->ReadString(QStringLiteral("language"), current);
        if (language != current)
            Translator().SetLanguage(language);
    } catch (const CardimexError &) { }
    ApplyQtLanguage(Translator().Language());
    TranslateQuietly(this);

    setWindowTitle(QStringLiteral("Cardimex") + QStringLiteral("%1 (%2)").arg(QString(), ProgramVersionText()));
    ShowWebCommands();
    CheckForUpdate(true, true);
    FirstTime = true;
}

void TfmCardimex::ApplicationEvents1Idle()
{
    if (!FirstTime)
        return;
    FirstTime = false;
    guarded([this] { btBrowseClick(); });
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
