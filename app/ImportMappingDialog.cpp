// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImportMappingDialog.h"

#include "AppSettings.h"
#include "ProgramMessages.h"
#include "UiServices.h"
#include "translator.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>

namespace {

using K = TImportTexts;

const TTextTable &builtInTexts()
{
    static const TTextTable table {
        { K::Caption, "Import Columns", "title of the step that maps an address list's columns to contact fields" },
        { K::Intro,
            "Choose the field each column of %1 fills. Recognised columns are set already; a column set to "
            "\"Not imported\" is left out.",
            "%1: the file's name" },
        { K::ColumnHeader, "Column", "table heading: the column's header in the file" },
        { K::ValuesHeader, "First values", "table heading: the first values of the column" },
        { K::FieldHeader, "Imported as", "table heading: the contact field the column fills" },
        { K::ImportButton, "Import", "button: read the contacts with the chosen fields" },
        { K::ColumnNumber, "Column %1", "a column without a header; %1: its number" },
        { K::NotImported, "Not imported", "field choice: the column is left out" },
        { K::AsRecognised, "As its header says (%1)", "field choice: what the header was recognised as; %1: header" },
        { K::AddressListFiles, "Address lists", "open dialog filter: CSV, tab-separated text and workbooks" },
        { K::AllContactFiles, "vCard files and address lists", "open dialog filter" },
        { K::SourceLine, "%1, line %2", "Source page: where a contact's row is; %1: file, %2: line" },
        { K::SourceSheetRow, "%1, sheet %2, row %3", "Source page: %1 file, %2 sheet name, %3 row number" },
        { K::SourceNotImported, "(not imported)", "Source page: after a column's value that was left out" },
        { K::RowsDamaged, "Some rows of %1 were not read as they were written:",
            "above the list of damaged rows of an address list; %1: file" },
        { K::NoContactInList, "No contact found in %1.", "%1: file" },
        { K::FullName, "Full name" },
        { K::FirstName, "First name" },
        { K::LastName, "Last name" },
        { K::Nickname, "Nickname" },
        { K::EmailHome, "E-mail (home)" },
        { K::EmailWork, "E-mail (work)" },
        { K::PhoneHome, "Phone (home)" },
        { K::PhoneCell, "Mobile phone" },
        { K::PhoneWork, "Phone (work)" },
        { K::Company, "Company" },
        { K::JobTitle, "Job title" },
        { K::Profession, "Profession" },
        { K::Birthday, "Birthday" },
        { K::Website, "Website" },
        { K::HomeAddress, "Home address (whole)", "an address written in one cell" },
        { K::WorkAddress, "Work address (whole)", "an address written in one cell" },
        { K::NamePrefix, "Name prefix", "Dr., Mrs." },
        { K::MiddleName, "Middle name" },
        { K::NameSuffix, "Name suffix", "Jr., III" },
        { K::Department, "Department" },
        { K::Notes, "Notes" },
        { K::Categories, "Categories", "groups a contact belongs to" },
        { K::Email, "E-mail (other)" },
        { K::Phone, "Phone (other)" },
        { K::Fax, "Fax" },
        { K::FaxHome, "Fax (home)" },
        { K::FaxWork, "Fax (work)" },
        { K::Pager, "Pager" },
        { K::Address, "Address (whole)", "an address written in one cell" },
        { K::HomeAddressPart, "Home address: %1", "%1: a part such as City" },
        { K::WorkAddressPart, "Work address: %1", "%1: a part such as City" },
        { K::AddressPart, "Address: %1", "%1: a part such as City" },
        { K::Street, "Street" },
        { K::Extended, "Address line 2", "flat, suite" },
        { K::POBox, "PO box" },
        { K::City, "City" },
        { K::Region, "Region", "state, province" },
        { K::PostCode, "Postal code" },
        { K::Country, "Country" },
    };
    return table;
}

// The fields by their names, in the order of TImportMapping::fieldNames().
const std::pair<const char *, K::TKey> FieldKeys[] = {
    { "full-name", K::FullName },
    { "first-name", K::FirstName },
    { "last-name", K::LastName },
    { "nickname", K::Nickname },
    { "email-home", K::EmailHome },
    { "email-work", K::EmailWork },
    { "phone-home", K::PhoneHome },
    { "phone-cell", K::PhoneCell },
    { "phone-work", K::PhoneWork },
    { "company", K::Company },
    { "job-title", K::JobTitle },
    { "profession", K::Profession },
    { "birth-date", K::Birthday },
    { "website", K::Website },
    { "home-address", K::HomeAddress },
    { "work-address", K::WorkAddress },
    { "name-prefix", K::NamePrefix },
    { "middle-name", K::MiddleName },
    { "name-suffix", K::NameSuffix },
    { "department", K::Department },
    { "notes", K::Notes },
    { "categories", K::Categories },
    { "email", K::Email },
    { "phone", K::Phone },
    { "fax", K::Fax },
    { "fax-home", K::FaxHome },
    { "fax-work", K::FaxWork },
    { "pager", K::Pager },
    { "address", K::Address },
};

const std::pair<const char *, K::TKey> PartKeys[] = {
    { "street", K::Street },
    { "extended", K::Extended },
    { "po-box", K::POBox },
    { "city", K::City },
    { "region", K::Region },
    { "postcode", K::PostCode },
    { "country", K::Country },
};

// The first values of a column, as one line.
QString firstValues(const TTable &table, qsizetype column)
{
    constexpr int shown = 3;
    QStringList values;
    for (size_t r = size_t(table.firstDataRow()); r < table.rows.size() && values.size() < shown; ++r) {
        QString value = table.rows[r].cellText(column).trimmed();
        if (value.isEmpty())
            continue;
        value.replace(QLatin1String("\r\n"), QLatin1String(" "));
        value.replace(u'\n', u' ');
        if (value.size() > 40)
            value = value.left(39) + QChar(0x2026);
        values << value;
    }
    return values.join(QStringLiteral(" \u00B7 "));
}

// The field name a column is shown under: its own, else that of the field that differs
// from it only in whether its header named the type (a hand-made "E-Mail" is an e-mail
// of no kind, as "email" is); empty when none is.
QString shownName(const TImportColumn &column)
{
    const QString name = TImportMapping::nameOf(column);
    if (!name.isEmpty() || column.field == TImportField::NotImported)
        return name;
    TImportColumn key = column;
    key.group = 0;
    for (const QString &candidate : TImportMapping::fieldNames()) {
        std::optional<TImportColumn> c = TImportMapping::columnForName(candidate);
        if (!c)
            continue;
        c->group = 0;
        c->typed = key.typed;
        if (*c == key)
            return candidate;
    }
    return QString();
}

// The settings key of a header set: its headers as matching compares them.
QString choicesKey(const TImportMapping &mapping)
{
    QStringList normalized;
    for (qsizetype i = 0; i < mapping.columnCount(); ++i)
        normalized << NormalizeHeader(mapping.headers().value(i));
    const QByteArray hash
        = QCryptographicHash::hash(normalized.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("importmap\\") + QString::fromLatin1(hash);
}

} // namespace

// --- The texts ---------------------------------------------------------------------------

TImportTexts::TImportTexts()
    : m_texts(builtInTexts())
{
    try {
        Translator().Translate(this);
    } catch (const CardimexError &) { }
}

TImportTexts::~TImportTexts()
{
    Translator().RemoveForm(this);
}

TImportTexts &TImportTexts::instance()
{
    static TImportTexts texts;
    return texts;
}

QString TImportTexts::text(TKey key, const QStringList &args) const
{
    return FillPlaceholders(m_texts.text(key), args);
}

QString TImportTexts::fieldLabel(const QString &fieldName) const
{
    if (fieldName == u"none")
        return text(NotImported);
    for (const auto &[name, key] : FieldKeys) {
        if (fieldName == QLatin1String(name))
            return text(key);
    }
    for (const auto &[part, key] : PartKeys) {
        const QLatin1String p(part);
        if (fieldName == p)
            return text(AddressPart, { text(key) });
        if (fieldName == QStringLiteral("home-") + p)
            return text(HomeAddressPart, { text(key) });
        if (fieldName == QStringLiteral("work-") + p)
            return text(WorkAddressPart, { text(key) });
    }
    return fieldName;
}

// --- The step ----------------------------------------------------------------------------

TfmImportMapping::TfmImportMapping(const TTable &table, const TImportMapping &mapping, QWidget *parent)
    : QDialog(parent)
    , m_table(table)
    , m_mapping(mapping)
{
    setObjectName(QStringLiteral("fmImportMapping"));
    laIntro = new QLabel(this);
    laIntro->setObjectName(QStringLiteral("laIntro"));
    laIntro->setWordWrap(true);
    tbColumns = new QTableWidget(int(mapping.columnCount()), 3, this);
    tbColumns->setObjectName(QStringLiteral("tbColumns"));
    tbColumns->verticalHeader()->hide();
    tbColumns->setSelectionMode(QAbstractItemView::NoSelection);
    tbColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbColumns->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tbColumns->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    tbColumns->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    for (qsizetype i = 0; i < mapping.columnCount(); ++i) {
        tbColumns->setItem(int(i), 0, new QTableWidgetItem);
        auto *values = new QTableWidgetItem(firstValues(table, i));
        values->setToolTip(values->text());
        tbColumns->setItem(int(i), 1, values);
        auto *combo = new QComboBox(tbColumns);
        combo->setObjectName(QStringLiteral("cbField%1").arg(i + 1));
        tbColumns->setCellWidget(int(i), 2, combo);
    }
    btImport = new QPushButton(this);
    btImport->setObjectName(QStringLiteral("btImport"));
    btImport->setDefault(true);
    btCancel = new QPushButton(this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btImport);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(laIntro);
    layout->addWidget(tbColumns, 1);
    layout->addLayout(buttons);
    resize(720, 420);
    connect(btImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    TranslateQuietly(this);
}

TfmImportMapping::~TfmImportMapping()
{
    Translator().RemoveForm(this);
}

void TfmImportMapping::PostTranslate()
{
    const TImportTexts &t = TImportTexts::instance();
    setWindowTitle(t.text(TImportTexts::Caption));
    laIntro->setText(t.text(TImportTexts::Intro, { QFileInfo(m_table.sourceName).fileName() }));
    tbColumns->setHorizontalHeaderLabels(
        { t.text(TImportTexts::ColumnHeader), t.text(TImportTexts::ValuesHeader), t.text(TImportTexts::FieldHeader) });
    btImport->setText(t.text(TImportTexts::ImportButton));
    btCancel->setText(Msg(TProgramMessages::Cancel));
    for (qsizetype i = 0; i < m_mapping.columnCount(); ++i) {
        const QString header = m_mapping.headers().value(i).trimmed();
        tbColumns->item(int(i), 0)->setText(
            header.isEmpty() ? t.text(TImportTexts::ColumnNumber, { QString::number(i + 1) }) : header);
        fillChooser(i);
    }
}

void TfmImportMapping::fillChooser(qsizetype column)
{
    QComboBox *combo = chooser(column);
    // The choice shown, kept over a new language's texts.
    const TImportColumn current = combo->count() > 0 ? mapping().column(column) : m_mapping.column(column);
    const TImportColumn recognised
        = size_t(column) < m_recognised.size() ? m_recognised[size_t(column)] : m_mapping.column(column);
    if (m_recognised.size() <= size_t(column))
        m_recognised.resize(size_t(column) + 1);
    m_recognised[size_t(column)] = recognised;
    const TImportTexts &t = TImportTexts::instance();
    combo->blockSignals(true);
    combo->clear();
    // What the header was recognised as, where no field name says it (Google's "Phone 1 -
    // Label", Outlook's "E-mail Display Name").
    if (recognised.field != TImportField::NotImported && shownName(recognised).isEmpty()) {
        const QString header = m_mapping.headers().value(column).trimmed();
        combo->addItem(t.text(TImportTexts::AsRecognised, { header }), QString());
    }
    combo->addItem(t.text(TImportTexts::NotImported), QStringLiteral("none"));
    for (const QString &name : TImportMapping::fieldNames()) {
        if (name != u"none")
            combo->addItem(t.fieldLabel(name), name);
    }
    QString wanted = shownName(current);
    TImportColumn c = current, r = recognised;
    c.group = r.group = 0;
    if (c == r)
        wanted = shownName(recognised);
    const int index = combo->findData(wanted);
    combo->setCurrentIndex(index >= 0 ? index : combo->findData(QStringLiteral("none")));
    combo->blockSignals(false);
}

QComboBox *TfmImportMapping::chooser(qsizetype column) const
{
    return qobject_cast<QComboBox *>(tbColumns->cellWidget(int(column), 2));
}

TImportMapping TfmImportMapping::mapping() const
{
    TImportMapping result = m_mapping;
    for (qsizetype i = 0; i < result.columnCount(); ++i) {
        const QComboBox *combo = chooser(i);
        if (!combo || combo->count() == 0)
            continue;
        const QString name = combo->currentData().toString();
        const TImportColumn recognised = size_t(i) < m_recognised.size() ? m_recognised[size_t(i)] : TImportColumn {};
        if (name.isEmpty() || (name == shownName(recognised) && recognised.field != TImportField::NotImported)) {
            result.setColumn(i, recognised);
        } else if (const std::optional<TImportColumn> column = TImportMapping::columnForName(name)) {
            result.setColumn(i, *column);
        }
    }
    return result;
}

void TfmImportMapping::RestoreChoices(TImportMapping &mapping, const TAppSettings &settings)
{
    const QString kept = settings.ReadString(choicesKey(mapping));
    if (kept.isEmpty())
        return;
    const QStringList names = kept.split(u',');
    if (names.size() != mapping.columnCount())
        return; // kept for another width: a stale entry is not applied in part
    for (qsizetype i = 0; i < mapping.columnCount(); ++i) {
        if (names.at(i).isEmpty())
            continue; // as the header says
        if (const std::optional<TImportColumn> column = TImportMapping::columnForName(names.at(i));
            column && TImportMapping::nameOf(mapping.column(i)) != names.at(i))
            mapping.setColumn(i, *column);
    }
}

void TfmImportMapping::KeepChoices(const TImportMapping &mapping, TAppSettings &settings)
{
    const TImportMapping recognised
        = TImportMapping::fromHeader(mapping.headers(), mapping.columnCount(), mapping.layout());
    QStringList names;
    for (qsizetype i = 0; i < mapping.columnCount(); ++i) {
        TImportColumn chosen = mapping.column(i), fromHeader = recognised.column(i);
        chosen.group = fromHeader.group = 0;
        // As the header says: an empty entry, so that a better header word table later
        // takes effect; else the field's name.
        names << (chosen == fromHeader ? QString() : TImportMapping::nameOf(mapping.column(i)));
    }
    settings.WriteString(choicesKey(mapping), names.join(u','));
}

bool TfmImportMapping::ChooseMapping(
    const TTable &table, TImportMapping &mapping, TAppSettings &settings, QWidget *parent)
{
    const TImportMapping recognised = mapping;
    RestoreChoices(mapping, settings);
    TfmImportMapping dialog(table, recognised, parent);
    // The recognised columns are the "as its header says" entries; the kept choices are
    // what the choosers show.
    for (qsizetype i = 0; i < mapping.columnCount(); ++i) {
        QComboBox *combo = dialog.chooser(i);
        const QString name = shownName(mapping.column(i));
        TImportColumn a = mapping.column(i), b = recognised.column(i);
        a.group = b.group = 0;
        if (a == b)
            continue;
        const int index = combo->findData(name);
        if (index >= 0)
            combo->setCurrentIndex(index);
    }
    if (UiServices::current().ExecDialog(dialog) != QDialog::Accepted)
        return false;
    mapping = dialog.mapping();
    KeepChoices(mapping, settings);
    return true;
}
