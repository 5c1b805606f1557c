// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConvertPanel.h"

#include "AppSettings.h"
#include "CardimexError.h"
#include "ClipboardData.h"
#include "CodePage.h"
#include "ContactListPart.h"
#include "Conversion.h"
#include "DetailFormPart.h"
#include "LoadedFiles.h"
#include "ProgramMessages.h"
#include "ProgressReport.h"
#include "SourcePage.h"
#include "UiServices.h"
#include "mainform_contactlist.h"
#include "mainform_texts.h"
#include "mainform_widgets.h"
#include "vCardWriter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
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
// The output formats in the order of the rgOutput items.
constexpr TOutputFormat outputFormats[]
    = { TOutputFormat::Csv, TOutputFormat::Xlsx, TOutputFormat::Xls, TOutputFormat::Clipboard, TOutputFormat::VCard };
// The encodings the window offers, in the order of the cbEncoding items.
constexpr TCsvEncoding offeredEncodings[] = { TCsvEncoding::Legacy, TCsvEncoding::Utf8Bom, TCsvEncoding::Utf8 };
const QStringList versionNames = { QStringLiteral("2.1"), QStringLiteral("3.0"), QStringLiteral("4.0") };
constexpr TvCardVersion versions[] = { vv21, vv30, vv40 };

// An item's caption: a text of the window's, or a product name that stays as it is.
struct TItemCaption
{
    quint16 key; // 0: the name below
    const char *name;
};

QString captionOf(const TTextTable &texts, const TItemCaption &caption)
{
    return caption.key ? texts.text(caption.key) : QString::fromLatin1(caption.name);
}

// The items of the boxes, in the order of their lists.
const TItemCaption outputCaptions[]
    = { { 0, "CSV" }, { 0, "XLSX" }, { 0, "XLS" }, { MainText::Clipboard, nullptr }, { 0, "vCard" } };
const TItemCaption encodingCaptions[]
    = { { MainText::LegacyCodePage, nullptr }, { MainText::Utf8WithBom, nullptr }, { 0, "UTF-8" } };
const TItemCaption versionCaptions[] = { { 0, "vCard 2.1" }, { 0, "vCard 3.0" }, { 0, "vCard 4.0" } };

TItemCaption layoutCaption(TLayout layout)
{
    switch (layout) {
    case TLayout::Cardimex:
        return { MainText::CardimexColumns, nullptr };
    case TLayout::Google:
        return { 0, "Google Contacts" };
    case TLayout::Outlook:
        return { 0, "Outlook" };
    default:
        return { MainText::EveryField, nullptr };
    }
}

// Selects the item whose stored text is name; leaves the box as it is for an unknown one.
void selectStored(QComboBox *box, const QStringList &names, const QString &name)
{
    const qsizetype index = names.indexOf(name.trimmed().toLower());
    if (index >= 0)
        box->setCurrentIndex(static_cast<int>(index));
}

// The settings key of a layout's CSV encoding: each layout keeps its own (Google's UTF-8
// is not the legacy code page chosen for the window's own columns). The window's own
// columns keep the key of the time when one encoding served every layout.
QString encodingKeyOf(TLayout layout)
{
    return layout == TLayout::Cardimex ? encodingKey : encodingKey + u'-' + LayoutName(layout);
}

