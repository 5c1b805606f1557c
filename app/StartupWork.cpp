// SPDX-License-Identifier: GPL-3.0-or-later
#include "StartupWork.h"

#include "AppSettings.h"
#include "CardimexError.h"
#include "DateTime.h"
#include "ProgramLanguage.h"
#include "SelfUpdateForm.h"
#include "SelfUpdater.h"
#include "UiServices.h"
#include "UpdateCheck.h"
#include "UpdateCheckForm.h"
#include "VersionInfo.h"
#include "translator.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <cmath>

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
    void ShowResult(int result) override
    {
        ShowAppMessage(TfmSelfUpdate::ResultText(result), QString(), mkInformation);
    }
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

} // namespace

TStartupWork::TStartupWork(TAppSettings &storage, QWidget *window)
    : QObject(window)
    , m_storage(storage)
    , m_window(window)
    , m_quiet(window == nullptr)
{ }

void TStartupWork::run()
{
    recordFirstStart();
    applyStoredLanguage();
    checkForUpdate(true, true);
}

void TStartupWork::recordFirstStart()
{
    if (!m_storage.ReadString(QStringLiteral("installed")).isEmpty())
        return;
    const auto today = static_cast<qint64>(std::floor(DateTime::now()));
    m_storage.WriteString(QStringLiteral("installed"), QString::number(today));
    m_storage.Flush();
    QCoreApplication::processEvents();
    reportInstallation();
}

void TStartupWork::applyStoredLanguage()
{
    // A broken language file must not keep the program from starting: it runs untranslated.
    // With no stored choice the translator's own (the desktop's language when a file for it
    // exists) holds.
    try {
        const QString current = Translator().Language();
        const QString language = m_storage.ReadString(QStringLiteral("language"), current);
        if (language != current)
            Translator().SetLanguage(language);
    } catch (const CardimexError &) { }
    applyQtLanguage(Translator().Language());
}

void TStartupWork::applyQtLanguage(const QString &language)
{
    ProgramLanguage::apply(language);
    QApplication::setLayoutDirection(QLocale().textDirection());
}

TWebAddresses TStartupWork::webAddresses() const
{
    return TWebAddresses::FromSettings(TSettingsStore(m_storage));
}

void TStartupWork::reportInstallation()
{
    // Posts the first-start report to "/installed" on the maker's site (nothing without
    // one); never reports a failure.
    const TWebAddresses addresses = webAddresses();
    const QString url = addresses.Site(QStringLiteral("/installed"));
    if (url.isEmpty())
        return;
    const QString appName = QStringLiteral("Cardimex");
    const QString version = VersionInfo::programVersionText();
    if (m_quiet) {
        PostForm(url, InstallationFields(appName, version), nullptr, addresses.TimeoutMs);
        return;
    }
    runAfterShown(m_window, [window = m_window, url, appName, version, timeout = addresses.TimeoutMs] {
        if (window)
            ::ReportInstallation(url, appName, version, timeout, window);
    });
}

void OpenURL(const QString &url)
{
    if (!url.isEmpty())
        UiServices::current().OpenURL(url);
}

void TStartupWork::startUpdateCheck(bool silent, bool atstart)
{
    // One check at a time: a second command while one runs does nothing.
    if (findChild<TSelfUpdater *>())
        return;
    const TWebAddresses addresses = webAddresses();
    TUpdateCheckParams params;
    params.Silent = silent;
    params.AtStart = atstart;
    params.AppName = QStringLiteral("Cardimex");
    params.Version = VersionInfo::programVersionText();
    params.VersionURL = addresses.Site(QStringLiteral("/downloads/cardimex.inf"));
    params.SetupURL = addresses.Site(QStringLiteral("/downloads/cardimex.zip"));
    params.SetupName = QStringLiteral("cardimex.zip");
    params.ProductURL = addresses.Product(QStringLiteral("/download"));
    params.UpgradeURL = addresses.Product(QStringLiteral("/majorupgrade"));
    params.PackageManaged = TSelfUpdater::IsPackageManaged(TSelfUpdater::RunningProgramPath());
    params.TimeoutMs = addresses.TimeoutMs;

    const auto start = [&](const TSelfUpdater::TFinished &finished) {
        return TSelfUpdater::CheckForUpdate(params, std::make_shared<TSettingsStore>(m_storage),
            std::make_shared<TWindowUpdateUi>(m_window), TSelfUpdater::ProceedFactory(), this, finished);
    };
    if (!m_quiet) {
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

void TStartupWork::checkForUpdate(bool silent, bool atstart)
{
    if (silent && atstart && !m_quiet) {
        runAfterShown(m_window, [guard = QPointer<TStartupWork>(this)] {
            if (guard)
                guard->startUpdateCheck(true, true);
        });
        return;
    }
    startUpdateCheck(silent, atstart);
}
