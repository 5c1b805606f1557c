// SPDX-License-Identifier: GPL-3.0-or-later
// The Convert command of the main window: the output choice with its options (layout,
// CSV encoding, formula guard, vCard version), the save dialog, and the four writers (CSV
// file, clipboard, workbook, vCard file), all built on the conversion core.
#include "mainform.h"

#include "AppSettings.h"
#include "CardimexError.h"
#include "ClipboardData.h"
#include "CodePage.h"
#include "Conversion.h"
#include "ConversionRequest.h"
#include "ProgramMessages.h"
#include "mainform_contactlist.h"
#include "mainform_texts.h"
#include "mainform_widgets.h"
#include "vCardWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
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
// The output formats in the order of the rgOutput items.
constexpr TOutputFormat outputFormats[]
    = { TOutputFormat::Csv, TOutputFormat::Xlsx, TOutputFormat::Xls, TOutputFormat::Clipboard, TOutputFormat::VCard };
// The encodings the window offers, in the order of the cbEncoding items.
constexpr TCsvEncoding offeredEncodings[] = { TCsvEncoding::Legacy, TCsvEncoding::Utf8Bom, TCsvEncoding::Utf8 };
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

TLayout chosenLayout(const TfmCardimex &window)
{
    return Layouts().value(window.cbLayout->currentIndex(), TLayout::Cardimex);
}

// The settings key of a layout's CSV encoding: each layout keeps its own (Google's UTF-8
// is not the legacy code page chosen for the window's own columns). The window's own
// columns keep the key of the time when one encoding served every layout.
QString encodingKeyOf(TLayout layout)
{
    return layout == TLayout::Cardimex ? encodingKey : encodingKey + u'-' + LayoutName(layout);
}

// The encoding box's choice for a layout: what was stored for it, else the layout's own.
int encodingIndexFor(TAppSettings *storage, TLayout layout)
{
    std::optional<TCsvEncoding> encoding;
    if (storage)
        encoding = Conversion::encodingByName(storage->ReadString(encodingKeyOf(layout)));
    const TCsvEncoding chosen = encoding.value_or(Conversion::layoutEncoding(layout));
    const auto *found = std::find(std::begin(offeredEncodings), std::end(offeredEncodings), chosen);
    return found == std::end(offeredEncodings) ? 0 : static_cast<int>(found - std::begin(offeredEncodings));
}

// The one request the window's choices make; the file (empty: the clipboard) and the
// format the file's name asks for come from the caller.
TConversionRequest conversionRequest(
    const TfmCardimex &window, const TContactListModel &list, TOutputFormat format, const QString &fileName)
{
    TConversionRequest request;
    request.format = Conversion::formatForFileName(fileName, format);
    request.layout = chosenLayout(window);
    request.choices = window.CheckedFieldChoices();
    request.encoding = offeredEncodings[std::clamp(window.cbEncoding->currentIndex(), 0, 2)];
    request.guardFormulas = window.ckFormulaGuard->isChecked();
    request.vCardVersion = versions[std::clamp(window.cbVCardVersion->currentIndex(), 0, 2)];
    request.contacts = checkedContacts(list);
    request.target = fileName;
    // The save dialog has asked before replacing an existing file.
    request.overwrite = true;
    return request;
}

// What the chosen columns could not hold (Outlook's fixed set), said once after the file
// is written, as the converter says it in its warning line.
void showLeftOut(const TfmCardimex &window, const TTableColumns::Overflow &overflow, const QString &fileName)
{
    if (overflow.values == 0)
        return;
    const TProgramMessages &messages = TProgramMessages::instance();
    const int everyField = static_cast<int>(Layouts().indexOf(TLayout::All));
    ShowAppMessage(messages.plural(TProgramMessages::ColumnsLeftOut, overflow.values,
        { messages.number(overflow.values), window.cbLayout->currentText(), QFileInfo(fileName).fileName(),
            window.cbLayout->itemText(everyField) }));
}