// The encoding box's choice for a layout: what was stored for it, else the layout's own.
int encodingIndexFor(const TAppSettings &storage, TLayout layout)
{
    const std::optional<TCsvEncoding> encoding = Conversion::encodingByName(storage.ReadString(encodingKeyOf(layout)));
    const TCsvEncoding chosen = encoding.value_or(Conversion::layoutEncoding(layout));
    const auto *found = std::find(std::begin(offeredEncodings), std::end(offeredEncodings), chosen);
    return found == std::end(offeredEncodings) ? 0 : static_cast<int>(found - std::begin(offeredEncodings));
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

TConvertPanel::TConvertPanel(
    const TTextTable &texts, TAppSettings &storage, const TConvertSources &sources, QWidget *parent)
    : QWidget(parent)
    , m_texts(texts)
    , m_storage(storage)
    , m_sources(sources)
    , m_output(new TRadioGroup(QString(), QStringList(std::size(outputCaptions), QString())))
    , m_convert(new QPushButton)
    , m_convertAction(new QAction(this))
    , m_outputBox(new QComboBox(this))
{
    // The output choice again, for the toolbar: the two follow each other.
    m_outputBox->setObjectName(QStringLiteral("cbOutput"));
    m_outputBox->addItems(QStringList(std::size(outputCaptions), QString()));
    m_outputBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_outputBox->hide(); // until the window places it
    connect(m_outputBox, &QComboBox::activated, this, [this](int index) { m_output->SetItemIndex(index); });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_output->setObjectName(QStringLiteral("rgOutput"));
    m_output->SetItemIndex(oiCsv);
    layout->addWidget(m_output);
    buildOptions();
    layout->addStretch(1);
    m_convert->setObjectName(QStringLiteral("btSave"));
    m_convert->setMinimumHeight(32);
    layout->addWidget(m_convert);
    m_convertAction->setObjectName(QStringLiteral("Convert1"));
    // Ctrl+E as "export" is bound in many programs; the button shows it in its tooltip.
    m_convertAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(m_convert, &QPushButton::clicked, this, &TConvertPanel::convert);
    connect(m_convertAction, &QAction::triggered, this, &TConvertPanel::convert);
    // Nothing ticked (or nothing loaded): Convert would write a table of headers alone.
    connect(&m_sources.list.list(), &TContactListModel::checkedCountChanged, this, [this] { showTicked(); });
    retranslate();
    restoreOptions();
    showTicked();
}

void TConvertPanel::buildOptions()
{
    auto *options = new QWidget;
    options->setObjectName(QStringLiteral("paConvertOptions"));
    auto *layout = new QVBoxLayout(options);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    // Each box under its label; only the options of the chosen output show, and the
    // others keep their room, so that the panel and Convert stay where they are.
    auto addBox = [&](const char *name, qsizetype items) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("la") + QLatin1String(name).mid(2)); // cbLayout: laLayout
        layout->addWidget(label);
        auto *box = new QComboBox;
        label->setBuddy(box);
        m_labels.append(label);
        box->setObjectName(QLatin1String(name));
        box->addItems(QStringList(items, QString()));
        // The box asks for the width of its longest item, also after a language change.
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        layout->addWidget(box);
        return box;
    };
    m_layout = addBox("cbLayout", Layouts().size());
    m_encoding = addBox("cbEncoding", qsizetype(std::size(encodingCaptions)));
    // Until the user chooses: the layout's own (for the window's columns what the
    // system's text files are, UTF-8 in a UTF-8 locale).
    m_encoding->setCurrentIndex(encodingIndexFor(m_storage, TLayout::Cardimex));
    m_formulaGuard = new QCheckBox;
    m_formulaGuard->setObjectName(QStringLiteral("ckFormulaGuard"));
    m_formulaGuard->setChecked(true);
    layout->addWidget(m_formulaGuard);
    m_version = addBox("cbVCardVersion", qsizetype(std::size(versionCaptions)));
    m_version->setCurrentIndex(1);
    QList<QWidget *> kept { m_layout, m_encoding, m_formulaGuard, m_version };
    kept.append(QList<QWidget *>(m_labels.begin(), m_labels.end()));
    for (QWidget *w : kept) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    qobject_cast<QVBoxLayout *>(this->layout())->addWidget(options);

    // Every change is written through to the settings file at once, as the other settings are.
    connect(m_layout, &QComboBox::activated, this, [this](int index) {
        const TLayout chosen = Layouts().value(index);
        m_storage.WriteString(layoutKey, LayoutName(chosen));
        // Each layout has its encoding: the one chosen for it, else its own default, as
        // the converter's (Google and Outlook read UTF-8, not a legacy code page).
        m_encoding->setCurrentIndex(encodingIndexFor(m_storage, chosen));
        emit choicesChanged();
    });
    connect(m_encoding, &QComboBox::activated, this, [this](int index) {
        m_storage.WriteString(
            encodingKeyOf(chosenLayout()), Conversion::encodingName(offeredEncodings[std::clamp(index, 0, 2)]));
        emit choicesChanged();
    });
    connect(m_version, &QComboBox::activated, this, [this](int index) {
        m_storage.WriteString(versionKey, versionNames.value(index));
        emit choicesChanged();
    });
    connect(m_formulaGuard, &QCheckBox::toggled, this, [this](bool on) {
        m_storage.WriteBoolean(guardKey, on);
        emit choicesChanged();
    });
    const QList<QRadioButton *> buttons = m_output->findChildren<QRadioButton *>();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        connect(buttons.at(i), &QRadioButton::toggled, this, [this, i](bool on) {
            if (!on)
                return;
            m_storage.WriteString(outputKey, Conversion::formatName(outputFormats[std::clamp<qsizetype>(i, 0, 4)]));
            showOptionsFor(static_cast<int>(i));
            emit choicesChanged();
        });
    }
    showOptionsFor(m_output->ItemIndex());
}

