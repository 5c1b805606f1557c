// SPDX-License-Identifier: GPL-3.0-or-later
// Table layouts: named column sets over the contact model, each with its header names and
// the rule that makes each cell. "cardimex" is the 22-column table of ColumnModel.h,
// narrowed by the field choices; "google" and "outlook" are the CSV files those programs
// import; "all" holds every value of the contact model. Multi-valued fields (e-mails,
// telephones, addresses, URLs, notes, IM, events, related people) go in numbered column
// groups, as many as the contacts need; the all layout has a column for each name of a
// property kept as read, and numbered ones for a name a card repeats. What the all layout
// holds of a card beyond the values (an item's further parameters, a kept property's
// group and parameters, N as written) has columns only where a contact needs them.
// Every output that writes a table (CSV, clipboard, workbooks) takes a TTableColumns, so
// there is one row builder whatever the layout.
#pragma once

#include "ColumnModel.h"
#include "DateTime.h"
#include "RegionalSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class TvAddress;
class TvContact;
struct TItemField;
struct TvParameter;

enum class TLayout : uint8_t { Cardimex, Google, Outlook, All };

// The layouts in the order the window and --help list them.
const QList<TLayout> &Layouts();
// The stable name of a layout ("cardimex", "google", "outlook", "all").
QString LayoutName(TLayout layout);
// The layout with this name (case-insensitive), if any.
std::optional<TLayout> LayoutByName(const QString &name);

class TTableColumns
{
public:
    // The cardimex layout with the columns the choices give; implicit, so that a field
    // choice set can stand wherever a table's columns are asked for.
    TTableColumns(const TFieldChoices &choices = TFieldChoices::all());
    // The columns of layout, with as many numbered groups as the contacts need. The
    // choices narrow the cardimex layout only; the other layouts are fixed sets.
    static TTableColumns forContacts(
        TLayout layout, const QList<const TvContact *> &contacts, const TFieldChoices &choices = TFieldChoices::all());

    TLayout layout() const { return m_layout; }
    int columnCount() const;
    // Clears line, then appends the header names.
    void headerLine(QStringList &line) const;
    // Clears line, then appends the contact's cells, one per column, as plain text.
    void contactLine(QStringList &line, const TvContact &v, const TFormatSettings &settings) const;
    // For each column, whether it holds a date: a workbook stores its cells as dates, and
    // every other cell as the text it is ("007", "+0100", "3.0" and "1.50" stay as they are).
    QList<bool> dateColumns() const;
    // The date of a date column for the contact (a day count since 30 December 1899);
    // nullopt when the contact has none or the column holds no date.
    std::optional<TDateTime> cellDate(const TvContact &v, int column) const;
    // What the layout's fixed columns could not hold of the contacts (Outlook's: e-mails
    // beyond its three, telephones beyond its slots, fields it has no column for); zero
    // for the layouts that grow with the data.
    struct Overflow
    {
        qsizetype values = 0;
        qsizetype contacts = 0;
    };
    Overflow overflow(const QList<const TvContact *> &contacts) const;

    // What a cell holds; group numbers the item of a multi-valued field (0 for the
    // first), for Outlook the slot, for the cardimex layout the field choice.
    enum class Value : uint8_t;
    struct Column
    {
        QString header;
        Value value;
        int group;
        const TItemField *field = nullptr; // Value::ItemField: the field of a repeated item
        int part = 0; // Value::FieldChoice: the column of the choice (group) it is
        QString name = {}; // Value::KeptProperty: the property's name in upper case
    };

private:
    TLayout m_layout = TLayout::Cardimex;
    TFieldChoices m_choices;
    std::vector<Column> m_columns;
};

// The address as it is written on an envelope: its mailing label when it has one, else
// the street lines, the city line and the country, each on a line of its own (the
// "Formatted" column of the google layout).
QString FormattedAddress(const TvAddress &address);
// The parameters of an item that its fields do not say (ADR;TYPE=POSTAL,PARCEL), as the
// all layout's "... Parameters" cell shows them ("TYPE=POSTAL,PARCEL;X-ID=7"), and back.
QString ParametersText(const QList<TvParameter> &parameters);
QList<TvParameter> ParametersFromText(const QString &text);
// The properties whose first line fills a field of the contact (FN, N, ORG, BDAY, ...),
// whose further parameters the contact keeps as read (FieldParameters).
const QStringList &OneValueProperties();
// Those parameters as the all layout's "Field Parameters" cell holds them: a line per
// property, its name and parameters ("N;LANGUAGE=de"); empty when there are none.
QString FieldParametersText(const TvContact &v);
// The inline photo as the all layout's "Photo Data" cell holds it: a data: URI of the
// picture, or of the base64 text kept when the data is of no known kind; empty when the
// photo is none or a URL.
QString PhotoDataText(const TvContact &v);
// The IMPP value of an IM service and handle as the google layout writes them ("Skype"
// and "jane" -> "skype:jane"); a service Google does not name is the URI scheme itself,
// and no service leaves the handle as it is.
QString ImppAddress(const QString &service, const QString &handle);
