// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's web services and the Help menu's commands that use them: the
// installation report, the update check (schedule in update/UpdateCheck), Online Guide,
// Check for Updates and About.
#include "mainform_services.h"
#include "mainform.h"

#include "AboutForm.h"
#include "AppSettings.h"
#include "SelfUpdateForm.h"
#include "SelfUpdater.h"
#include "UpdateCheck.h"
#include "UpdateCheckForm.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace {

// The settings file as the update check reads and writes it.
class TSettingsStore final : public IUpdateStore
{
public:
    explicit TSettingsStore(TAppSettings &storage)
        : m_storage(storage)
    { }
    QString ReadString(const QString &key, const QString &defaultValue) const override
    {
        return m_storage.ReadString(key, defaultValue);
    }
    void WriteString(const QString &key, const QString &value) override { m_storage.WriteString(key, value); }
    bool ReadBoolean(const QString &key, bool defaultValue) const override
    {
        return m_storage.ReadBoolean(key, defaultValue);
    }
    void WriteBoolean(const QString &key, bool value) override { m_storage.WriteBoolean(key, value); }
    bool ValueExists(const QString &key) const override { return m_storage.ValueExists(key); }
    void Flush() override { m_storage.Flush(); }

private:
    TAppSettings &m_storage;
};

// The window's side of an update check: its dialogs, over the main window.
class TWindowUpdateUi final : public IUpdateUi
{
public:
    explicit TWindowUpdateUi(QWidget *window)
        : m_window(window)
    { }
    bool AskToCheck(TUpdateSettings &settings) override { return TfmUpdateCheck::CheckForUpdate(settings, m_window); }
    void BeginChecking(const std::function<void()> &cancel) override
    {
        m_busy = new TfmCheckingForUpdates(cancel, m_window);
        m_busy->show();
    }
    void EndChecking() override
    {
        if (m_busy)
            m_busy->Finish();
    }
    int ShowUpdate(const TUpdateOffer &offer) override { return TfmSelfUpdate::ShowUpdate(offer, m_window); }
    void ShowResult(const QString &text) override { ShowAppMessage(text, QString(), mkInformation); }
    void OpenURL(const QString &url) override { ::OpenURL(url); }

private:
    QPointer<QWidget> m_window;
    QPointer<TfmCheckingForUpdates> m_busy;
};

// Runs work once the window has shown (at its first show, after the show has been
// handled), so that the work never delays it.
class TAfterShown final : public QObject
{
public:
    TAfterShown(QWidget *window, std::function<void()> work)
        : QObject(window)
        , m_work(std::move(work))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                std::exchange(m_work, nullptr)();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<void()> m_work;
};

void runAfterShown(QWidget *window, std::function<void()> work)
{
    if (window->isVisible())
        QTimer::singleShot(0, window, std::move(work));
    else
        new TAfterShown(window, std::move(work));
}

// The quiet start shows no window: the start-up work runs now and is waited for.
bool noWindowWillShow()
{
    return TfmCardimex::isCommandLineQuiet();
}

} // namespace

TWebAddresses WebAddresses(TAppSettings &storage)
{
    return TWebAddresses::FromSettings(TSettingsStore(storage));
}

void ReportInstallation(TfmCardimex &window, const QString &appName, const QString &version)
{
    const TWebAddresses addresses = WebAddresses(window.Storage());
    const QString url = addresses.Site(QStringLiteral("/installed"));
    if (url.isEmpty())
        return;
    if (noWindowWillShow()) {
        PostForm(url, InstallationFields(appName, version), nullptr, addresses.TimeoutMs);
        return;
    }
    QPointer<TfmCardimex> guard(&window);
    runAfterShown(&window, [guard, url, appName, version, timeout = addresses.TimeoutMs] {
        if (guard)
            ::ReportInstallation(url, appName, version, timeout, guard);
    });
}

void OpenURL(const QString &url)
{
    if (!url.isEmpty())
        UiServices::current().OpenURL(url);
}

static void startUpdateCheck(TfmCardimex &window, bool silent, bool atstart)
{
    // One check at a time: a second command while one runs does nothing.
    if (window.findChild<TSelfUpdater *>())
        return;
    const TWebAddresses addresses = WebAddresses(window.Storage());
    TUpdateCheckParams params;
    params.Silent = silent;
    params.AtStart = atstart;
    params.AppName = QStringLiteral("Cardimex");
    params.Version = TfmCardimex::ProgramVersionText();
    params.VersionURL = addresses.Site(QStringLiteral("/downloads/cardimex.inf"));
    params.SetupURL = addresses.Site(QStringLiteral("/downloads/cardimex.zip"));
    params.SetupName = QStringLiteral("cardimex.zip");
    params.ProductURL = addresses.Product(QStringLiteral("/download"));
    params.UpgradeURL = addresses.Product(QStringLiteral("/majorupgrade"));
    params.PackageManaged = TSelfUpdater::IsPackageManaged(TSelfUpdater::RunningProgramPath());
    params.TimeoutMs = addresses.TimeoutMs;

    const auto start = [&](const TSelfUpdater::TFinished &finished) {
        return TSelfUpdater::CheckForUpdate(params, std::make_shared<TSettingsStore>(window.Storage()),
            std::make_shared<TWindowUpdateUi>(&window), TSelfUpdater::ProceedFactory(), &window, finished);
    };
    if (!noWindowWillShow()) {
        start({});
        return;
    }
    QEventLoop loop;
    bool finished = false;
    if (start([&](int) {
            finished = true;
            loop.quit();
        })
        && !finished)
        loop.exec();
}

void TfmCardimex::CheckForUpdate(bool silent, bool atstart)
{
    if (silent && atstart && !noWindowWillShow()) {
        QPointer<TfmCardimex> guard(this);
        runAfterShown(this, [guard] {
            if (guard)
                startUpdateCheck(*guard, true, true);
        });
        return;
    }
    startUpdateCheck(*this, silent, atstart);
}

void TfmCardimex::ShowWebCommands()
{
    // No address, no command: a build without them shows none that would do nothing.
    const TWebAddresses addresses = WebAddresses(Storage());
    if (auto *guide = findChild<QAction *>(QStringLiteral("OnlineGuide1")))
        guide->setVisible(!addresses.GuideURL.isEmpty());
    if (auto *check = findChild<QAction *>(QStringLiteral("CheckForUpdates1")))
        check->setVisible(!addresses.SiteURL.isEmpty());
}

void TfmCardimex::OnlineGuide1Click()
{
    OpenURL(WebAddresses(Storage()).GuideURL);
}

void TfmCardimex::CheckForUpdates1Click()
{
    CheckForUpdate(false, false);
}

void TfmCardimex::About1Click()
{
    const TWebAddresses addresses = WebAddresses(Storage());
    TfmAbout::ShowForm(
        QStringLiteral("Cardimex"), ProgramVersionText(), addresses.ProductURL, addresses.SiteURL, 2014, this);
}