void TConvertPanel::showOptionsFor(int output)
{
    // The layout is for the tables, the encoding for the CSV file, the guard for the CSV
    // file and the clipboard, the version for the vCard file.
    m_layout->setVisible(output >= oiCsv && output <= oiClipboard);
    m_encoding->setVisible(output == oiCsv);
    m_formulaGuard->setVisible(output == oiCsv || output == oiClipboard);
    m_version->setVisible(output == oiVCard);
    m_labels.at(0)->setVisible(m_layout->isVisibleTo(this));
    m_labels.at(1)->setVisible(m_encoding->isVisibleTo(this));
    m_labels.at(2)->setVisible(m_version->isVisibleTo(this));
    if (m_outputBox)
        m_outputBox->setCurrentIndex(output);
    showConvertCaption();
}

void TConvertPanel::showConvertCaption()
{
    // "Convert..." where a save dialog asks for the file, "Convert" where the clipboard
    // takes the table at once.
    using namespace MainText;
    const bool asks = m_output->ItemIndex() != oiClipboard;
    m_convert->setText(m_texts.text(asks ? ConvertButton : ConvertToClipboardButton));
    m_convertAction->setText(m_texts.text(asks ? ConvertCommand : ConvertToClipboardCommand));
    m_convert->setToolTip(m_convertAction->shortcut().toString(QKeySequence::NativeText));
}

void TConvertPanel::retranslate()
{
    using namespace MainText;
    m_output->setTitle(m_texts.text(Output));
    for (size_t i = 0; i < std::size(outputCaptions); ++i)
        m_output->SetItemText(int(i), captionOf(m_texts, outputCaptions[i]));
    showConvertCaption();
    m_layout->setAccessibleName(m_texts.text(Columns));
    m_layout->setToolTip(m_texts.text(ColumnsTip));
    for (qsizetype i = 0; i < Layouts().size(); ++i)
        m_layout->setItemText(int(i), captionOf(m_texts, layoutCaption(Layouts().at(i))));
    m_encoding->setAccessibleName(m_texts.text(CsvEncoding));
    m_encoding->setToolTip(m_texts.text(EncodingTip));
    for (size_t i = 0; i < std::size(encodingCaptions); ++i)
        m_encoding->setItemText(int(i), captionOf(m_texts, encodingCaptions[i]));
    m_formulaGuard->setText(m_texts.text(GuardFormulas));
    m_formulaGuard->setToolTip(m_texts.text(GuardFormulasTip));
    m_version->setAccessibleName(m_texts.text(VCardVersion));
    m_labels.at(0)->setText(m_texts.text(ColumnsLabel));
    m_labels.at(1)->setText(m_texts.text(EncodingLabel));
    m_labels.at(2)->setText(m_texts.text(VCardVersionLabel));
    m_outputBox->setAccessibleName(m_texts.text(Output));
    for (size_t i = 0; i < std::size(outputCaptions); ++i)
        m_outputBox->setItemText(int(i), captionOf(m_texts, outputCaptions[i]));
    for (size_t i = 0; i < std::size(versionCaptions); ++i)
        m_version->setItemText(int(i), captionOf(m_texts, versionCaptions[i]));
}

