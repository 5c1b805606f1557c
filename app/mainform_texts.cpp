// SPDX-License-Identifier: GPL-3.0-or-later
// The main window in the user's language: its texts (section "TfmCardimex"), which each
// part shows in its retranslate, the passes of the translator, and the Language menu.
#include "mainform_texts.h"

#include "AppSettings.h"
#include "ContactListPart.h"
#include "ContactPropertiesView.h"
#include "ConvertPanel.h"
#include "DetailFormPart.h"
#include "ExportPreview.h"
#include "FileBar.h"
#include "PhotoView.h"
#include "ProgramLanguage.h"
#include "SourcePage.h"
#include "StartupWork.h"
#include "mainform.h"
#include "translator.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <algorithm>
#include <iterator>

const TTextTable &MainFormBuiltInTexts()
{
    using namespace MainText;
    static const TTextTable table {
        { File, "&File", "menu; & marks the Alt key letter, one letter per menu bar" },
        { Open, "&Open...", "File menu: opens vCard files through the open dialog; & marks the Alt key letter" },
        { OpenRecent, "Open &Recent", "File menu: the files opened last" },
        { ConvertCommand, "&Convert...",
            "File menu: asks for a file, then writes the checked contacts in the output format chosen" },
        { ConvertToClipboardCommand, "&Convert",
            "File menu, with the clipboard as the output: copies the checked contacts at once" },
        { ClearRecentList, "&Clear List", "Open Recent menu: forgets the files opened last" },
        { ReopenWithEncoding, "Reopen with &Encoding",
            "File menu: reads the file again, its 8-bit text in the code page chosen" },
        { AutomaticEncoding, "&Automatic",
            "Reopen with Encoding: UTF-8 where the file is, else the system's code page" },
        { Exit, "&Quit", "File menu: closes the program" },
        { Edit, "&Edit", "menu" },
        { CheckAll, "Check &All", "ticks every contact of the list" },
        { UncheckAll, "U&ncheck All" },
        { InvertChecks, "&Invert Checks" },
        { CheckShown, "Check &Shown", "ticks the contacts the filter shows" },
        { UncheckShown, "Uncheck S&hown" },
        { FilterContacts, "&Filter Contacts", "puts the cursor in the filter field above the list" },
        { RevertContact, "&Revert Changes",
            "Edit menu: puts the shown contact back as it was read from the file; the words of the button Revert "
            "Changes" },
        { RevertContactTip, "Put the shown contact back as it was read from the file" },
        { RemoveFromList, "Re&move from List",
            "Edit menu (Delete): the selected contacts leave the list, not their file" },
        { UndoRemove, "&Undo", "Edit menu (Ctrl+Z): puts the contacts removed last back in the list" },
        { Language, "&Language", "menu listing the languages, each in its own words" },
        { View, "&View", "menu" },
        { SortBy, "&Sort By", "View menu: the orders of the contact list" },
        { SortByName, "&Name", "Sort By: the name the list shows" },
        { quint16(SortByName + 1), "&Family Name" },
        { quint16(SortByName + 2), "&Given Name" },
        { quint16(SortByName + 3), "&E-mail Address" },
        { quint16(SortByName + 4), "&Phone Number" },
        { quint16(SortByName + 5), "&Company" },
        { Help, "&Help", "menu" },
        { OnlineGuide, "Cardimex &Handbook", "Help menu (F1): the user guide, online or installed with the program" },
        { CheckForUpdates, "Check for &Updates..." },
        { About, "&About Cardimex", "Help menu: the About box" },

        { ClearBeforeLoad, "Clear before load", "check box: opening a file replaces the contacts instead of adding" },
        { Browse, "Browse", "button beside the file name: the open dialog" },
        { ContactsPage, "Contact", "page: the selected contact's fields in boxes to type into" },
        { SourcePage, "Source", "page showing the selected contact's card as the file holds it" },
        { AllPropertiesPage, "All Properties", "page: every property of the selected contact, read-only" },
        { PreviewPage, "Preview", "page: the table Convert would write, before it is written" },
        { EmptyState, "Open a vCard file or drop it here", "in place of the contact list while nothing is loaded" },
        { ToolbarTitle, "Main Toolbar", "name of the toolbar (its context menu shows it)" },
        { FileAlreadyOpen, "The contacts of \"%1\" are in the list already. Add them again?",
            "asked when a file that is loaded is opened again to be added; %1: the file's name" },
        { AddAgain, "Add Again", "button: adds the contacts of a file that is loaded once more" },
        { MisdecodedNote,
            "The letters of %1 may be read in the wrong encoding (%2): choose another under File > Reopen with "
            "Encoding.",
            "status bar after opening an 8-bit file whose names look garbled; %1: the file's name, %2: the code page" },
        { ListColumnName, "Name", "contact list column" },
        { ListColumnEmail, "E-mail", "contact list column: the first e-mail address" },
        { ListColumnPhone, "Phone", "contact list column: the first telephone number" },
        { ListColumnCompany, "Company", "contact list column" },
        { quint16(FirstScript + 0), "Central European", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 1), "Cyrillic", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 2), "Western European", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 3), "Greek", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 4), "Turkish", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 5), "Hebrew", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 6), "Arabic", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 7), "Baltic", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 8), "Vietnamese", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 9), "Thai", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 10), "Japanese", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 11), "Chinese Simplified", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 12), "Korean", "Reopen with Encoding: a script, shown with its code page" },
        { quint16(FirstScript + 13), "Chinese Traditional",
            "Reopen with Encoding: a script, shown with its code page" },
        { ConvertShownOnly, "Convert Only the Shown Ones",
            "button of the question asked when the filter hides ticked contacts: writes the ticked contacts shown" },
        { FilterPlaceholder, "Filter", "grey hint in the empty filter field above the contact list" },
        { FilterTip,
            "Shows the contacts whose name, e-mail, telephone, company, address (street, city, postcode, region, "
            "country), note or category holds every word typed" },

        { fieldCaption(fcFullName), "Full name", "check box: sentence style, as KDE writes check boxes" },
        { fieldCaption(fcFirstName), "First name", "given name" },
        { fieldCaption(fcLastName), "Last name", "family name" },
        { fieldCaption(fcNickname), "Nickname" },
        { fieldCaption(fcEmailHome), "Personal email" },
        { fieldCaption(fcEmailWork), "Work email" },
        { fieldCaption(fcPhoneHome), "Home phone", "home telephone number (the column Home Phone)" },
        { fieldCaption(fcPhoneCell), "Cell phone", "mobile telephone number" },
        { fieldCaption(fcPhoneWork), "Work phone" },
        { fieldCaption(fcCompany), "Company" },
        { fieldCaption(fcJobTitle), "Job title", "the position held at work, not an honorific" },
        { fieldCaption(fcProfession), "Profession", "the person's occupation or role" },
        { fieldCaption(fcBirthdate), "Birth date" },
        { fieldCaption(fcWebsite), "Website" },
        { fieldCaption(fcHomeAddress), "Home address" },
        { fieldCaption(fcWorkAddress), "Work address" },
        { Street, "Street", "address part: street and house number" },
        { City, "City" },
        { PostalCode, "Postal code" },
        { Country, "Country" },
        { Photo, "Photo" },
        { RevertChanges, "Revert Changes", "button under the detail form" },
        { RevertChangesTip, "Put this contact back as it was read from the file" },
        { ColumnsHeading, "Columns to Write",
            "heading above the field check boxes: each ticked field is a column of the table" },

        { Output, "Output", "group caption: the format Convert writes" },
        { Clipboard, "Clipboard", "output choice: copy the table to the clipboard" },
        { ConvertButton, "Convert...", "button: asks for a file, then writes the checked contacts" },
        { ConvertToClipboardButton, "Convert",
            "button, with the clipboard as the output: copies the checked contacts at once" },
        { OutputLabel, "Output:", "toolbar: label before the output choice" },
        { Columns, "Columns", "name of the list choosing the columns (read by screen readers)" },
        { CardimexColumns, "Cardimex columns", "column layout: the columns ticked in the detail form" },
        { EveryField, "Every field", "column layout: a column for every field of the cards" },
        { ColumnsTip,
            "The field check boxes choose the columns of the Cardimex table; the other layouts have the columns the "
            "program that imports them expects." },
        { ColumnsLabel, "C&olumns:", "label of the layout choice; & marks the Alt key letter" },
        { FieldsIgnoredByLayout,
            "The %1 layout has the columns its program expects: the field boxes choose the columns of the Cardimex "
            "columns layout only.",
            "tooltip of the greyed field check boxes; %1: the layout's name (Google Contacts, Outlook, Every field)" },
        { FieldsIgnoredByVCard, "A vCard file holds every field: the field boxes choose the columns of a table.",
            "tooltip of the greyed field check boxes while the output is vCard" },
        { CsvEncoding, "CSV encoding", "name of the list choosing the encoding (read by screen readers)" },
        { LegacyCodePage, "Legacy code page", "encoding choice: the system's old 8-bit character set" },
        { Utf8WithBom, "UTF-8 with BOM" },
        { EncodingTip, "UTF-8 keeps every letter; spreadsheet programs recognise it by its byte-order mark (BOM)." },
        { EncodingLabel, "E&ncoding:", "label of the CSV encoding choice; & marks the Alt key letter" },
        { GuardFormulas, "&Guard formulas", "check box; & marks the Alt key letter" },
        { GuardFormulasTip,
            "A CSV or clipboard cell that a spreadsheet would run as a formula (\"=...\", \"@...\", \"+A1\") gets a "
            "leading apostrophe." },
        { VCardVersion, "vCard version", "name of the list choosing the version (read by screen readers)" },
        { VCardVersionLabel, "&Version:", "label of the vCard version choice; & marks the Alt key letter" },
        { PhotoOnTheWeb, "Photo on the web (%1), not downloaded", "%1: the web site the photo is on" },
    };
    return table;
}

