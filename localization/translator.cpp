// SPDX-License-Identifier: GPL-3.0-or-later
#include "translator.h"

#include "CardimexError.h"
#include "InstallerLanguage.h"
#include "LocaleFacts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <memory>

static const QString s_defaultLanguage = QStringLiteral("default");
static const QString s_fileExtension = QStringLiteral(".lng");

TTolvaneTranslator::TTolvaneTranslator(const QString &AppName)
    : FLanguage(s_defaultLanguage)
    , FCurrentLocale(LocaleFacts::LocaleUserDefault)
    , FAppName(AppName)
{ }

void TTolvaneTranslator::SetLanguage(const QString &Value)
{
    FLanguage = Value;
    // By index: a window may unregister another one (or itself) while it is translated.
    for (qsizetype i = 0; i < FTranslatedForms.size(); ++i)
        Translate(FTranslatedForms.at(i));
}

bool TTolvaneTranslator::Translate(ITranslatable *O)
{
    if (!O)
        return true;
    // Registered before the file is read: a window whose first pass fails on an unreadable
    // file still follows the next language change.
    if (!FTranslatedForms.contains(O))
        FTranslatedForms.append(O);
    // Copied: a window's Translate may set the language and so rebuild the parsed content.
    const QStringList *found = GetTranslateStrings(O->GetTranslateSectionName());
    const QStringList entries = found ? *found : QStringList();
    // After the file is read: a file that cannot be read leaves the window as it was.
    O->PreTranslate();
    for (const QString &line : entries) {
        const TLanguageEntry entry = LanguageFile::parseEntry(line);
        O->Translate(entry.key, entry.value);
    }
    O->PostTranslate();
    return true;
}

void TTolvaneTranslator::RemoveForm(ITranslatable *O)
{
    FTranslatedForms.removeAll(O);
}

void TTolvaneTranslator::LoadLanguageFile()
{
    FLanguageFileContent.clear();
    const QString path = sourcePath(FLanguage);
    if (!path.isEmpty())
        FLanguageFileContent = LanguageFile::parse(LanguageFile::linesFromBytes(readSource(path)));
}

const QStringList *TTolvaneTranslator::GetTranslateStrings(const QString &Name)
{
    LoadLanguageFile();
    if (const QStringList *entries = LanguageFile::findSection(FLanguageFileContent, Name))
        return entries;
    return LanguageFile::findSection(FLanguageFileContent, LanguageFile::DefaultSectionName);
}

QString TTolvaneTranslator::GetPathToWrite() const
{
    return FPathList.isEmpty() ? QString() : FPathList.first();
}