void TConvertPanel::restoreOptions()
{
    if (const std::optional<TOutputFormat> output = Conversion::formatByName(m_storage.ReadString(outputKey))) {
        const auto *found = std::find(std::begin(outputFormats), std::end(outputFormats), *output);
        if (found != std::end(outputFormats))
            m_output->SetItemIndex(static_cast<int>(found - std::begin(outputFormats)));
    }
    const std::optional<TLayout> layout = LayoutByName(m_storage.ReadString(layoutKey).trimmed());
    if (layout)
        m_layout->setCurrentIndex(static_cast<int>(Layouts().indexOf(*layout)));
    m_encoding->setCurrentIndex(encodingIndexFor(m_storage, chosenLayout()));
    selectStored(m_version, versionNames, m_storage.ReadString(versionKey));
    m_formulaGuard->setChecked(m_storage.ReadBoolean(guardKey, true));
}

void TConvertPanel::showTicked()
{
    const bool anyTicked = m_sources.list.list().checkedCount() > 0;
    m_convert->setEnabled(anyTicked);
    m_convertAction->setEnabled(anyTicked);
}

TLayout TConvertPanel::chosenLayout() const
{
    return Layouts().value(m_layout->currentIndex(), TLayout::Cardimex);
}

TConversionRequest TConvertPanel::request(TOutputFormat format, const QString &fileName) const
{
    // The one request the window's choices make; the file (empty: the clipboard) and the
    // format the file's name asks for come from the caller.
    TConversionRequest request;
    request.format = Conversion::formatForFileName(fileName, format);
    request.layout = chosenLayout();
    request.choices = m_sources.details.checkedFieldChoices();
    request.encoding = offeredEncodings[std::clamp(m_encoding->currentIndex(), 0, 2)];
    request.guardFormulas = m_formulaGuard->isChecked();
    request.vCardVersion = versions[std::clamp(m_version->currentIndex(), 0, 2)];
    request.contacts = m_onlyShown ? m_sources.list.checkedShownContacts() : m_sources.list.checkedContacts();
    request.target = fileName;
    // The save dialog has asked before replacing an existing file.
    request.overwrite = true;
    return request;
}

QString TConvertPanel::fieldChoicesIgnoredReason() const
{
    using namespace MainText;
    if (m_output->ItemIndex() == oiVCard)
        return m_texts.text(FieldsIgnoredByVCard);
    if (chosenLayout() != TLayout::Cardimex)
        return m_texts.text(FieldsIgnoredByLayout).arg(m_layout->currentText());
    return QString();
}

TConversionRequest TConvertPanel::previewRequest() const
{
    const int index = std::clamp(m_output->ItemIndex(), 0, int(std::size(outputFormats)) - 1);
    TConversionRequest preview = request(outputFormats[index], QString());
    preview.format = outputFormats[index];
    preview.overwrite = false;
    return preview;
}

