// SPDX-License-Identifier: GPL-3.0-or-later
// The Convert command of the main window: the output choice with its options (layout,
// CSV encoding, formula guard, vCard version), the save dialog, and the four writers (CSV
// file, clipboard, workbook, vCard file), all built on the conversion core.
#include "mainform.h"

#include "AppSettings.h"
#include "CardimexError.h"
#include "CodePage.h"
#include "Conversion.h"
#include "ProgramMessages.h"
#include "mainform_contactlist.h"
#include "mainform_texts.h"
#include "mainform_widgets.h"
#include "vCardWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum TOutputIndex { oiCsv, oiXlsx, oiXls, oiClipboard, oiVCard };

// Settings keys (section main) and the stored texts of the choices. The texts, not the
// list positions, are stored: a later list may order its items differently.
const QString outputKey = QStringLiteral("output");
const QString layoutKey = QStringLiteral("layout");
const QString encodingKey = QStringLiteral("csvencoding");
const QString guardKey = QStringLiteral("formulaguard");
const QString versionKey = QStringLiteral("vcardversion");
const QStringList outputNames = { QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("xls"),
    QStringLiteral("clipboard"), QStringLiteral("vcard") };
const QStringList encodingNames = { QStringLiteral("legacy"), QStringLiteral("utf-8-bom"), QStringLiteral("utf-8") };
const QStringList versionNames = { QStringLiteral("2.1"), QStringLiteral("3.0"), QStringLiteral("4.0") };
constexpr TvCardVersion versions[] = { vv21, vv30, vv40 };

// Selects the item whose stored text is name; leaves the box as it is for an unknown one.
void selectStored(QComboBox *box, const QStringList &names, const QString &name)
{
    const qsizetype index = names.indexOf(name.trimmed().toLower());
    if (index >= 0)
        box->setCurrentIndex(static_cast<int>(index));
}

// The checked contacts in list order (the list's display order).
QList<const TvContact *> checkedContacts(const TContactListModel &list)
{
    QList<const TvContact *> contacts;
    for (int row = 0; row < list.count(); ++row) {
        if (list.isChecked(row) && list.contact(row))
            contacts.append(list.contact(row));
    }
    return contacts;
}

QChar listSeparator()
{
    const QChar separator = RegionalSettings::current().listSeparator;
    return separator.isNull() ? QChar(u',') : separator;
}

TLayout chosenLayout(const TfmCardimex &window)
{
    return Layouts().value(window.cbLayout->currentIndex(), TLayout::Cardimex);
}

// Google and Outlook read comma-separated files whatever the regional settings say.
QChar textSeparator(const TfmCardimex &window)
{
    const TLayout layout = chosenLayout(window);
    return layout == TLayout::Google || layout == TLayout::Outlook ? QChar(u',') : listSeparator();
}

TTableColumns tableColumns(const TfmCardimex &window, const QList<const TvContact *> &contacts)
{
    return TTableColumns::forContacts(chosenLayout(window), contacts, window.CheckedFieldChoices());
}

// What the chosen columns could not hold (Outlook's fixed set), said once after the file
// is written, as the converter says it in its warning line.
void showLeftOut(const TfmCardimex &window, const TTableColumns &columns, const QList<const TvContact *> &contacts,
    const QString &fileName)
{
    const TTableColumns::Overflow overflow = columns.overflow(contacts);
    if (overflow.values == 0)
        return;
    const TProgramMessages &messages = TProgramMessages::instance();
    const int everyField = static_cast<int>(Layouts().indexOf(TLayout::All));
    ShowAppMessage(messages.plural(TProgramMessages::ColumnsLeftOut, overflow.values,
        { messages.number(overflow.values), window.cbLayout->currentText(), QFileInfo(fileName).fileName(),
            window.cbLayout->itemText(everyField) }));
}

// The message of a failed write: the window's sentence (translated) above the reason the
// writers give (English, as the command-line converter shows it).
QString writeFailure(const QString &reason)
{
    return TProgramMessages::withDetail(Msg(TProgramMessages::CannotWriteFile), reason);
}

