// SPDX-License-Identifier: GPL-3.0-or-later
// The window's web side: the About box, the Help menu's web commands, the update
// question and the Auto Update dialog (in English and in a shipped language), and the
// start-up report and quiet check, which wait until the window has shown. Dialogs are
// answered through the faked desktop services; the web is a loopback server.
#include "AboutForm.h"
#include "AppSettings.h"
#include "DateTime.h"
#include "HttpTestServer.h"
#include "LinkLabel.h"
#include "ProgramRun.h"
#include "SelfUpdateForm.h"
#include "SelfUpdater.h"
#include "SettingsPaths.h"
#include "UpdateCheck.h"
#include "UpdateCheckForm.h"
#include "WindowTest.h"
#include "translator.h"

#include "BuildConfig.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <utility>

class WebServicesTest : public WindowTest
{
protected:
    void TearDown() override
    {
        DateTime::setClock({});
        WindowTest::TearDown();
    }
    // Settings written before the window reads them.
    static void preset(std::initializer_list<std::pair<const char *, QString>> values)
    {
        TAppSettings settings(SettingsPaths::iniFilePath());
        for (const auto &[key, value] : values)
            settings.WriteString(QLatin1String(key), value);
        settings.Flush();
    }
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }

    // Shows the About box and hands it to inspect.
    void showAbout(const std::function<void(TfmAbout &)> &inspect)
    {
        ui.dialogAnswer = [&](QDialog &dialog) {
            auto *about = qobject_cast<TfmAbout *>(&dialog);
            EXPECT_NE(about, nullptr);
            if (about)
                inspect(*about);
            return 1;
        };
        action("About1")->trigger();
        EXPECT_EQ(ui.shownDialogNames, QStringList { QStringLiteral("fmAbout") });
    }
};

TEST_F(WebServicesTest, aboutShowsNameVersionCopyrightAndOpensBothAddresses)
{
    preset({ { "siteurl", "https://maker.example" }, { "producturl", "https://product.example/" } });
    create();
    const QString version = TfmCardimex::ProgramVersionText();
    showAbout([&](TfmAbout &about) {
        EXPECT_EQ(about.laProductName->text(), QStringLiteral("Cardimex"));
        EXPECT_EQ(about.laVersion->text(), QStringLiteral("Version ") + version);
        EXPECT_FALSE(about.Image1->pixmap().isNull()) << "the program's icon";
        EXPECT_TRUE(about.www->isVisibleTo(&about));
        EXPECT_TRUE(about.laMakerURL->isVisibleTo(&about));
        EXPECT_EQ(about.www->text(), QStringLiteral("https://product.example/"));

        // The link labels: the hand cursor, underlined only while the mouse is over them.
        EXPECT_EQ(about.www->cursor().shape(), Qt::PointingHandCursor);
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(about.www, &enter);
        EXPECT_TRUE(about.www->font().underline());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(about.www, &leave);
        EXPECT_FALSE(about.www->font().underline());

        QTest::mouseClick(about.www, Qt::LeftButton);
        QTest::mouseClick(about.laMakerURL, Qt::LeftButton);
        QTest::mouseClick(about.laCopyright, Qt::LeftButton);
    });
    EXPECT_EQ(ui.openedUrls,
        QStringList(
            { "https://product.example/?version=" + version, "https://maker.example", "https://maker.example" }));
}

TEST_F(WebServicesTest, aboutWithoutAddressesShowsNoLink)
{
    preset({ { "siteurl", "" }, { "producturl", "" } });
    create();
    showAbout([](TfmAbout &about) {
        EXPECT_FALSE(about.www->isVisibleTo(&about));
        EXPECT_FALSE(about.laMakerURL->isVisibleTo(&about));
        EXPECT_FALSE(about.laCopyright->isActive());
        QTest::mouseClick(about.laCopyright, Qt::LeftButton);
    });
    EXPECT_TRUE(ui.openedUrls.isEmpty());
}

