// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserGuide.h"

#include "ProgramMessages.h"
#include "UiServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace UserGuide {

QStringList installedGuideCandidates(const QString &programFolder)
{
    if (programFolder.isEmpty())
        return {};
    return { QDir::cleanPath(programFolder + QStringLiteral("/../share/cardimex/help/index.html")),
        QDir::cleanPath(programFolder + QStringLiteral("/help/index.html")) };
}

QString installedGuide(const QString &programFolder)
{
    for (const QString &candidate : installedGuideCandidates(programFolder)) {
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return QString();
}

QString guideAddress(const QString &onlineGuide, const QString &programFolder)
{
    if (!onlineGuide.trimmed().isEmpty())
        return onlineGuide.trimmed();
    const QString installed = installedGuide(programFolder);
    return installed.isEmpty() ? QString() : QUrl::fromLocalFile(installed).toString();
}

bool openGuide(const QString &onlineGuide, const QString &programFolder)
{
    const QString address = guideAddress(onlineGuide, programFolder);
    const TProgramMessages &messages = TProgramMessages::instance();
    if (address.isEmpty()) {
        const QStringList places = installedGuideCandidates(programFolder);
        ShowAppMessage(messages.text(TProgramMessages::GuideMissing,
                           { QDir::toNativeSeparators(places.isEmpty() ? QString() : places.constFirst()) }),
            QString(), mkError);
        return false;
    }
    if (UiServices::current().OpenURL(address))
        return true;
    ShowAppMessage(messages.text(TProgramMessages::GuideNotOpened, { address }), QString(), mkError);
    return false;
}

bool openGuide(const QString &onlineGuide)
{
    return openGuide(onlineGuide, QCoreApplication::applicationDirPath());
}

} // namespace UserGuide
