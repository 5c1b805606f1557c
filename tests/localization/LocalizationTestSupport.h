// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the translator tests: a window double that records what the translator
// hands it, a folder of language files, and scoped replacements for the per-user
// configuration folder and the user's locale.
#pragma once

#include "ITranslatable.h"
#include "LocaleFacts.h"
#include "TestConfig.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <ostream>

// A translatable window: known keys map to its texts, put back to the built-in ones at the
// start of each pass; every delivered entry is recorded, and each pass's start and end in
// callLog ("<" before the section name for the start).
class FakeDialog : public ITranslatable
{
public:
    FakeDialog(const QString &section, const QMap<quint16, QString> &initialTexts, QStringList *callLog = nullptr)
        : m_section(section)
        , texts(initialTexts)
        , builtIn(initialTexts)
        , m_callLog(callLog)
    { }

    void PreTranslate() override
    {
        ++preTranslateCount;
        receivedBeforePass = received.size();
        texts = builtIn;
        if (m_callLog)
            m_callLog->append(u'<' + m_section);
    }

    void Translate(quint16 iKey, const QString &value) override
    {
        received.append({ iKey, value });
        const auto it = texts.find(iKey);
        if (it != texts.end())
            *it = value;
    }
    QString GetTranslateSectionName() const override { return m_section; }
    void PostTranslate() override
    {
        ++postTranslateCount;
        if (m_callLog)
            m_callLog->append(m_section);
    }

    QString m_section;
    QMap<quint16, QString> texts;
    QMap<quint16, QString> builtIn;
    QList<QPair<quint16, QString>> received;
    qsizetype receivedBeforePass = -1; // received.size() when the last pass began
    int preTranslateCount = 0;
    int postTranslateCount = 0;
    QStringList *m_callLog;
};

// The update-check question's keys and built-in English texts.
inline QMap<quint16, QString> updateCheckTexts()
{
    return { { 64001, QStringLiteral("Check for updates") },
        { 64002, QStringLiteral("Would you like to check if an updated version is available?") },
        { 64003, QStringLiteral("Check periodically and quietly") },
        { 64004, QStringLiteral("Remind to check for updates") }, { 64005, QStringLiteral("Check") },
        { 64006, QStringLiteral("Close") } };
}

// The Auto Update dialog's keys and built-in English texts.
inline QMap<quint16, QString> selfUpdateTexts()
{
    return { { 31001, QStringLiteral("Auto Update") }, { 31002, QStringLiteral("New version %s is available!") },
        { 31003, QStringLiteral("Additional details:") }, { 31004, QStringLiteral("Update Now") },
        { 31005, QStringLiteral("Later") }, { 31006, QStringLiteral("The application is up to date") },
        { 31007, QStringLiteral("Updates are not available at this moment") } };
}

inline QString fixturePath(const QString &name)
{
    return QStringLiteral(CARDIMEX_FIXTURES_DIR "/localization/") + name;
}

inline QByteArray fixtureBytes(const QString &name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Writes bytes to a file, creating its folder; false when that fails.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Points an environment variable at a fresh folder for the object's lifetime.
class ScopedFolderVariable
{
public:
    explicit ScopedFolderVariable(const char *name)
        : m_name(name)
        , m_old(qgetenv(name))
        , m_had(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, m_folder.path().toUtf8());
    }
    ~ScopedFolderVariable()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    QString path() const { return m_folder.path(); }

private:
    QTemporaryDir m_folder;
    const char *m_name;
    QByteArray m_old;
    bool m_had;
};

// Pins the user's locale (identifier 1024) for the object's lifetime.
class ScopedUserLocale
{
public:
    explicit ScopedUserLocale(const QLocale &locale) { LocaleFacts::setUserDefaultLocale(locale); }
    ~ScopedUserLocale() { LocaleFacts::setUserDefaultLocale(std::nullopt); }
};

// Failure messages show texts, not UTF-16 code units.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