TEST_F(WebServicesTest, theCopyrightLineHoldsTheFirstYearAndThisYear)
{
    DateTime::setClock([] { return QDateTime(QDate(2014, 6, 1), QTime(12, 0)); });
    EXPECT_EQ(TfmAbout::GetCopyright(2014), QStringLiteral("Copyright \u00A9 2014 " CARDIMEX_MAKER_NAME));
    DateTime::setClock([] { return QDateTime(QDate(2026, 1, 1), QTime(0, 0)); });
    EXPECT_EQ(TfmAbout::GetCopyright(2014), QStringLiteral("Copyright \u00A9 2014, 2026 " CARDIMEX_MAKER_NAME));
    DateTime::setClock({});
    const int year = QDate::currentDate().year();
    EXPECT_EQ(TfmAbout::GetCopyright(year), QStringLiteral("Copyright \u00A9 %1 " CARDIMEX_MAKER_NAME).arg(year));
}

TEST_F(WebServicesTest, theHelpMenuShowsOnlyWebCommandsWithAnAddress)
{
    preset({ { "siteurl", "" }, { "guideurl", "" } });
    create();
    EXPECT_FALSE(action("OnlineGuide1")->isVisible());
    EXPECT_FALSE(action("CheckForUpdates1")->isVisible());
    EXPECT_TRUE(action("About1")->isVisible());
    window.reset();

    preset({ { "siteurl", "https://maker.example" }, { "guideurl", "https://guide.example/cardimex" } });
    create();
    EXPECT_TRUE(action("OnlineGuide1")->isVisible());
    EXPECT_TRUE(action("CheckForUpdates1")->isVisible());
    action("OnlineGuide1")->trigger();
    EXPECT_EQ(ui.openedUrls, QStringList { QStringLiteral("https://guide.example/cardimex") });
}

// --- The question -------------------------------------------------------------------------

