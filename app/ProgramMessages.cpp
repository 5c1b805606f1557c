// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramMessages.h"

#include "CardimexError.h"
#include "Plural.h"
#include "RegionalSettings.h"
#include "translator.h"

namespace {

// A text with "|" holds its plural forms: English one|other, each language its own
// categories in CLDR order (Polish and Russian: one|few|many|other).
// Lines of one message that a box shows apart are separate keys: an entry is one line.
TTextTable builtInTexts()
{
    using M = TProgramMessages;
    return TTextTable {
        { M::Cancel, "Cancel", "button" },

        { M::CannotOpenFile,
            "Cannot open \"%1\":", "%1 is the file's name; the reason follows on the next line, in English" },
        { M::NotAVCardFile, "\"%1\" is neither a vCard file nor an address list. Nothing was opened." },
        { M::FolderNotVCardFile, "\"%1\" is a folder, not a vCard file. Nothing was opened." },
        { M::FileDoesNotExist, "\"%1\" does not exist. Nothing was opened." },
        { M::ReadingFile, "Reading %1...", "status bar while a file loads; %1 is the file's name" },
        { M::ListingContacts, "Listing contacts...", "status bar" },
        { M::OpeningReplacesContacts, "Opening \"%1\" replaces the loaded contacts.",
            "follows \"You changed ... in this window.\"" },
        { M::DiscardAndOpen, "Discard and Open", "button: drop the typed changes and open the file" },
        { M::NoContactFound, "No contact found in \"%1\". Nothing was opened.", "%1 is the file's name" },
        { M::FileEndsInsideCard,
            "\"%1\" ends inside a card: the card that begins on line %2 has no END:VCARD line. The contacts were "
            "loaded as read.",
            "%1 is the file's name, %2 a line number; END:VCARD is the line that ends a card, not translated" },

        { M::CannotWriteFile, "Cannot write to this file. Please try another file name or folder",
            "the reason follows on the next line, in English" },
        { M::ClipboardRefused, "Cannot copy to the clipboard: it did not take the text." },
        { M::LossyCodePageQuestion,
            "%1 of %2 contact holds letters that the code page %3 cannot represent; in \"%4\" they were replaced by "
            "\"?\".|%1 of %2 contacts hold letters that the code page %3 cannot represent; in \"%4\" they were "
            "replaced by \"?\".",
            "plural forms by %2 (all contacts written); %3 is a number such as 1252, %4 the file's name" },
        { M::SaveAgainAsUtf8, "Save the file again as UTF-8, which keeps every letter?" },
        { M::ColumnsLeftOut,
            "%1 value has no column in the %2 columns and was left out of \"%3\"; \"%4\" keeps every value.|%1 values "
            "have no column in the %2 columns and were left out of \"%3\"; \"%4\" keeps every value.",
            "plural forms by %1; %2 is the chosen columns' name (Outlook), %3 the file's name, %4 the name of the "
            "columns with every field" },
        { M::TooLongForCell,
            "%1 value is longer than a workbook cell holds (32,767 characters) and was left out of \"%2\"; a CSV "
            "file keeps it.|%1 values are longer than a workbook cell holds (32,767 characters) and were left out of "
            "\"%2\"; a CSV file keeps them.",
            "plural forms by %1; %2 is the file's name; such a value is a photo's data or a very long note" },
        { M::XlsRowLimit,
            "An XLS sheet holds at most %2 contacts, fewer than the ticked ones (%1). Save them as an XLSX workbook "
            "instead?",
            "%1 is the number of ticked contacts, %2 the limit (65,535); asked before the save dialog" },
        { M::SaveAsXlsx, "Save as XLSX", "button" },
        { M::ReplaceLoadedFile,
            "The contacts shown were loaded from \"%1\". Replace that file with the converted copy?",
            "%1 is the file's name; asked after the save dialog, No is the default" },
        { M::ReplaceButton, "Replace", "button: replace the loaded file" },
        { M::SaveAsUtf8, "Save as UTF-8", "button" },
        { M::KeepAsItIs, "Keep as it is", "button: keep the file as written" },
        { M::HiddenTickedQuestion,
            "%1 contact is ticked and hidden by the filter \"%3\". Convert writes every ticked contact, shown or "
            "not.|%1 contacts are ticked, %2 of them hidden by the filter \"%3\". Convert writes every ticked "
            "contact, shown or not.",
            "plural forms by %1 (ticked contacts); %2 of them are hidden, %3 is the typed filter text" },
        { M::ConvertContactsButton, "Convert %1 Contact|Convert %1 Contacts", "button; plural forms by %1" },
        { M::CopiedToClipboard, "Copied %1 contact to the clipboard|Copied %1 contacts to the clipboard",
            "status bar; plural forms by %1" },
        { M::WroteToFile, "Wrote %1 contact to %2|Wrote %1 contacts to %2",
            "status bar; plural forms by %1, %2 is the file's name" },
        { M::WritingFile, "Writing %1...", "status bar while a workbook is written; %1 is the file's name" },

        { M::VCardFiles, "vCard files", "file dialog: the file types offered" },
        { M::AllFiles, "All files", "file dialog" },
        { M::CsvFiles, "CSV files", "file dialog" },
        { M::ExcelWorkbooks, "Excel workbooks", "file dialog: .xlsx files" },
        { M::Excel97Workbooks, "Excel 97-2003 workbooks", "file dialog: .xls files" },

        { M::NoContacts, "No contacts", "status bar before a file is loaded" },
        { M::ContactCount, "%1 contact|%1 contacts", "status bar: contacts loaded; plural forms by %1" },
        { M::ShownCount, "%1 shown|%1 shown", "status bar: contacts the filter shows; plural forms by %1" },
        { M::TickedCount, "%1 ticked|%1 ticked",
            "status bar: contacts with a check mark, which Convert writes; plural forms by %1" },
        { M::ChangedHere, "%1 (changed here)", "contact list: %1 is a contact edited in this window" },

        { M::NotADate, "Not a date: type the birth date as %1, for example %2. It is not taken.",
            "%1 is the date format (such as M/d/yyyy), %2 an example date" },
        { M::ChangedContacts, "You changed %1 contact in this window.|You changed %1 contacts in this window.",
            "plural forms by %1" },
        { M::ChangesNotWrittenBack,
            "Changes are never written back to the vCard file: to keep them, choose Cancel and convert the contacts "
            "first.",
            "\"Cancel\" is the button of key 20001 beside it" },
        { M::ClosingDropsChanges, "Closing the window drops the changes.",
            "follows \"You changed ... in this window.\"" },
        { M::DiscardAndClose, "Discard and Close", "button: drop the typed changes and close the window" },

        { M::GuideMissing, "The user guide is not installed (%1 is missing).",
            "Help without an online guide; %1: the guide's file" },
        { M::GuideNotOpened, "Cannot open the user guide: no program opened %1.",
            "%1: the guide's web address or file" },
    };
}

bool isEnglish(const QString &language)
{
    return language.isEmpty() || language == u"default" || language.startsWith(u"en");
}

} // namespace

