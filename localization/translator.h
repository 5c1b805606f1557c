// SPDX-License-Identifier: GPL-3.0-or-later
// The shared translator: picks the language, finds and parses its file, hands each
// registered window the entries of its section and re-translates the registered
// windows when the language changes. Windows take part through ITranslatable.
#pragma once

#include "ITranslatable.h"
#include "LanguageFile.h"

#include <QList>
#include <QString>
#include <QStringList>

// Where a language's texts come from.
enum TTranlationLanguageFileType { tlftFile, tlftResource, tlftNotAvailable };

// Names and caption of one locale, as a language menu shows it.
struct TMyLocaleInfo
{
    quint32 LocaleID = 0;
    QString Language;
    QString Country;
    QString CountryLanguage;
    QString Caption;
};

class TTolvaneTranslator
{
public:
    explicit TTolvaneTranslator(const QString &AppName);

    QString Language() const { return FLanguage; }
    // Sets the language, unchecked, and re-translates every registered window in order,
    // also when the language has no file ("default"): each pass starts from English.
    void SetLanguage(const QString &Value);

    // Translates one window (PreTranslate, the entries of its section, PostTranslate) and
    // registers it (once); a null window does nothing. Always true.
    bool Translate(ITranslatable *O);
    // Unregisters a window; later language changes no longer reach it.
    void RemoveForm(ITranslatable *O);
    // The registered windows in registration order.
    const QList<ITranslatable *> &TranslatedForms() const { return FTranslatedForms; }

    // Parses the current language's file (or resource); throws ETranslatorError when unreadable.
    void LoadLanguageFile();
    // The parsed content of the last LoadLanguageFile.
    const TLanguageFileContent &LanguageFileContent() const { return FLanguageFileContent; }
    // Reads the file anew; the entries of section Name, else of "---default---", else nullptr.
    const QStringList *GetTranslateStrings(const QString &Name);

    // Folders searched for language files, each ending in a separator, in search order.
    QStringList &PathList() { return FPathList; }
    const QStringList &PathList() const { return FPathList; }
    // The first folder of PathList, or empty.
    QString GetPathToWrite() const;

    // The file of a language (empty: the current one): in aPath, else the first existing in PathList.
    QString GetFileName(const QString &aLang = QString(), const QString &aPath = QString()) const;
    // The raw lines of a language's file or resource; list is untouched when there is neither.
    void GetLanguageFile(const QString &aLanguage, QStringList &list) const;
    TTranlationLanguageFileType GetTranslationType(const QString &aLanguage = QString()) const;
    bool IsTranslationAvailable(const QString &aLanguage = QString()) const;

    // "pt-br" -> "PT_BR".
    static QString GetResourceLanguageName(const QString &aLang);
    // "pt-br" -> "LNG_PT_BR".
    static QString GetResourceLanguageFileName(const QString &aLang);
    // Whether the Qt resource ":/LNG_..." of that language exists.
    static bool IsResourceLanguageFileAvailable(const QString &aLang);

    // The installer's locale identifier, or FCurrentLocale when none is stored or readable.
    int GetInstallerLocale() const;
    // "de", or with AddCountry "de-de"; missing items give empty texts.
    QString GetLanguageForLocale(int Locale, bool AddCountry) const;
    // The first language with a translation: installer's with country, alone; user's with
    // country, alone; otherwise "default".
    QString GetDefaultAvailableLanguage() const;
    QString GetDefaultLanguage() const;
    QString GetDefaultCountry() const;
    TMyLocaleInfo GetMyLocaleInfo(int LocaleID, bool CaptionCountry) const;
    // One locale information item (LocaleFacts::TLocaleInfoType), or Default when there is none.
    static QString MyGetLocaleStr(int Locale, int LocaleType, const QString &Default);

    // The largest language file read; a larger one is refused with an error naming it.
    static constexpr qint64 MaxLanguageFileBytes = 16 * 1024 * 1024;

private:
    static QString resourcePath(const QString &aLang);
    static QByteArray readSource(const QString &path);
    QString sourcePath(const QString &aLanguage) const;

    QString FLanguage;
    int FCurrentLocale;
    QString FAppName;
    QList<ITranslatable *> FTranslatedForms;
    TLanguageFileContent FLanguageFileContent;
    QStringList FPathList;
};

// A window's first pass when it is created: registers it with the shared translator and
// translates it; a language file that cannot be read leaves it in English (it is still
// registered, so a later language choice reaches it).
void TranslateQuietly(ITranslatable *window);

// Stores the application name the shared translator will be created with.
void SetTranslatorAppName(const QString &name);
// The shared translator, created on first use with the program's language folders and
// the default available language; it lives until the program ends.
TTolvaneTranslator &Translator();
// The folders the shared translator searches: the program's folder, the installed data
// folder (../share/cardimex/lng beside bin/) and the per-user data folder.
QStringList DefaultLanguagePaths();