// The save dialog offers the chosen output's own file type.
QString saveFilter(int output)
{
    const TProgramMessages &messages = TProgramMessages::instance();
    switch (output) {
    case oiXlsx:
        return messages.filter(TProgramMessages::ExcelWorkbooks, QStringLiteral("*.xlsx"));
    case oiXls:
        return messages.filter(TProgramMessages::Excel97Workbooks, QStringLiteral("*.xls"));
    case oiVCard:
        return messages.filter(TProgramMessages::VCardFiles, QStringLiteral("*.vcf;*.vcard"));
    default:
        return messages.filter(TProgramMessages::CsvFiles, QStringLiteral("*.csv"));
    }
}

// ChangeFileExt: the extension (from the last dot of the name part) replaced by e, or
// e added when the name has none.
QString withExtension(const QString &name, const QString &e)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot < 0 ? name : name.left(dot)) + e;
}

} // namespace

QWidget *TfmCardimex::buildConvertOptions()
{
    auto *options = new QWidget;
    options->setObjectName(QStringLiteral("paConvertOptions"));
    auto *layout = new QVBoxLayout(options);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    // No captions: the right panel is narrow and shares its height with the photo, so
    // each box's items say what they are, and only the options of the chosen output show.
    auto addBox = [&](const char *name, const QString &accessibleName, const QStringList &items) {
        auto *box = new QComboBox;
        box->setObjectName(QLatin1String(name));
        box->setAccessibleName(accessibleName);
        box->addItems(items);
        layout->addWidget(box);
        return box;
    };
    // The texts in the window's language (mainform_texts.cpp); product names stay as they are.
    const TTextTable &t = *m_texts;
    cbLayout = addBox("cbLayout", t.text(MainText::Columns),
        { t.text(MainText::CardimexColumns), QStringLiteral("Google Contacts"), QStringLiteral("Outlook"),
            t.text(MainText::EveryField) });
    cbLayout->setToolTip(t.text(MainText::ColumnsTip));
    cbEncoding = addBox("cbEncoding", t.text(MainText::CsvEncoding),
        { t.text(MainText::LegacyCodePage), t.text(MainText::Utf8WithBom), QStringLiteral("UTF-8") });
    cbEncoding->setToolTip(t.text(MainText::EncodingTip));
    // Until the user chooses: what the system's text files are (UTF-8 in a UTF-8 locale).
    cbEncoding->setCurrentIndex(static_cast<int>(Conversion::defaultCsvEncoding()));
    ckFormulaGuard = new QCheckBox(t.text(MainText::GuardFormulas));
    ckFormulaGuard->setObjectName(QStringLiteral("ckFormulaGuard"));
    ckFormulaGuard->setChecked(true);
    ckFormulaGuard->setToolTip(t.text(MainText::GuardFormulasTip));
    layout->addWidget(ckFormulaGuard);
    cbVCardVersion = addBox("cbVCardVersion", t.text(MainText::VCardVersion),
        { QStringLiteral("vCard 2.1"), QStringLiteral("vCard 3.0"), QStringLiteral("vCard 4.0") });
    cbVCardVersion->setCurrentIndex(1);

    // Every change is written through to the settings file at once, as the other settings are.
    auto store = [this](const QString &key, const QString &value) {
        if (m_storage)
            m_storage->WriteString(key, value);
    };
    connect(cbLayout, &QComboBox::activated, this, [this, store](int index) {
        const TLayout chosen = Layouts().value(index);
        store(layoutKey, LayoutName(chosen));
        // Google and Outlook do not read a legacy code page reliably: their CSV is UTF-8,
        // with the byte-order mark Outlook needs to recognise it.
        if (cbEncoding->currentIndex() == 0 && (chosen == TLayout::Google || chosen == TLayout::Outlook)) {
            cbEncoding->setCurrentIndex(chosen == TLayout::Google ? 2 : 1);
            store(encodingKey, encodingNames.value(cbEncoding->currentIndex()));
        }
    });
    connect(cbEncoding, &QComboBox::activated, this,
        [store](int index) { store(encodingKey, encodingNames.value(index)); });
    connect(cbVCardVersion, &QComboBox::activated, this,
        [store](int index) { store(versionKey, versionNames.value(index)); });
    connect(ckFormulaGuard, &QCheckBox::toggled, this, [this](bool on) {
        if (m_storage)
            m_storage->WriteBoolean(guardKey, on);
    });
    // The layout is for the tables, the encoding for the CSV file, the guard for the CSV
    // file and the clipboard, the version for the vCard file.
    auto showFor = [this](int output) {
        cbLayout->setVisible(output >= oiCsv && output <= oiClipboard);
        cbEncoding->setVisible(output == oiCsv);
        ckFormulaGuard->setVisible(output == oiCsv || output == oiClipboard);
        cbVCardVersion->setVisible(output == oiVCard);
    };
    const QList<QRadioButton *> buttons = rgOutput->findChildren<QRadioButton *>();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        connect(buttons.at(i), &QRadioButton::toggled, this, [store, showFor, i](bool on) {
            if (!on)
                return;
            store(outputKey, outputNames.value(i));
            showFor(static_cast<int>(i));
        });
    }
    showFor(rgOutput->ItemIndex());
    return options;
}

