// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressListOpen.h"

#include "ContactImport.h"
#include "ConversionRequest.h"
#include "ImportMappingDialog.h"
#include "ProgramMessages.h"
#include "UiServices.h"
#include "vCard.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <memory>
#include <new>
#include <unordered_map>

namespace {

// A list read and mapped by prepare(), waiting for the load.
struct Prepared
{
    QString path; // absolute
    TTable table;
    TImportMapping mapping;
};

// The rows of one list whose contacts are loaded.
struct LoadedList
{
    TTable table;
    TImportMapping mapping;
};

struct ContactRow
{
    std::shared_ptr<const LoadedList> list;
    size_t row = 0; // index into list->table.rows
};

std::unique_ptr<Prepared> &prepared()
{
    static std::unique_ptr<Prepared> pending;
    return pending;
}

// The row of each contact the window read from a list; the entries go when their
// contacts are freed (a load that clears, the window closed).
std::unordered_map<const TvContact *, ContactRow> &contactRows()
{
    static std::unordered_map<const TvContact *, ContactRow> rows;
    return rows;
}

// The window the rows are of: gone (null), its contacts are gone too.
QPointer<QObject> &rowsOwner()
{
    static QPointer<QObject> owner;
    return owner;
}

bool ownsRows(const QObject *owner)
{
    if (!rowsOwner() || rowsOwner() != owner) {
        contactRows().clear();
        return false;
    }
    return true;
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

bool hasListName(const QString &path)
{
    const QString suffix = QStringLiteral("*.") + QFileInfo(path).suffix().toLower();
    return Conversion::addressListPatterns().contains(suffix);
}

// Why a list mapped so would give no contact: no column imported, or no row holding a
// value in one; empty when it gives some.
QString nothingToImport(const Prepared &list)
{
    std::vector<qsizetype> imported;
    for (qsizetype i = 0; i < list.mapping.columnCount(); ++i) {
        if (list.mapping.column(i).field != TImportField::NotImported)
            imported.push_back(i);
    }
    const QString name = shown(list.table.sourceName);
    if (imported.empty())
        return QStringLiteral("%1: no column is imported").arg(name);
    for (size_t r = size_t(list.table.firstDataRow()); r < list.table.rows.size(); ++r) {
        for (const qsizetype column : imported) {
            if (!list.table.rows[r].cell(column).trimmed().isEmpty())
                return QString();
        }
    }
    return ImportText(TImportTexts::NoContactInList, name);
}

} // namespace

namespace AddressListOpen {

bool isAddressList(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || Conversion::inputKind(path) != TInputKind::AddressList)
        return false;
    if (hasListName(path))
        return true;
    // Another name: only a workbook's signature makes it a list (a file manager's "Open
    // with" of an attachment saved without its name): a zip archive or a compound file.
    // What the archive holds the reader says when the list opens.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(8);
    return head.startsWith(QByteArrayLiteral("PK\x03\x04"))
        || head == QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
}

QString openFilter()
{
    const TProgramMessages &messages = TProgramMessages::instance();
    const QString vCards = QStringLiteral("*.vcf;*.vcr;*.vcard");
    const QString lists = Conversion::addressListPatterns().join(u';');
    return ImportText(TImportTexts::AllContactFiles) + u'|' + vCards + u';' + lists + u'|'
        + messages.filter(TProgramMessages::VCardFiles, vCards) + u'|' + ImportText(TImportTexts::AddressListFiles)
        + u'|' + lists + u'|' + messages.filter(TProgramMessages::AllFiles, QStringLiteral("*"));
}

bool prepare(const QString &path, TAppSettings &settings, QWidget *parent)
{
    prepared().reset();
    auto list = std::make_unique<Prepared>();
    list->path = QFileInfo(path).absoluteFilePath();
    const QString cannotOpen = Msg(TProgramMessages::CannotOpenFile, shown(path));
    try {
        TBusyCursor busy;
        list->table = readTable(path);
        const TTableRow *header = list->table.header();
        list->mapping = TImportMapping::fromHeader(
            header ? header->cells() : QStringList(), list->table.columnCount, std::nullopt);
    } catch (const std::bad_alloc &) {
        ShowAppMessage(
            TProgramMessages::withDetail(cannotOpen, QStringLiteral("not enough memory")), QString(), mkError);
        return false;
    } catch (const CardimexError &e) {
        ShowAppMessage(TProgramMessages::withDetail(cannotOpen, e.message()), QString(), mkError);
        return false;
    }
    if (!TfmImportMapping::ChooseMapping(list->table, list->mapping, settings, parent))
        return false;
    // Said before the load, which would clear the contacts shown first.
    const QString nothing = nothingToImport(*list);
    if (!nothing.isEmpty()) {
        ShowAppMessage(TProgramMessages::withDetail(cannotOpen, nothing), QString(), mkError);
        return false;
    }
    prepared() = std::move(list);
    return true;
}

bool insert(QObject *owner, TvCard &card, const QString &path, bool clearFirst)
{
    if (clearFirst || !ownsRows(owner))
        contactRows().clear();
    rowsOwner() = owner;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    std::unique_ptr<Prepared> list;
    if (prepared() && prepared()->path == absolute)
        list = std::move(prepared());
    prepared().reset();
    if (!list) {
        if (!isAddressList(path))
            return false;
        // Opened without the step (a test, a caller that loads directly): as the headers say.
        list = std::make_unique<Prepared>();
        list->table = readTable(path);
        const TTableRow *header = list->table.header();
        list->mapping = TImportMapping::fromHeader(
            header ? header->cells() : QStringList(), list->table.columnCount, std::nullopt);
    }
    if (const QString nothing = nothingToImport(*list); !nothing.isEmpty())
        throw EImportError(nothing);
    const int before = card.vContacts().Count();
    const TImportOutcome outcome = importContacts(list->table, list->mapping, card);
    if (outcome.lines.empty())
        throw EImportError(ImportText(TImportTexts::NoContactInList, shown(path)));
    // Each contact's row, by its line (rows are in line order).
    auto loaded = std::make_shared<LoadedList>();
    loaded->mapping = list->mapping;
    loaded->table = std::move(list->table);
    size_t row = 0;
    const std::vector<TTableRow> &rows = loaded->table.rows;
    for (size_t i = 0; i < outcome.lines.size(); ++i) {
        while (row < rows.size() && rows[row].line != outcome.lines[i])
            ++row;
        if (row >= rows.size())
            break;
        contactRows()[card.vContacts().at(before + int(i))] = ContactRow { loaded, row };
    }
    std::vector<TTableWarning> warnings = loaded->table.warnings;
    warnings.insert(warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
    if (!warnings.empty()) {
        QStringList lines { ImportText(TImportTexts::RowsDamaged, shown(path)) };
        constexpr size_t listed = 12;
        for (size_t i = 0; i < std::min(listed, warnings.size()); ++i)
            lines << warnings[i].message;
        if (warnings.size() > listed)
            lines << QStringLiteral("... (+%1)").arg(warnings.size() - listed);
        ShowAppMessage(lines.join(u'\n'), QString(), mkInformation);
    }
    return true;
}

std::optional<QString> sourceText(const QObject *owner, const TvContact *contact)
{
    if (!ownsRows(owner))
        return std::nullopt;
    const auto found = contactRows().find(contact);
    if (!contact || found == contactRows().end())
        return std::nullopt;
    const LoadedList &list = *found->second.list;
    const TTableRow &row = list.table.rows[found->second.row];
    const QString file = QDir::toNativeSeparators(list.table.sourceName);
    QStringList lines;
    lines << (list.table.format == TTableFormat::DelimitedText
            ? ImportText(TImportTexts::SourceLine, file, QString::number(row.line))
            : ImportText(TImportTexts::SourceSheetRow, file, list.table.sheetName, QString::number(row.line)));
    lines << QString();
    for (qsizetype c = 0; c < std::max(list.table.columnCount, row.size()); ++c) {
        const QString header = list.mapping.headers().value(c).trimmed();
        QString line = (header.isEmpty() ? ImportText(TImportTexts::ColumnNumber, QString::number(c + 1)) : header)
            + QStringLiteral(": ") + row.cellText(c);
        if (c >= list.mapping.columnCount() || list.mapping.column(c).field == TImportField::NotImported)
            line += u' ' + ImportText(TImportTexts::SourceNotImported);
        lines << line;
    }
    return lines.join(u'\n');
}

} // namespace AddressListOpen
