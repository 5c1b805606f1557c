// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpdateCheck.h"
#include "SelfUpdater.h"

#include <cmath>

// The longest version file read: it holds two short lines.
static constexpr qint64 maxVersionFileBytes = 64 * 1024;

TUpdateProceedProc FailingProceed()
{
    return [](const TUpdateProgressProc &, const TUpdateCancelProc &, const TUpdateFailureProc &failure) {
        if (failure)
            failure();
        return false;
    };
}

// ---------------------------------------------------------------------------------------
// Versions

namespace {

struct TVersionPart
{
    bool numbered = false;
    QStringView digits; // without leading zeros
    QStringView rest;
};

TVersionPart splitPart(QStringView part)
{
    TVersionPart result;
    qsizetype end = 0;
    while (end < part.size() && part[end].isDigit() && part[end].unicode() < 128)
        ++end;
    result.numbered = end > 0;
    qsizetype start = 0;
    while (start < end - 1 && part[start] == u'0')
        ++start;
    result.digits = part.sliced(start, end - start);
    result.rest = part.sliced(end);
    return result;
}

int comparePart(QStringView a, QStringView b)
{
    const TVersionPart x = splitPart(a);
    const TVersionPart y = splitPart(b);
    if (x.numbered != y.numbered)
        return x.numbered ? -1 : 1;
    if (x.numbered) {
        // Any number of digits: compared by length, then digit by digit.
        if (x.digits.size() != y.digits.size())
            return x.digits.size() < y.digits.size() ? -1 : 1;
        if (const int c = x.digits.compare(y.digits); c != 0)
            return c;
    }
    return x.rest.compare(y.rest);
}

} // namespace