void TfmCardimex::Translate(quint16 iKey, const QString &value)
{
    m_texts->apply(iKey, value);
}

QString TfmCardimex::GetTranslateSectionName() const
{
    return QStringLiteral("TfmCardimex");
}

void TfmCardimex::PreTranslate()
{
    m_texts->restoreBuiltIn();
}

void TfmCardimex::PostTranslate()
{
    retranslate();
}

void TfmCardimex::retranslate()
{
    using namespace MainText;
    const TTextTable &t = *m_texts;
    m_fileMenu->setTitle(t.text(File));
    m_recentMenu->setTitle(t.text(OpenRecent));
    m_languageMenu->setTitle(t.text(Language));
    m_viewMenu->setTitle(t.text(View));
    m_encodingMenu->setTitle(t.text(ReopenWithEncoding));
    QSet<QChar> usedLetters;
    for (QAction *action : m_encodingMenu->actions()) {
        if (action->isSeparator())
            continue;
        const int codePage = action->data().toInt();
        if (codePage == 0) {
            action->setText(t.text(AutomaticEncoding));
            const qsizetype amp = action->text().indexOf(u'&');
            if (amp >= 0 && amp + 1 < action->text().size())
                usedLetters.insert(action->text().at(amp + 1).toLower());
            continue;
        }
        // "&Hebrew (Windows-1255)": the script with an Alt key letter of its own, and the
        // code page's name.
        static const int order[] = { 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 874, 932, 936, 949, 950 };
        const int script = codePage == 28595 ? 1251 : codePage; // ISO-8859-5 is Cyrillic too
        const int index = int(std::find(std::begin(order), std::end(order), script) - std::begin(order));
        const QString name = codePage == 28595 ? QStringLiteral("ISO-8859-5")
            : codePage == 932                  ? QStringLiteral("Shift_JIS")
            : codePage == 936                  ? QStringLiteral("GBK")
            : codePage == 949                  ? QStringLiteral("EUC-KR")
            : codePage == 950                  ? QStringLiteral("Big5")
                                               : QStringLiteral("Windows-%1").arg(codePage);
        QString caption = QStringLiteral("%1 (%2)").arg(t.text(quint16(FirstScript + index)), name);
        for (qsizetype i = 0; i < caption.size(); ++i) {
            if (caption.at(i).isLetterOrNumber() && !usedLetters.contains(caption.at(i).toLower())) {
                usedLetters.insert(caption.at(i).toLower());
                caption.insert(i, u'&');
                break;
            }
        }
        action->setText(caption);
    }
    m_helpMenu->setTitle(t.text(Help));
    for (const auto &[action, caption] : m_commands)
        action->setText(t.text(caption));
    m_pages->setTabText(m_pages->indexOf(m_contactsPage), t.text(ContactsPage));
    m_pages->setTabText(m_pages->indexOf(m_source), t.text(SourcePage));
    m_pages->setTabText(m_pages->indexOf(m_properties), t.text(AllPropertiesPage));
    m_pages->setTabText(m_pages->indexOf(m_preview), t.text(PreviewPage));
    // Every tab's title in sight, in every language: the pages are never narrower.
    m_pages->setMinimumWidth(std::max(300, m_pages->tabBar()->sizeHint().width() + 8));
    m_photo->setWebNoteFormat(t.text(PhotoOnTheWeb));
    m_toolBar->setWindowTitle(t.text(ToolbarTitle));
    m_outputLabel->setText(t.text(OutputLabel));
    m_fileBar->retranslate();
    m_contacts->retranslate();
    m_details->retranslate();
    m_convert->retranslate();
    m_details->showFieldChoicesApply(m_convert->fieldChoicesIgnoredReason());

    // The language's check follows the translator, whoever changed it.
    const QString current = Translator().Language();
    QAction *english = nullptr;
    bool found = false;
    for (QAction *a : m_languageMenu->actions()) {
        const QString name = a->data().toString();
        if (name == ProgramLanguage::english())
            english = a;
        a->setChecked(name == current);
        found = found || name == current;
    }
    // A stored language whose file is gone shows English.
    if (!found && english)
        english->setChecked(true);
}