// The message of a failed write: the window's sentence (translated) above the file and
// the reason the conversion gives (English, as the command-line converter shows it).
QString writeFailure(const QString &fileName, const QString &reason)
{
    return TProgramMessages::withDetail(Msg(TProgramMessages::CannotWriteFile),
        QStringLiteral("\"%1\": %2").arg(QDir::toNativeSeparators(fileName), reason));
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
    // Until the user chooses: the layout's own (for the window's columns what the
    // system's text files are, UTF-8 in a UTF-8 locale).
    cbEncoding->setCurrentIndex(encodingIndexFor(nullptr, TLayout::Cardimex));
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
        // Each layout has its encoding: the one chosen for it, else its own default, as
        // the converter's (Google and Outlook read UTF-8, not a legacy code page).
        cbEncoding->setCurrentIndex(encodingIndexFor(m_storage.get(), chosen));
    });
    connect(cbEncoding, &QComboBox::activated, this, [this, store](int index) {
        store(encodingKeyOf(chosenLayout(*this)), Conversion::encodingName(offeredEncodings[std::clamp(index, 0, 2)]));
    });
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
            store(outputKey, Conversion::formatName(outputFormats[std::clamp<qsizetype>(i, 0, 4)]));
            showFor(static_cast<int>(i));
        });
    }
    showFor(rgOutput->ItemIndex());
    return options;
}

void TfmCardimex::restoreConvertOptions()
{
    if (const std::optional<TOutputFormat> output = Conversion::formatByName(m_storage->ReadString(outputKey))) {
        const auto *found = std::find(std::begin(outputFormats), std::end(outputFormats), *output);
        if (found != std::end(outputFormats))
            rgOutput->SetItemIndex(static_cast<int>(found - std::begin(outputFormats)));
    }
    const std::optional<TLayout> layout = LayoutByName(m_storage->ReadString(layoutKey).trimmed());
    if (layout)
        cbLayout->setCurrentIndex(static_cast<int>(Layouts().indexOf(*layout)));
    cbEncoding->setCurrentIndex(encodingIndexFor(m_storage.get(), chosenLayout(*this)));
    selectStored(cbVCardVersion, versionNames, m_storage->ReadString(versionKey));
    ckFormulaGuard->setChecked(m_storage->ReadBoolean(guardKey, true));
}

void TfmCardimex::btSaveClick()
{
    int index = rgOutput ? rgOutput->ItemIndex() : -1;
    if (index < oiCsv || index > oiVCard || m_contactList->checkedCount() == 0)
        return;
    if (!ConfirmConvertCount())
        return;
    if (index == oiClipboard) {
        SaveToClipBoard();
        return;
    }
    // Known before the dialog: an XLS sheet cannot hold them all, an XLSX one can.
    const int checked = m_contactList->checkedCount();
    if (index == oiXls && checked > Conversion::XlsContactLimit) {
        const QString question
            = Msg(TProgramMessages::XlsRowLimit, MsgNumber(checked), MsgNumber(Conversion::XlsContactLimit));
        if (UiServices::current().Ask(question, { Msg(TProgramMessages::SaveAsXlsx), Msg(TProgramMessages::Cancel) }, 0,
                1, QStringLiteral("Cardimex"))
            != 0)
            return;
        rgOutput->SetItemIndex(oiXlsx);
        index = oiXlsx;
    }
    static const char *const extensions[] = { ".csv", ".xlsx", ".xls", nullptr, ".vcf" };
    SaveDialog1.Filter = saveFilter(index);
    PrepareSaveDialog(QLatin1String(extensions[index]));
    if (!UiServices::current().ExecuteFileDialog(SaveDialog1, this))
        return;
    const QString target = SaveDialog1.FileName;
    // Replacing a file whose contacts are loaded is rarely meant: the default is No.
    if (IsLoadedFile(target)) {
        const QString question = Msg(TProgramMessages::ReplaceLoadedFile, QDir::toNativeSeparators(target));
        if (UiServices::current().Ask(question, { Msg(TProgramMessages::ReplaceButton), Msg(TProgramMessages::Cancel) },
                1, 1, QStringLiteral("Cardimex"))
            != 0)
            return;
    }
    if (index == oiCsv)
        SaveCSVFile(target);
    else if (index == oiVCard)
        SaveVCardFile(target);
    else
        SaveXLSFile(target);
}

void TfmCardimex::PrepareSaveDialog(const QString &e)
{
    // From the file that is loaded, not from the path box, which holds what was typed.
    const QString source = QDir::fromNativeSeparators(m_sourceFileName);
    const qsizetype slash = source.lastIndexOf(u'/');
    SaveDialog1.InitialDir = source.left(slash + 1);
    QString name = withExtension(source.mid(slash + 1), e);
    // Never a loaded file: one Enter would replace the source with its converted copy.
    if (!source.isEmpty() && IsLoadedFile(SaveDialog1.InitialDir + name)) {
        const QString base = withExtension(name, QString());
        name = base + QStringLiteral("-converted") + e;
        for (int n = 2; IsLoadedFile(SaveDialog1.InitialDir + name); ++n)
            name = base + QStringLiteral("-converted-%1").arg(n) + e;
    }
    SaveDialog1.FileName = name;
}

