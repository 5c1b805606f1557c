// SPDX-License-Identifier: GPL-3.0-or-later
#include "VersionInfo.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace VersionInfo {

QString fileVersion()
{
    return QStringLiteral(CARDIMEX_VERSION);
}

QString originTag(const QString &originFilePath)
{
    QFile file(originFilePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The first line only; a tag written with Windows line ends still ends at the CR.
    QByteArray line = file.readLine(4096);
    const QString text = QString::fromUtf8(line).left(50);
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

QString versionText(const QString &version, const QString &tag)
{
    return tag.isEmpty() ? version : version + u'-' + tag;
}

QString programVersionText()
{
    static const QString text = [] {
        const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        const QString tag
            = folder.isEmpty() ? QString() : originTag(QDir(folder).filePath(QStringLiteral("origin.txt")));
        return versionText(fileVersion(), tag);
    }();
    return text;
}

} // namespace VersionInfo