void TfmCardimex::restoreConvertOptions()
{
    const qsizetype output = outputNames.indexOf(m_storage->ReadString(outputKey).trimmed().toLower());
    if (output >= 0)
        rgOutput->SetItemIndex(static_cast<int>(output));
    const std::optional<TLayout> layout = LayoutByName(m_storage->ReadString(layoutKey).trimmed());
    if (layout)
        cbLayout->setCurrentIndex(static_cast<int>(Layouts().indexOf(*layout)));
    selectStored(cbEncoding, encodingNames, m_storage->ReadString(encodingKey));
    selectStored(cbVCardVersion, versionNames, m_storage->ReadString(versionKey));
    ckFormulaGuard->setChecked(m_storage->ReadBoolean(guardKey, true));
}

void TfmCardimex::btSaveClick()
{
    const int index = rgOutput ? rgOutput->ItemIndex() : -1;
    if (!ConfirmConvertCount())
        return;
    if (index == oiClipboard) {
        SaveToClipBoard();
        return;
    }
    static const char *const extensions[] = { ".csv", ".xlsx", ".xls", nullptr, ".vcf" };
    if (index < oiCsv || index > oiVCard)
        return;
    SaveDialog1.Filter = saveFilter(index);
    PrepareSaveDialog(QLatin1String(extensions[index]));
    if (!UiServices::current().ExecuteFileDialog(SaveDialog1, this))
        return;
    if (index == oiCsv)
        SaveCSVFile(SaveDialog1.FileName);
    else if (index == oiVCard)
        SaveVCardFile(SaveDialog1.FileName);
    else
        SaveXLSFile(SaveDialog1.FileName);
}

void TfmCardimex::PrepareSaveDialog(const QString &e)
{
    const QString source = edFilename ? edFilename->text() : QString();
    const qsizetype slash = source.lastIndexOf(u'/');
    SaveDialog1.InitialDir = source.left(slash + 1);
    SaveDialog1.FileName = withExtension(source.mid(slash + 1), e);
}

void TfmCardimex::PrepareFile(QStringList &tosave, QChar c)
{
    const QList<const TvContact *> contacts = checkedContacts(ContactList());
    tosave = Conversion::tableLines(
        contacts, tableColumns(*this, contacts), c, RegionalSettings::current(), ckFormulaGuard->isChecked());
}