namespace UpdateVersions {

int Compare(const QString &a, const QString &b)
{
    // The empty version (a version file without one) is older than any.
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() == b.isEmpty() ? 0 : (a.isEmpty() ? -1 : 1);
    const QList<QStringView> x = QStringView(a).split(u'.');
    const QList<QStringView> y = QStringView(b).split(u'.');
    for (qsizetype i = 0; i < std::min(x.size(), y.size()); ++i)
        if (const int c = comparePart(x[i], y[i]); c != 0)
            return c < 0 ? -1 : 1;
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

QString MajorVersion(const QString &version)
{
    const qsizetype dot = version.indexOf(u'.');
    return dot < 0 ? version : version.left(dot);
}

} // namespace UpdateVersions

// ---------------------------------------------------------------------------------------
// The schedule

namespace UpdateSchedule {

bool IsDue(TDateTime now, const QString &lastUpdate)
{
    bool ok = false;
    const qint64 day = lastUpdate.toLongLong(&ok);
    const double last = ok ? double(day) : std::floor(now) - 31;
    return now - last > 30;
}

TStep Decide(bool silent, bool atstart, const TUpdateSettings &settings)
{
    if (!silent)
        return { true, true };
    if (atstart)
        return { settings.DoQuietly, false };
    return { !settings.DoQuietly, true };
}

} // namespace UpdateSchedule

// ---------------------------------------------------------------------------------------
// The check

static QString todayText()
{
    return QString::number(static_cast<qint64>(std::floor(DateTime::now())));
}

TSelfUpdater::TSelfUpdater(std::shared_ptr<IUpdateUi> ui, TProceedFactory proceed, QObject *context)
    : QObject(context)
    , m_ui(std::move(ui))
    , m_proceed(std::move(proceed))
{ }

TSelfUpdater *TSelfUpdater::CheckForUpdate(const TUpdateCheckParams &params, const std::shared_ptr<IUpdateStore> &store,
    const std::shared_ptr<IUpdateUi> &ui, TProceedFactory proceed, QObject *context, const TFinished &finished)
{
    if (HttpsAddressOrEmpty(params.VersionURL).isEmpty())
        return nullptr;
    if (params.Silent && !UpdateSchedule::IsDue(DateTime::now(), store->ReadString(QStringLiteral("lastupdate"))))
        return nullptr;
    TUpdateSettings settings;
    settings.DoChecks = store->ReadBoolean(QStringLiteral("checkupdates"), true);
    settings.DoQuietly = store->ReadBoolean(QStringLiteral("checkupdatesquietly"), false);
    const UpdateSchedule::TStep step = UpdateSchedule::Decide(params.Silent, params.AtStart, settings);
    if (!step.GoOn)
        return nullptr;
    if (step.Ask) {
        const bool check = ui->AskToCheck(settings);
        store->WriteBoolean(QStringLiteral("checkupdates"), settings.DoChecks);
        store->WriteBoolean(QStringLiteral("checkupdatesquietly"), settings.DoQuietly);
        store->Flush();
        if (!check) {
            store->WriteString(QStringLiteral("lastupdate"), todayText());
            store->Flush();
            return nullptr;
        }
    }

    // The user waits for the answer when asked or when the check was a command.
    const bool waiting = step.Ask || !params.Silent;
    auto *checker = new TSelfUpdater(ui, std::move(proceed), context);
    if (waiting) {
        ui->BeginChecking([guard = QPointer<TSelfUpdater>(checker)] {
            if (guard)
                guard->Cancel();
        });
        checker->m_fetched = [ui] { ui->EndChecking(); };
    }
    checker->DoUpdate(params, [checker, store, ui, waiting, finished](int result) {
        store->WriteString(QStringLiteral("lastupdate"), todayText());
        store->Flush();
        if (waiting && result == urUpToDate)
            ui->ShowResult(urUpToDate);
        else if (waiting && result == urFailed)
            ui->ShowResult(urFailed);
        checker->deleteLater();
        if (finished)
            finished(result);
    });
    return checker;
}

void TSelfUpdater::DoUpdate(const TUpdateCheckParams &params, std::function<void(int result)> done)
{
    m_exchange = THttpExchange::Get(params.VersionURL, params.TimeoutMs, maxVersionFileBytes, this,
        [this, params, done = std::move(done)](bool ok, const QByteArray &body) {
            m_exchange = nullptr;
            if (m_fetched)
                std::exchange(m_fetched, nullptr)();
            done(ok ? offer(params, ParseVersionFile(body)) : urNotChecked);
        });
}

void TSelfUpdater::Cancel()
{
    if (m_exchange)
        m_exchange->Abort();
}

int TSelfUpdater::offer(const TUpdateCheckParams &params, const TVersionInfo &info)
{
    if (UpdateVersions::Compare(info.Version, params.Version) <= 0)
        return urUpToDate;
    TUpdateOffer offer;
    offer.Version = info.Version;
    offer.Description = info.Description;
    if (UpdateVersions::Compare(
            UpdateVersions::MajorVersion(info.Version), UpdateVersions::MajorVersion(params.Version))
        > 0) {
        // A new major version is not installed over this one: the upgrade page says how
        // to get it. Without a page to show there is nothing to offer.
        const QString upgradeURL = WebAddressOrEmpty(params.UpgradeURL);
        if (upgradeURL.isEmpty())
            return urNotChecked;
        offer.IsUpgrade = true;
        offer.LinkLabel = offer.LinkTarget = upgradeURL;
        offer.Action = [ui = m_ui, upgradeURL](
                           const TUpdateProgressProc &, const TUpdateCancelProc &, const TUpdateFailureProc &) {
            ui->OpenURL(upgradeURL);
            return true;
        };
        m_ui->ShowUpdate(offer);
        return urNotChecked;
    }
    offer.LinkLabel = offer.LinkTarget = WebAddressOrEmpty(params.ProductURL);
    if (params.PackageManaged) {
        // The package manager updates what it installed: the dialog says so and offers the
        // download page; nothing is downloaded or replaced here.
        offer.IsPackageManaged = true;
        offer.Action = [ui = m_ui, productURL = offer.LinkTarget](
                           const TUpdateProgressProc &, const TUpdateCancelProc &, const TUpdateFailureProc &) {
            if (!productURL.isEmpty())
                ui->OpenURL(productURL);
            return true;
        };
        m_ui->ShowUpdate(offer);
        return urNotChecked;
    }
    TUpdateInstall install;
    install.Version = info.Version;
    install.RunningVersion = params.Version;
    install.SetupURL = params.SetupURL;
    install.SetupName = params.SetupName;
    offer.Action = m_proceed ? m_proceed(install) : FailingProceed();
    if (!offer.Action)
        offer.Action = FailingProceed();
    switch (m_ui->ShowUpdate(offer)) {
    case saOK:
        return urStarted;
    case saAbort:
        return urFailed;
    default:
        return urNotChecked;
    }
}
