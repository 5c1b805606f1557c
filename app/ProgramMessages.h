// SPDX-License-Identifier: GPL-3.0-or-later
// The program's messages: every message box text (errors, questions and their buttons,
// results), status-bar and progress text and file-dialog filter of the window, in one
// translatable object, section "TProgramMessages", keys 20001 to 20999. It registers with
// the translator when first used (the program uses it before its window is built) and
// lives until the program ends, so a message shown at any time is in the chosen language.
//
// Calls read as Msg(TProgramMessages::CannotOpenFile, name) and
// MsgCount(TProgramMessages::ContactCount, n): placeholders %1 ... %9 are filled by number,
// and a count text's form is chosen by the language's plural rule (Plural.h), its %1
// being the count in the language's number format.
//
// Texts of the engine libraries (vcard/, workbook/, convert/) are shared with the English
// command-line converter and stay English: the window puts a translated lead-in line
// above them (CannotOpenFile, CannotWriteFile).
#pragma once

#include "ITranslatable.h"
#include "TextTable.h"

#include <QLocale>
#include <QObject>
#include <QStringList>

class TProgramMessages final : public QObject, public ITranslatable
{
    Q_OBJECT
    Q_INTERFACES(ITranslatable)
public:
    enum TKey : quint16 {
        // Buttons shared by several questions
        Cancel = 20001,

        // Opening files
        CannotOpenFile = 20101,
        NotAVCardFile = 20102,
        FolderNotVCardFile = 20103,
        FileDoesNotExist = 20104,
        ReadingFile = 20105,
        ListingContacts = 20106,
        OpeningReplacesContacts = 20107,
        DiscardAndOpen = 20108,
        NoContactFound = 20109,
        FileEndsInsideCard = 20110,

        // Converting
        CannotWriteFile = 20201,
        ClipboardRefused = 20202,
        LossyCodePageQuestion = 20203,
        SaveAsUtf8 = 20204,
        KeepAsItIs = 20205,
        HiddenTickedQuestion = 20206,
        ConvertContactsButton = 20207,
        CopiedToClipboard = 20208,
        WroteToFile = 20209,
        WritingFile = 20210,
        SaveAgainAsUtf8 = 20211,
        ColumnsLeftOut = 20212,
        XlsRowLimit = 20213,
        SaveAsXlsx = 20214,
        ReplaceLoadedFile = 20215,
        ReplaceButton = 20216,
        TooLongForCell = 20217,

        // File dialog filters (the patterns are added by the program)
        VCardFiles = 20301,
        AllFiles = 20302,
        CsvFiles = 20303,
        ExcelWorkbooks = 20304,
        Excel97Workbooks = 20305,

        // The contact list and its counts in the status bar
        NoContacts = 20401,
        ContactCount = 20402,
        ShownCount = 20403,
        TickedCount = 20404,
        ChangedHere = 20405,

        // Changes typed into the detail form
        NotADate = 20501,
        ChangedContacts = 20502,
        ChangesNotWrittenBack = 20503,
        ClosingDropsChanges = 20504,
        DiscardAndClose = 20505,

        // Help
        GuideMissing = 20601,
        GuideNotOpened = 20602,
    };

    // The one instance, registered with the shared translator on first use.
    static TProgramMessages &instance();
    ~TProgramMessages() override;

    // A text with %1 ... %9 filled by number from args.
    QString text(TKey key, const QStringList &args = {}) const;
    // A count text: the form for n by the plural rule of the text's language, %1 the count
    // in the number format, %2 ... filled from more.
    QString count(TKey key, qint64 n, const QStringList &more = {}) const;
    // A count text whose count is not %1: the form for n, %1 ... filled from args.
    QString plural(TKey key, qint64 n, const QStringList &args) const;
    // n in the number format of the messages.
    QString number(qint64 n) const;
    // The number format: the user's regional settings when they are of the chosen language
    // (or English is shown), else the chosen language's locale: "100.000" in German, also
    // for a German text shown on a desktop set to English.
    QLocale numberLocale() const;

    // A lead-in line above a detail from the engine (which stays English), unless the
    // detail already begins with it.
    static QString withDetail(const QString &leadIn, const QString &detail);
    // A file-dialog filter of one caption and its patterns, in the "caption|patterns" form
    // of TFileDialog ("vCard files|*.vcf;*.vcard").
    QString filter(TKey caption, const QString &patterns) const;
    // The open dialog's filters: vCard files, then all files.
    QString vCardOpenFilter() const;

    // The built-in texts and the current ones (the key tests list them).
    const TTextTable &table() const { return m_texts; }

    // ITranslatable
    void PreTranslate() override;
    void Translate(quint16 iKey, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TProgramMessages"); }
    void PostTranslate() override;

signals:
    // A translation pass has ended: texts shown for a while (the counts) are set again.
    void translated();

private:
    TProgramMessages();

    // The language whose plural rule picks the form of key's text.
    QString pluralLanguage(TKey key) const;

    TTextTable m_texts;
    QString m_language = QStringLiteral("default"); // the translator's language at the last pass
    bool m_anyTranslated = false; // whether the last pass set any text
};

// Shorthands: the messages' text of key with its arguments, and a count text.
template <typename... Args> QString Msg(TProgramMessages::TKey key, const Args &...args)
{
    return TProgramMessages::instance().text(key, QStringList { QString(args)... });
}
template <typename... Args> QString MsgCount(TProgramMessages::TKey key, qint64 n, const Args &...more)
{
    return TProgramMessages::instance().count(key, n, QStringList { QString(more)... });
}
// n in the messages' number format.
QString MsgNumber(qint64 n);