// The file name comes from the save dialog, which has asked before replacing an
// existing file: every output replaces it from here on.
void TfmCardimex::SaveCSVFile(const QString &aFileName)
{
    TBusyCursor busy;
    const QList<const TvContact *> contacts = checkedContacts(ContactList());
    TCsvOptions options;
    options.separator = textSeparator(*this);
    options.encoding = static_cast<TCsvEncoding>(cbEncoding->currentIndex());
    options.guardFormulas = ckFormulaGuard->isChecked();
    const TTableColumns columns = tableColumns(*this, contacts);
    qsizetype lossy = 0;
    try {
        lossy = Conversion::saveCsv(aFileName, contacts, columns, options, true, RegionalSettings::current());
    } catch (const EConversionError &e) {
        ShowAppMessage(writeFailure(e.message()), QString(), mkError);
        return;
    }
    ShowConvertResult(contacts.size(), aFileName);
    showLeftOut(*this, columns, contacts, aFileName);
    if (lossy == 0)
        return;
    // The file is written; say what it lacks and offer the encoding that lacks nothing. The
    // form follows the number of contacts written; the code page is a name, not a count.
    const TProgramMessages &messages = TProgramMessages::instance();
    const QString question = messages.plural(TProgramMessages::LossyCodePageQuestion, contacts.size(),
                                 { messages.number(lossy), messages.number(contacts.size()),
                                     QString::number(CodePage::ansiCodePage()), QFileInfo(aFileName).fileName() })
        + QStringLiteral("\n\n") + Msg(TProgramMessages::SaveAgainAsUtf8);
    const int answer = UiServices::current().Ask(question,
        { Msg(TProgramMessages::SaveAsUtf8), Msg(TProgramMessages::KeepAsItIs) }, 0, 1, QStringLiteral("Cardimex"));
    if (answer != 0)
        return;
    cbEncoding->setCurrentIndex(static_cast<int>(TCsvEncoding::Utf8Bom));
    m_storage->WriteString(encodingKey, encodingNames.value(cbEncoding->currentIndex()));
    options.encoding = TCsvEncoding::Utf8Bom;
    try {
        Conversion::saveCsv(aFileName, contacts, columns, options, true, RegionalSettings::current());
    } catch (const EConversionError &e) {
        ShowAppMessage(writeFailure(e.message()), QString(), mkError);
    }
}

void TfmCardimex::SaveToClipBoard()
{
    QStringList lines;
    PrepareFile(lines, textSeparator(*this));
    if (!UiServices::current().SetClipboardText(Conversion::linesText(lines)))
        ShowAppMessage(Msg(TProgramMessages::ClipboardRefused), QString(), mkError);
    else
        ShowConvertResult(ContactList().checkedCount(), QString());
}

void TfmCardimex::SaveXLSFile(const QString &aFileName)
{
    TBusyCursor busy;
    const QString what = Msg(TProgramMessages::WritingFile, QFileInfo(aFileName).fileName());
    try {
        const QList<const TvContact *> contacts = checkedContacts(ContactList());
        const TTableColumns columns = tableColumns(*this, contacts);
        Conversion::saveWorkbook(aFileName, contacts, columns, true, RegionalSettings::current(),
            [this, &what](qsizetype done, qsizetype total) {
                keepPainted(static_cast<int>(done), static_cast<int>(total), what);
            });
        ShowConvertResult(contacts.size(), aFileName);
        showLeftOut(*this, columns, contacts, aFileName);
    } catch (const EConversionError &e) {
        ShowAppMessage(writeFailure(e.message()), QString(), mkError);
    }
}

void TfmCardimex::SaveVCardFile(const QString &aFileName)
{
    TBusyCursor busy;
    const TvCardVersion version = versions[std::clamp(cbVCardVersion->currentIndex(), 0, 2)];
    try {
        SaveContactsToFile(checkedContacts(ContactList()), aFileName, version, QString(), true);
        ShowConvertResult(ContactList().checkedCount(), aFileName);
    } catch (const CardimexError &e) {
        ShowAppMessage(writeFailure(e.message()), QString(), mkError);
    }
}