TProgramMessages::TProgramMessages()
    : m_texts(builtInTexts())
{
    // A broken language file must not keep the program from starting: the messages
    // stay English until a language can be read.
    try {
        Translator().Translate(this);
    } catch (const CardimexError &) { }
}

TProgramMessages::~TProgramMessages()
{
    Translator().RemoveForm(this);
}

TProgramMessages &TProgramMessages::instance()
{
    static TProgramMessages messages;
    return messages;
}

QString TProgramMessages::text(TKey key, const QStringList &args) const
{
    return FillPlaceholders(m_texts.text(key), args);
}

QString TProgramMessages::count(TKey key, qint64 n, const QStringList &more) const
{
    return plural(key, n, QStringList { number(n) } + more);
}

QString TProgramMessages::plural(TKey key, qint64 n, const QStringList &args) const
{
    return FillPlaceholders(Plural::choose(pluralLanguage(key), m_texts.text(key), n), args);
}

QString TProgramMessages::number(qint64 n) const
{
    return numberLocale().toString(n);
}

QLocale TProgramMessages::numberLocale() const
{
    const QLocale regional = RegionalSettings::current().locale;
    if (!m_anyTranslated || isEnglish(m_language))
        return regional;
    const QLocale chosen = Plural::locale(m_language);
    return chosen.language() == regional.language() ? regional : chosen;
}

QString TProgramMessages::withDetail(const QString &leadIn, const QString &detail)
{
    if (detail.isEmpty() || detail.startsWith(leadIn))
        return detail.isEmpty() ? leadIn : detail;
    return leadIn + u'\n' + detail;
}

QString TProgramMessages::filter(TKey caption, const QString &patterns) const
{
    return text(caption) + u'|' + patterns;
}

QString TProgramMessages::vCardOpenFilter() const
{
    // The names the window opens without looking inside (NotAVCardFileReason).
    return filter(VCardFiles, QStringLiteral("*.vcf;*.vcr;*.vcard")) + u'|' + filter(AllFiles, QStringLiteral("*"));
}

QString TProgramMessages::pluralLanguage(TKey key) const
{
    return m_texts.translated(key) ? m_language : QStringLiteral("default");
}

void TProgramMessages::PreTranslate()
{
    m_texts.restoreBuiltIn();
    m_language = Translator().Language();
    m_anyTranslated = false;
}

void TProgramMessages::Translate(quint16 iKey, const QString &value)
{
    if (m_texts.apply(iKey, value))
        m_anyTranslated = true;
}

void TProgramMessages::PostTranslate()
{
    emit translated();
}

QString MsgNumber(qint64 n)
{
    return TProgramMessages::instance().number(n);
}