void TConvertPanel::convert()
{
    int index = m_output->ItemIndex();
    if (index < oiCsv || index > oiVCard || m_sources.list.list().checkedCount() == 0)
        return;
    const TContactListPart::TConvertScope scope = m_sources.list.confirmConvertCount();
    if (scope == TContactListPart::csCancel)
        return;
    // For this conversion only: the next one asks again.
    m_onlyShown = scope == TContactListPart::csShownChecked;
    struct TScopeEnd
    {
        bool &onlyShown;
        ~TScopeEnd() { onlyShown = false; }
    } scopeEnd { m_onlyShown };
    const int checked = static_cast<int>(
        m_onlyShown ? m_sources.list.checkedShownContacts().size() : m_sources.list.list().checkedCount());
    if (index == oiClipboard) {
        saveToClipboard();
        return;
    }
    // Known before the dialog: an XLS sheet cannot hold them all, an XLSX one can.
    if (index == oiXls && checked > Conversion::XlsContactLimit) {
        const QString question
            = Msg(TProgramMessages::XlsRowLimit, MsgNumber(checked), MsgNumber(Conversion::XlsContactLimit));
        if (UiServices::current().Ask(question, { Msg(TProgramMessages::SaveAsXlsx), Msg(TProgramMessages::Cancel) }, 0,
                1, QStringLiteral("Cardimex"))
            != 0)
            return;
        m_output->SetItemIndex(oiXlsx);
        index = oiXlsx;
    }
    static const char *const extensions[] = { ".csv", ".xlsx", ".xls", nullptr, ".vcf" };
    TFileDialog &dialog = m_sources.saveDialog;
    dialog.Filter = saveFilter(index);
    prepareSaveDialog(QLatin1String(extensions[index]));
    if (!UiServices::current().ExecuteFileDialog(dialog, window()))
        return;
    const QString target = dialog.FileName;
    // Replacing a file whose contacts are loaded is rarely meant: the default is No.
    if (m_sources.loaded.contains(target)) {
        const QString question = Msg(TProgramMessages::ReplaceLoadedFile, QDir::toNativeSeparators(target));
        if (UiServices::current().Ask(question, { Msg(TProgramMessages::ReplaceButton), Msg(TProgramMessages::Cancel) },
                1, 1, QStringLiteral("Cardimex"))
            != 0)
            return;
    }
    if (index == oiCsv)
        saveCsvFile(target);
    else if (index == oiVCard)
        saveVCardFile(target);
    else
        saveWorkbook(target);
}

void TConvertPanel::prepareSaveDialog(const QString &e)
{
    // From the file that is loaded, not from the path box, which holds what was typed.
    TFileDialog &dialog = m_sources.saveDialog;
    const QString source = QDir::fromNativeSeparators(m_sources.source.fileName());
    const qsizetype slash = source.lastIndexOf(u'/');
    dialog.InitialDir = source.left(slash + 1);
    QString name = withExtension(source.mid(slash + 1), e);
    // Never a loaded file: one Enter would replace the source with its converted copy.
    if (!source.isEmpty() && m_sources.loaded.contains(dialog.InitialDir + name)) {
        const QString base = withExtension(name, QString());
        name = base + QStringLiteral("-converted") + e;
        for (int n = 2; m_sources.loaded.contains(dialog.InitialDir + name); ++n)
            name = base + QStringLiteral("-converted-%1").arg(n) + e;
    }
    dialog.FileName = name;
}

QStringList TConvertPanel::tableLines(QChar c) const
{
    const QList<const TvContact *> contacts = m_sources.list.checkedContacts();
    return Conversion::tableLines(contacts,
        TTableColumns::forContacts(chosenLayout(), contacts, m_sources.details.checkedFieldChoices()), c,
        RegionalSettings::current(), m_formulaGuard->isChecked());
}

std::optional<TConversionResult> TConvertPanel::run(TOutputFormat format, const QString &fileName)
{
    TBusyCursor busy;
    const TConversionRequest request = this->request(format, fileName);
    m_lastWritten = request.contacts.size();
    const QString what = Msg(TProgramMessages::WritingFile, QFileInfo(fileName).fileName());
    TProgressReport &progress = m_sources.progress;
    progress.start();
    std::optional<TConversionResult> result;
    try {
        result = Conversion::run(
            request, [&progress, &what](qsizetype done, qsizetype total) { progress.report(done, total, what); });
    } catch (const EConversionError &e) {
        progress.finish();
        ShowAppMessage(fileName.isEmpty()
                ? TProgramMessages::withDetail(Msg(TProgramMessages::ClipboardRefused), e.message())
                : writeFailure(fileName, e.message()),
            QString(), mkError);
        return std::nullopt;
    }
    progress.finish();
    if (!fileName.isEmpty()) {
        showConvertResult(request.contacts.size(), fileName);
        showLeftOut(result->overflow, fileName);
        showTooLong(result->tooLong, fileName);
        // The edits are in the file now: closing no longer loses them.
        m_sources.details.markEditsWritten(request.contacts);
    }
    return result;
}