bool TfmCardimex::IsLoadedFile(const QString &fileName) const
{
    const QFileInfo info(fileName);
    const QString path = info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    for (const QString &loaded : m_loadedFiles) {
        if (loaded == path || (!canonical.isEmpty() && QFileInfo(loaded).canonicalFilePath() == canonical))
            return true;
    }
    return false;
}

void TfmCardimex::PrepareFile(QStringList &tosave, QChar c)
{
    const QList<const TvContact *> contacts = checkedContacts(ContactList());
    tosave = Conversion::tableLines(contacts,
        TTableColumns::forContacts(chosenLayout(*this), contacts, CheckedFieldChoices()), c,
        RegionalSettings::current(), ckFormulaGuard->isChecked());
}

std::optional<TConversionResult> TfmCardimex::runConversion(TOutputFormat format, const QString &fileName)
{
    TBusyCursor busy;
    const TConversionRequest request = conversionRequest(*this, ContactList(), format, fileName);
    const QString what = Msg(TProgramMessages::WritingFile, QFileInfo(fileName).fileName());
    m_lastPaint = 0;
    std::optional<TConversionResult> result;
    try {
        result = Conversion::run(request, [this, &what](qsizetype done, qsizetype total) {
            keepPainted(static_cast<int>(done), static_cast<int>(total), what);
        });
    } catch (const EConversionError &e) {
        finishProgress();
        ShowAppMessage(fileName.isEmpty()
                ? TProgramMessages::withDetail(Msg(TProgramMessages::ClipboardRefused), e.message())
                : writeFailure(fileName, e.message()),
            QString(), mkError);
        return std::nullopt;
    }
    finishProgress();
    if (!fileName.isEmpty()) {
        ShowConvertResult(request.contacts.size(), fileName);
        showLeftOut(*this, result->overflow, fileName);
        // The edits are in the file now: closing no longer loses them.
        MarkEditsWritten(request.contacts);
    }
    return result;
}

void TfmCardimex::finishProgress()
{
    // The bar shows its end, then goes: a bar left at 94 % says the work is not done.
    if (m_progress->isVisible())
        m_progress->setValue(m_progress->maximum());
    m_progress->hide();
    statusBar()->clearMessage();
}

void TfmCardimex::SaveCSVFile(const QString &aFileName)
{
    const std::optional<TConversionResult> result = runConversion(TOutputFormat::Csv, aFileName);
    if (!result || result->lossyContacts == 0)
        return;
    const qsizetype lossy = result->lossyContacts;
    const qsizetype written = ContactList().checkedCount();
    // The file is written; say what it lacks and offer the encoding that lacks nothing. The
    // form follows the number of contacts written; the code page is a name, not a count.
    const TProgramMessages &messages = TProgramMessages::instance();
    const QString question = messages.plural(TProgramMessages::LossyCodePageQuestion, written,
                                 { messages.number(lossy), messages.number(written),
                                     QString::number(CodePage::ansiCodePage()), QFileInfo(aFileName).fileName() })
        + QStringLiteral("\n\n") + Msg(TProgramMessages::SaveAgainAsUtf8);
    const int answer = UiServices::current().Ask(question,
        { Msg(TProgramMessages::SaveAsUtf8), Msg(TProgramMessages::KeepAsItIs) }, 0, 1, QStringLiteral("Cardimex"));
    if (answer != 0)
        return;
    cbEncoding->setCurrentIndex(1);
    m_storage->WriteString(encodingKeyOf(chosenLayout(*this)), Conversion::encodingName(TCsvEncoding::Utf8Bom));
    runConversion(TOutputFormat::Csv, aFileName);
}

void TfmCardimex::SaveToClipBoard()
{
    const std::optional<TConversionResult> result = runConversion(TOutputFormat::Clipboard, QString());
    if (!result)
        return;
    const TConversionRequest request = conversionRequest(*this, ContactList(), TOutputFormat::Clipboard, QString());
    if (!UiServices::current().SetClipboardData(ClipboardData::make(request, result->text)))
        ShowAppMessage(Msg(TProgramMessages::ClipboardRefused), QString(), mkError);
    else
        ShowConvertResult(ContactList().checkedCount(), QString());
}

void TfmCardimex::SaveXLSFile(const QString &aFileName)
{
    runConversion(rgOutput->ItemIndex() == oiXlsx ? TOutputFormat::Xlsx : TOutputFormat::Xls, aFileName);
}

void TfmCardimex::SaveVCardFile(const QString &aFileName)
{
    runConversion(TOutputFormat::VCard, aFileName);
}