QString TTolvaneTranslator::GetFileName(const QString &aLang, const QString &aPath) const
{
    const QString language = aLang.isEmpty() ? FLanguage : aLang;
    if (!aPath.isEmpty())
        return aPath + language + s_fileExtension;
    QString candidate;
    for (const QString &folder : FPathList) {
        candidate = folder + language + s_fileExtension;
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return candidate;
}

void TTolvaneTranslator::GetLanguageFile(const QString &aLanguage, QStringList &list) const
{
    const QString path = sourcePath(aLanguage.isEmpty() ? FLanguage : aLanguage);
    if (!path.isEmpty())
        list = LanguageFile::linesFromBytes(readSource(path));
}

TTranlationLanguageFileType TTolvaneTranslator::GetTranslationType(const QString &aLanguage) const
{
    const QString language = aLanguage.isEmpty() ? FLanguage : aLanguage;
    if (QFileInfo(GetFileName(language)).isFile())
        return tlftFile;
    if (IsResourceLanguageFileAvailable(language))
        return tlftResource;
    return tlftNotAvailable;
}

bool TTolvaneTranslator::IsTranslationAvailable(const QString &aLanguage) const
{
    return GetTranslationType(aLanguage) != tlftNotAvailable;
}

QString TTolvaneTranslator::GetResourceLanguageName(const QString &aLang)
{
    QString name = aLang.toUpper();
    name.replace(u'-', u'_');
    return name;
}

QString TTolvaneTranslator::GetResourceLanguageFileName(const QString &aLang)
{
    return QStringLiteral("LNG_") + GetResourceLanguageName(aLang);
}

bool TTolvaneTranslator::IsResourceLanguageFileAvailable(const QString &aLang)
{
    return QFileInfo(resourcePath(aLang)).isFile();
}

int TTolvaneTranslator::GetInstallerLocale() const
{
    const std::optional<QString> stored = InstallerLanguage::storedValue(FAppName);
    if (!stored)
        return FCurrentLocale;
    return InstallerLanguage::localeIdFromText(*stored).value_or(FCurrentLocale);
}

QString TTolvaneTranslator::GetLanguageForLocale(int Locale, bool AddCountry) const
{
    // Without a language there is nothing to name: "-" or "-de" would only be looked up as
    // files nobody ships.
    const QString language = MyGetLocaleStr(Locale, LocaleFacts::LOCALE_SISO639LANGNAME, QString()).toLower();
    if (language.isEmpty() || !AddCountry)
        return language;
    return language + u'-' + MyGetLocaleStr(Locale, LocaleFacts::LOCALE_SISO3166CTRYNAME, QString()).toLower();
}

QString TTolvaneTranslator::GetDefaultAvailableLanguage() const
{
    const int installerLocale = GetInstallerLocale();
    const QString candidates[] = {
        GetLanguageForLocale(installerLocale, true),
        GetLanguageForLocale(installerLocale, false),
        GetLanguageForLocale(FCurrentLocale, true),
        GetLanguageForLocale(FCurrentLocale, false),
    };
    for (const QString &candidate : candidates) {
        // An empty name would mean "the current language" to IsTranslationAvailable.
        if (!candidate.isEmpty() && IsTranslationAvailable(candidate))
            return candidate;
    }
    return s_defaultLanguage;
}

QString TTolvaneTranslator::GetDefaultLanguage() const
{
    return GetLanguageForLocale(FCurrentLocale, true);
}

QString TTolvaneTranslator::GetDefaultCountry() const
{
    return MyGetLocaleStr(FCurrentLocale, LocaleFacts::LOCALE_SISO3166CTRYNAME, QString()).toLower();
}

TMyLocaleInfo TTolvaneTranslator::GetMyLocaleInfo(int LocaleID, bool CaptionCountry) const
{
    TMyLocaleInfo info;
    info.Language = MyGetLocaleStr(LocaleID, LocaleFacts::LOCALE_SISO639LANGNAME, QString()).toLower();
    info.Country = MyGetLocaleStr(LocaleID, LocaleFacts::LOCALE_SISO3166CTRYNAME, QString()).toLower();
    const QString nativeLanguage = MyGetLocaleStr(LocaleID, LocaleFacts::LOCALE_SNATIVELANGNAME, info.Language);
    if (CaptionCountry) {
        info.CountryLanguage = info.Language + u'-' + info.Country;
        const QString nativeCountry = MyGetLocaleStr(LocaleID, LocaleFacts::LOCALE_SNATIVECTRYNAME, info.Country);
        info.Caption = QStringLiteral("%1 - %2 ( %3 )").arg(info.Language, nativeLanguage, nativeCountry);
    } else {
        info.CountryLanguage = info.Language;
        info.Caption = QStringLiteral("%1 - %2").arg(info.Language, nativeLanguage);
    }
    return info;
}

QString TTolvaneTranslator::MyGetLocaleStr(int Locale, int LocaleType, const QString &Default)
{
    const QString value = LocaleFacts::localeString(Locale, LocaleType);
    return value.isEmpty() ? Default : value;
}

QString TTolvaneTranslator::resourcePath(const QString &aLang)
{
    return QStringLiteral(":/") + GetResourceLanguageFileName(aLang);
}

QByteArray TTolvaneTranslator::readSource(const QString &path)
{
    QFile file(path);
    QByteArray bytes;
    // A language file holds a few hundred short texts (tens of kilobytes); anything far
    // larger is not one, and reading it whole would take memory without bound.
    if (file.open(QIODevice::ReadOnly) && file.size() > MaxLanguageFileBytes)
        throw ETranslatorError(
            QStringLiteral("The language file \"%1\" is too large (%2 bytes; a language file has at most %3)")
                .arg(QDir::toNativeSeparators(path))
                .arg(file.size())
                .arg(MaxLanguageFileBytes));
    if (file.isOpen())
        bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ETranslatorError(QStringLiteral("Cannot read the language file \"%1\": %2")
                                   .arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

QString TTolvaneTranslator::sourcePath(const QString &aLanguage) const
{
    const QString fileName = GetFileName(aLanguage);
    if (QFileInfo(fileName).isFile())
        return fileName;
    const QString resource = resourcePath(aLanguage);
    if (QFileInfo(resource).isFile())
        return resource;
    return QString();
}

static QString &translatorAppName()
{
    static QString name;
    return name;
}

void SetTranslatorAppName(const QString &name)
{
    translatorAppName() = name;
}

static QString withSeparator(const QString &folder)
{
    return QDir::cleanPath(folder) + u'/';
}

QStringList DefaultLanguagePaths()
{
    QStringList paths;
    const QString programFolder = QCoreApplication::applicationDirPath();
    if (!programFolder.isEmpty()) {
        paths.append(withSeparator(programFolder));
        paths.append(withSeparator(programFolder + QStringLiteral("/../share/cardimex/lng")));
    }
    const QString userData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!userData.isEmpty())
        paths.append(withSeparator(userData + QStringLiteral("/cardimex/lng")));
    paths.removeDuplicates();
    return paths;
}

void TranslateQuietly(ITranslatable *window)
{
    try {
        Translator().Translate(window);
    } catch (const CardimexError &) { }
}

TTolvaneTranslator &Translator()
{
    static const std::unique_ptr<TTolvaneTranslator> shared = [] {
        auto translator = std::make_unique<TTolvaneTranslator>(translatorAppName());
        translator->PathList().append(DefaultLanguagePaths());
        translator->SetLanguage(translator->GetDefaultAvailableLanguage());
        return translator;
    }();
    return *shared;
}