void TfmCardimex::buildLanguageMenu()
{
    m_languageMenu->setObjectName(QStringLiteral("Language1"));
    menuBar()->addMenu(m_languageMenu);
    auto *group = new QActionGroup(m_languageMenu);
    group->setExclusive(true);
    QSet<QChar> usedLetters;
    for (const TLanguageChoice &choice : ProgramLanguage::available(Translator().PathList())) {
        // Each language's own name with an Alt key letter of its own: its first letter
        // not taken by a language above ("&English", "E&spañol").
        QString caption = choice.caption;
        caption.replace(u'&', QStringLiteral("&&"));
        qsizetype at = -1;
        for (qsizetype i = 0; i < caption.size() && at < 0; ++i) {
            if (caption.at(i).isLetter() && !usedLetters.contains(caption.at(i).toLower()))
                at = i;
        }
        if (at >= 0) {
            usedLetters.insert(caption.at(at).toLower());
            caption.insert(at, u'&');
        }
        QAction *action = m_languageMenu->addAction(caption);
        action->setObjectName(QStringLiteral("Language_") + choice.name);
        action->setData(choice.name);
        action->setCheckable(true);
        group->addAction(action);
    }
}

void TfmCardimex::SetProgramLanguage(const QString &language)
{
    // Stored first: a language file that turns out unreadable is still the user's choice,
    // and the error says which file to mend.
    m_storage->WriteString(QStringLiteral("language"), language);
    m_storage->Flush();
    ApplyQtLanguage(language);
    Translator().SetLanguage(language);
}

void TfmCardimex::ApplyQtLanguage(const QString &language)
{
    TStartupWork::applyQtLanguage(language);
}