TEST_F(WebServicesTest, theQuestionWritesBothBoxesBackOnCheckAndCloseOnly)
{
    struct Case
    {
        const char *how;
        std::function<void(TfmUpdateCheck &)> end;
        bool answer;
        bool writtenBack;
    };
    const Case cases[] = {
        { "Check", [](TfmUpdateCheck &d) { d.btCheck->click(); }, true, true },
        { "Close", [](TfmUpdateCheck &d) { d.btClose->click(); }, false, true },
        { "Esc", [](TfmUpdateCheck &d) { QTest::keyClick(&d, Qt::Key_Escape); }, false, true },
        { "close box", [](TfmUpdateCheck &d) { d.reject(); }, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        TUpdateSettings settings { true, false };
        ui.dialogAnswer = [&](QDialog &dialog) {
            auto &question = dynamic_cast<TfmUpdateCheck &>(dialog);
            EXPECT_EQ(question.windowTitle(), QStringLiteral("Check for updates"));
            EXPECT_TRUE(question.ckDoChecks->isChecked());
            EXPECT_FALSE(question.ckDoQuietly->isChecked());
            question.ckDoChecks->setChecked(false);
            question.ckDoQuietly->setChecked(true);
            c.end(question);
            return question.result();
        };
        EXPECT_EQ(TfmUpdateCheck::CheckForUpdate(settings), c.answer);
        EXPECT_EQ(settings.DoChecks, !c.writtenBack);
        EXPECT_EQ(settings.DoQuietly, c.writtenBack);
    }
}

// --- The Auto Update dialog ------------------------------------------------------------------

class SelfUpdateDialogTest : public WebServicesTest
{
protected:
    void SetUp() override
    {
        WebServicesTest::SetUp();
        m_format = TfmSelfUpdate::VersionFormat();
        m_language = Translator().Language();
        m_paths = Translator().PathList();
    }
    void TearDown() override
    {
        Translator().SetLanguage(m_language);
        Translator().PathList() = m_paths;
        TfmSelfUpdate::VersionFormat() = m_format;
        WebServicesTest::TearDown();
    }
    static void useShippedLanguage(const char *language)
    {
        Translator().PathList().prepend(QStringLiteral(CARDIMEX_SOURCE_DIR "/localization/lng/"));
        Translator().SetLanguage(QLatin1String(language));
    }
    // Shows the dialog; inspect reads it and ends it, its result is the dialog's.
    int show(bool upgrade, const TUpdateProceedProc &action, const std::function<void(TfmSelfUpdate &)> &inspect)
    {
        ui.dialogAnswer = [&](QDialog &dialog) {
            inspect(dynamic_cast<TfmSelfUpdate &>(dialog));
            return dialog.result();
        };
        return TfmSelfUpdate::ShowUpdate(QStringLiteral("2.2"), QStringLiteral("Faster loading"), action,
            QStringLiteral("https://product.example/download"), QStringLiteral("https://product.example/download"),
            upgrade);
    }

private:
    QString m_format, m_language;
    QStringList m_paths;
};

TEST_F(SelfUpdateDialogTest, theUpdateFormInEnglishAndInGerman)
{
    struct Case
    {
        const char *language;
        const char *caption, *version, *details, *update, *later;
    };
    const Case cases[] = {
        { "default", "Auto Update", "New version 2.2 is available!", "Additional details:", "Update Now", "Later" },
        { "de", "Automatische Aktualisierung", "Neue Version 2.2 ist verfügbar!",
            "Weitere Details:", "Jetzt aktualisieren", "Später" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        if (qstrcmp(c.language, "default") != 0)
            useShippedLanguage(c.language);
        const int result = show(false, FailingProceed(), [&](TfmSelfUpdate &d) {
            EXPECT_EQ(d.windowTitle(), QString::fromUtf8(c.caption));
            EXPECT_EQ(d.laVersion->text(), QString::fromUtf8(c.version));
            EXPECT_EQ(d.laDescription->text(), QString::fromUtf8(c.details));
            EXPECT_EQ(d.btUpdate->text(), QString::fromUtf8(c.update));
            EXPECT_EQ(d.btLater->text(), QString::fromUtf8(c.later));
            EXPECT_EQ(d.meDescription->toPlainText(), QStringLiteral("Faster loading"));
            EXPECT_FALSE(d.ProgressBar1->isVisibleTo(&d));
            EXPECT_EQ(d.www->text(), QStringLiteral("https://product.example/download"));
            d.btLater->click();
        });
        EXPECT_EQ(result, saCancel);
    }
}

TEST_F(SelfUpdateDialogTest, theUpgradeFormOpensTheUpgradePageAndAnswersCancel)
{
    for (const char *language : { "default", "fr" }) {
        SCOPED_TRACE(language);
        if (qstrcmp(language, "default") != 0)
            useShippedLanguage(language);
        ui.openedUrls.clear();
        const TUpdateProceedProc learnMore = [this](const auto &, const auto &, const auto &) {
            ui.OpenURL(QStringLiteral("https://product.example/majorupgrade"));
            return true;
        };
        // The language's own words for the upgrade's button and note, read from its file.
        const QString learnMoreText = TfmSelfUpdate::CurrentText(31009);
        const QString upgradeNote = TfmSelfUpdate::CurrentText(31008);
        if (qstrcmp(language, "default") != 0) {
            EXPECT_NE(learnMoreText, QStringLiteral("Learn more"));
            EXPECT_FALSE(upgradeNote.startsWith(QStringLiteral("This is")));
        }
        const int result = show(true, learnMore, [&](TfmSelfUpdate &d) {
            EXPECT_EQ(d.btUpdate->text(), learnMoreText);
            EXPECT_TRUE(d.btUpdate->icon().isNull()) << "no administrator sign on Learn more";
            EXPECT_TRUE(d.meDescription->toPlainText().endsWith(u'\n' + upgradeNote));
            EXPECT_TRUE(d.laVersion->text().contains(QStringLiteral("2.2")));
            d.btUpdate->click();
            EXPECT_EQ(d.result(), saOK);
        });
        EXPECT_EQ(result, saCancel);
        EXPECT_EQ(ui.openedUrls, QStringList { QStringLiteral("https://product.example/majorupgrade") });
    }
}

// The update check's results are said in the words of the Auto Update dialog's section:
// the dialog gives them, the check reads no language file.
TEST_F(SelfUpdateDialogTest, theResultWordsAreTheDialogsInTheLanguageChosen)
{
    EXPECT_EQ(TfmSelfUpdate::ResultText(urUpToDate), QStringLiteral("The application is up to date"));
    EXPECT_EQ(TfmSelfUpdate::ResultText(urFailed), QStringLiteral("Updates are not available at this moment"));
    useShippedLanguage("de");
    EXPECT_EQ(TfmSelfUpdate::ResultText(urUpToDate), QStringLiteral("Die Anwendung ist auf dem neuesten Stand"));
    EXPECT_NE(TfmSelfUpdate::ResultText(urFailed), QStringLiteral("Updates are not available at this moment"));
    // The words are read, not kept: nothing stays registered for later language changes.
    const qsizetype registered = Translator().TranslatedForms().size();
    TfmSelfUpdate::ResultText(urUpToDate);
    EXPECT_EQ(Translator().TranslatedForms().size(), registered);
}

// The version comes from the server: markup in it is shown as text, never rendered.
TEST_F(SelfUpdateDialogTest, theVersionLineIsPlainText)
{
    const QString version = QStringLiteral("1.9<br><font color=red size=6>SECURITY ALERT</font>");
    ui.dialogAnswer = [&](QDialog &dialog) {
        auto &d = dynamic_cast<TfmSelfUpdate &>(dialog);
        EXPECT_EQ(d.laVersion->textFormat(), Qt::PlainText);
        EXPECT_EQ(d.laVersion->text(), QStringLiteral("New version ") + version + QStringLiteral(" is available!"));
        d.btLater->click();
        return dialog.result();
    };
    TUpdateOffer offer;
    offer.Version = version;
    offer.Action = FailingProceed();
    EXPECT_EQ(TfmSelfUpdate::ShowUpdate(offer), saCancel);
}

// An installation the package manager owns: the dialog says so, its button opens the
// download page, and nothing is installed.
TEST_F(SelfUpdateDialogTest, thePackageFormOffersTheDownloadPage)
{
    for (const char *language : { "default", "de" }) {
        SCOPED_TRACE(language);
        if (qstrcmp(language, "default") != 0)
            useShippedLanguage(language);
        const QString note = TfmSelfUpdate::CurrentText(31010);
        const QString button = TfmSelfUpdate::CurrentText(31011);
        if (qstrcmp(language, "default") == 0) {
            EXPECT_EQ(note, TfmSelfUpdate::BuiltInTexts().builtIn(31010)) << "no language file: the built-in texts";
            EXPECT_EQ(button, QStringLiteral("Open download page"));
        } else {
            EXPECT_TRUE(note.contains(QStringLiteral("Paketverwaltung")));
            EXPECT_EQ(button, QStringLiteral("Download-Seite öffnen"));
        }
        int opened = 0;
        TUpdateOffer offer;
        offer.Version = QStringLiteral("2.2");
        offer.Description = QStringLiteral("Faster loading");
        offer.LinkLabel = offer.LinkTarget = QStringLiteral("https://product.example/download");
        offer.IsPackageManaged = true;
        offer.Action = [&opened](const auto &, const auto &, const auto &) { return ++opened, true; };
        ui.dialogAnswer = [&](QDialog &dialog) {
            auto &d = dynamic_cast<TfmSelfUpdate &>(dialog);
            if (qstrcmp(language, "default") == 0) {
                EXPECT_EQ(d.btUpdate->text(), QStringLiteral("Open download page"));
                EXPECT_TRUE(d.meDescription->toPlainText().contains(QStringLiteral("package manager")));
            } else {
                EXPECT_EQ(d.btUpdate->text(), button);
                EXPECT_TRUE(d.meDescription->toPlainText().endsWith(u'\n' + note));
            }
            EXPECT_TRUE(d.meDescription->toPlainText().startsWith(QStringLiteral("Faster loading")));
            EXPECT_TRUE(d.btUpdate->icon().isNull()) << "no administrator sign: nothing is installed";
            d.btUpdate->click();
            return dialog.result();
        };
        EXPECT_EQ(TfmSelfUpdate::ShowUpdate(offer), saCancel);
        EXPECT_EQ(opened, 1);
    }
}

TEST_F(SelfUpdateDialogTest, updateNowReportsProgressAndEndsAsTheActionDid)
{
    struct Case
    {
        const char *what;
        bool pressLaterDuringDownload;
        bool fail;
        bool succeed;
        int result;
    };
    const Case cases[] = {
        { "installed", false, false, true, saOK },
        { "failed", false, true, false, saAbort },
        { "stopped with Later", true, false, false, saAbort },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TfmSelfUpdate *dialog = nullptr;
        const TUpdateProceedProc action = [&](const TUpdateProgressProc &progress, const TUpdateCancelProc &cancel,
                                              const TUpdateFailureProc &failure) {
            EXPECT_FALSE(dialog->btUpdate->isEnabled()) << "no second download";
            progress(50);
            EXPECT_TRUE(dialog->ProgressBar1->isVisibleTo(dialog));
            EXPECT_EQ(dialog->ProgressBar1->value(), 50);
            if (c.pressLaterDuringDownload)
                dialog->btLater->click();
            if (cancel())
                return false;
            if (c.fail) {
                failure();
                return false;
            }
            progress(100);
            return c.succeed;
        };
        const int result = show(false, action, [&](TfmSelfUpdate &d) {
            dialog = &d;
            d.btUpdate->click();
        });
        EXPECT_EQ(result, c.result);
    }
}

// --- Check for Updates and the start-up work against a server ----------------------------------

class WindowWebTest : public WebServicesTest
{
protected:
    void SetUp() override
    {
        WebServicesTest::SetUp();
        ASSERT_TRUE(server.isListening());
    }
    HttpTestServer server { HttpTestServer::Https }; // the update fetches from https only
};

TEST_F(WindowWebTest, checkForUpdatesAsksFetchesAndOffersTheNewerVersion)
{
    preset({ { "siteurl", server.url() }, { "producturl", "https://product.example" }, { "installed", "45000" } });
    // The same major version, a newer build: offered for installation.
    const QByteArray newer = TSelfUpdater::MajorVersion(TfmCardimex::ProgramVersionText()).toLatin1() + ".999";
    server.route("/downloads/cardimex.inf", THttpTestReply::ok("version=" + newer + "\r\ndescription=Everything\r\n"));
    create();
    bool offered = false;
    ui.dialogAnswer = [&](QDialog &dialog) {
        if (auto *question = qobject_cast<TfmUpdateCheck *>(&dialog)) {
            question->btCheck->click();
        } else if (auto *offer = qobject_cast<TfmSelfUpdate *>(&dialog)) {
            offered = true;
            EXPECT_EQ(offer->meDescription->toPlainText(), QStringLiteral("Everything"));
            EXPECT_EQ(offer->www->text(), QStringLiteral("https://product.example/download"));
            offer->btLater->click();
        }
        return dialog.result();
    };
    action("CheckForUpdates1")->trigger();
    // The check runs on; the window is not held while the version file comes.
    EXPECT_TRUE(HttpTestServer::waitUntil([&] { return offered; }));
    EXPECT_EQ(ui.shownDialogNames, QStringList({ "fmUpdateCheck", "fmSelfUpdate" }));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().constFirst().target, QByteArray("/downloads/cardimex.inf"));
    EXPECT_TRUE(HttpTestServer::waitUntil([&] { return !window->Storage().ReadString("lastupdate").isEmpty(); }));
    EXPECT_TRUE(ui.messages.isEmpty()) << "Later shows no message";
}

TEST_F(WindowWebTest, checkForUpdatesSaysWhenTheProgramIsUpToDate)
{
    preset({ { "siteurl", server.url() }, { "installed", "45000" } });
    server.route("/downloads/cardimex.inf", THttpTestReply::ok("version=0.1\r\n"));
    create();
    ui.dialogAnswer = [](QDialog &dialog) {
        if (auto *question = qobject_cast<TfmUpdateCheck *>(&dialog))
            question->btCheck->click();
        return dialog.result();
    };
    action("CheckForUpdates1")->trigger();
    EXPECT_TRUE(HttpTestServer::waitUntil([&] { return !ui.messages.isEmpty(); }));
    EXPECT_EQ(ui.messages, QStringList { QStringLiteral("The application is up to date") });
    EXPECT_TRUE(HttpTestServer::waitUntil([&] { return !window->findChild<TfmCheckingForUpdates *>(); }))
        << "the busy window is gone";
}

TEST_F(WindowWebTest, theStartUpWorkWaitsForTheWindowAndNeverHoldsIt)
{
    // A server that answers after 10 s: the report and the quiet check are both sent, and
    // the window shows without waiting for either.
    THttpTestReply slow = THttpTestReply::ok("version=999.0\r\n");
    slow.delayMs = 10000;
    server.route("/installed", slow);
    server.route("/downloads/cardimex.inf", slow);
    preset({ { "siteurl", server.url() }, { "checkupdatesquietly", "TRUE" } });

    create();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestCount(), 0) << "nothing is sent before the window shows";
    EXPECT_FALSE(window->Storage().ReadString("installed").isEmpty()) << "the first start is recorded at once";

    window->show();
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(server.waitForRequests(2));
    EXPECT_TRUE(window->isVisible());
    QStringList paths;
    for (const THttpTestRequest &request : server.requests())
        paths.append(QString::fromLatin1(request.path()));
    paths.sort();
    EXPECT_EQ(paths, QStringList({ "/downloads/cardimex.inf", "/installed" }));
    EXPECT_NE(window->findChild<TSelfUpdater *>(), nullptr) << "the check is still waiting for its answer";
    EXPECT_TRUE(ui.shownDialogNames.isEmpty());
    window.reset(); // closing the window drops both requests
    QCoreApplication::processEvents();
}