void TConvertPanel::showLeftOut(const TTableColumns::Overflow &overflow, const QString &fileName) const
{
    // What the chosen columns could not hold (Outlook's fixed set), said once after the
    // file is written, as the converter says it in its warning line.
    if (overflow.values == 0)
        return;
    const TProgramMessages &messages = TProgramMessages::instance();
    const int everyField = static_cast<int>(Layouts().indexOf(TLayout::All));
    ShowAppMessage(messages.plural(TProgramMessages::ColumnsLeftOut, overflow.values,
        { messages.number(overflow.values), m_layout->currentText(), QFileInfo(fileName).fileName(),
            m_layout->itemText(everyField) }));
}

void TConvertPanel::showTooLong(const TTableColumns::Overflow &tooLong, const QString &fileName) const
{
    // The texts a workbook cell cannot hold (an inline photo's data), said as the converter
    // says it in its warning line.
    if (tooLong.values == 0)
        return;
    const TProgramMessages &messages = TProgramMessages::instance();
    ShowAppMessage(messages.plural(TProgramMessages::TooLongForCell, tooLong.values,
        { messages.number(tooLong.values), QFileInfo(fileName).fileName() }));
}

void TConvertPanel::saveCsvFile(const QString &fileName)
{
    const std::optional<TConversionResult> result = run(TOutputFormat::Csv, fileName);
    if (!result || result->lossyContacts == 0)
        return;
    const qsizetype lossy = result->lossyContacts;
    const qsizetype written = m_lastWritten;
    // The file is written; say what it lacks and offer the encoding that lacks nothing. The
    // form follows the number of contacts written; the code page is a name, not a count.
    const TProgramMessages &messages = TProgramMessages::instance();
    const QString question = messages.plural(TProgramMessages::LossyCodePageQuestion, written,
                                 { messages.number(lossy), messages.number(written),
                                     QString::number(CodePage::ansiCodePage()), QFileInfo(fileName).fileName() })
        + QStringLiteral("\n\n") + Msg(TProgramMessages::SaveAgainAsUtf8);
    const int answer = UiServices::current().Ask(question,
        { Msg(TProgramMessages::SaveAsUtf8), Msg(TProgramMessages::KeepAsItIs) }, 0, 1, QStringLiteral("Cardimex"));
    if (answer != 0)
        return;
    m_encoding->setCurrentIndex(1);
    m_storage.WriteString(encodingKeyOf(chosenLayout()), Conversion::encodingName(TCsvEncoding::Utf8Bom));
    run(TOutputFormat::Csv, fileName);
}

void TConvertPanel::saveToClipboard()
{
    const std::optional<TConversionResult> result = run(TOutputFormat::Clipboard, QString());
    if (!result)
        return;
    if (!UiServices::current().SetClipboardData(
            ClipboardData::make(request(TOutputFormat::Clipboard, QString()), result->text)))
        ShowAppMessage(Msg(TProgramMessages::ClipboardRefused), QString(), mkError);
    else
        showConvertResult(m_lastWritten, QString());
}

void TConvertPanel::saveWorkbook(const QString &fileName)
{
    run(m_output->ItemIndex() == oiXlsx ? TOutputFormat::Xlsx : TOutputFormat::Xls, fileName);
}

void TConvertPanel::saveVCardFile(const QString &fileName)
{
    run(TOutputFormat::VCard, fileName);
}

void TConvertPanel::showConvertResult(qsizetype written, const QString &target)
{
    emit statusMessage(target.isEmpty()
            ? MsgCount(TProgramMessages::CopiedToClipboard, written)
            : MsgCount(TProgramMessages::WroteToFile, written, QFileInfo(target).fileName()),
        10000);
}