TEST_F(WindowWebTest, theReportIsSentOncePerSettingsFileEvenWhenItFailed)
{
    server.route("/installed", THttpTestReply::error(500, "Internal Server Error"));
    preset({ { "siteurl", server.url() } });
    create();
    window->show();
    ASSERT_TRUE(server.waitForRequests(1));
    EXPECT_EQ(server.requests().constFirst().body,
        QByteArray("app=Cardimex&version=") + QUrl::toPercentEncoding(TfmCardimex::ProgramVersionText())
            + "&os=linux&");
    window.reset();

    create();
    window->show();
    QTest::qWait(200);
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(WindowWebTest, withoutASiteTheStartUpSendsNothing)
{
    preset({ { "siteurl", "" }, { "checkupdatesquietly", "TRUE" } });
    create();
    window->show();
    QTest::qWait(200);
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(window->Storage().ReadString("installed").isEmpty());
}

TEST_F(WindowWebTest, updateNowThatCannotInstallSaysUpdatesAreNotAvailable)
{
    // The installer finds no archive to install (404): the dialog ends as Abort and the
    // check says so.
    preset({ { "siteurl", server.url() }, { "installed", "45000" } });
    const QByteArray newer = TSelfUpdater::MajorVersion(TfmCardimex::ProgramVersionText()).toLatin1() + ".999";
    server.route("/downloads/cardimex.inf", THttpTestReply::ok("version=" + newer + "\r\n"));
    create();
    ui.dialogAnswer = [](QDialog &dialog) {
        if (auto *question = qobject_cast<TfmUpdateCheck *>(&dialog))
            question->btCheck->click();
        else if (auto *offer = qobject_cast<TfmSelfUpdate *>(&dialog))
            offer->btUpdate->click();
        return dialog.result();
    };
    action("CheckForUpdates1")->trigger();
    EXPECT_TRUE(HttpTestServer::waitUntil([&] { return !ui.messages.isEmpty(); }, 20000));
    EXPECT_EQ(ui.messages, QStringList { QStringLiteral("Updates are not available at this moment") });
    EXPECT_EQ(ui.shownDialogNames, QStringList({ "fmUpdateCheck", "fmSelfUpdate" }));
}

TEST_F(WindowWebTest, theQuietStartSendsTheReportBeforeItEndsAndChecksOverHttpsOnly)
{
    // No window shows, so the start-up work is waited for: the report arrives before the
    // program ends. The program (another process) does not trust the test's certificate,
    // so its site is plain http here: the report goes, the version file is never fetched
    // from an http address, and without a check "lastupdate" stays as it was.
    HttpTestServer plain;
    ASSERT_TRUE(plain.isListening());
    plain.route("/installed", THttpTestReply::ok("ok"));
    plain.route("/downloads/cardimex.inf", THttpTestReply::ok("version=0.1\r\n"));
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("cardimex")));
    {
        TAppSettings settings(home.filePath(QStringLiteral("cardimex/cardimex.ini")));
        settings.WriteString(QStringLiteral("siteurl"), plain.url());
        settings.WriteString(QStringLiteral("checkupdatesquietly"), QStringLiteral("TRUE"));
        settings.Flush();
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    const ProgramRun run
        = runToEnd(process, QStringLiteral(CARDIMEX_BINARY_DIR "/app/cardimex"), { "one", "two", "three" }, 30000);
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    QStringList paths;
    for (const THttpTestRequest &request : plain.requests())
        paths.append(QString::fromLatin1(request.method + ' ' + request.path()));
    EXPECT_EQ(paths, QStringList({ "POST /installed" }));
    TAppSettings settings(home.filePath(QStringLiteral("cardimex/cardimex.ini")));
    EXPECT_TRUE(settings.ReadString(QStringLiteral("lastupdate")).isEmpty());
}
