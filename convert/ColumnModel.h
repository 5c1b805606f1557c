// SPDX-License-Identifier: GPL-3.0-or-later
// The export table's columns: 16 field choices (one check box each on the detail form)
// giving between 0 and 22 columns, in a fixed order; the row builder ContactToLine; the
// pickers that choose which e-mail, telephone or address fills a column (and shows in
// the detail form); and the display
// name under which a contact is listed. No widgets here: the window reads its check boxes
// into a TFieldChoices, and the command-line converter builds one from column names.
#pragma once

#include "RegionalSettings.h"
#include "vCard.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// One field choice per check box, in table order.
enum TFieldChoice : uint8_t {
    fcFullName,
    fcFirstName,
    fcLastName,
    fcNickname,
    fcEmailHome,
    fcEmailWork,
    fcPhoneHome,
    fcPhoneCell,
    fcPhoneWork,
    fcCompany,
    fcJobTitle,
    fcProfession,
    fcBirthdate,
    fcWebsite,
    fcHomeAddress,
    fcWorkAddress,
};

constexpr int FieldChoiceCount = 16;
constexpr int MaxColumnCount = 22;

// What one field choice is: its check box, captions, column labels and short name.
struct TFieldChoiceInfo
{
    TFieldChoice choice;
    const char *checkBoxName; // objectName of the check box on the detail form ("ckFullName")
    const char *caption; // the check box's caption ("Personal email")
    const char *shortName; // stable name for the command line ("email-home")
    std::array<const char *, 4> headers; // column labels; one, or four for an address
    int columnCount; // 1, or 4 for an address
    // objectNames of the detail form's boxes that show the field, one per column
    // ("edFullName"; "edStreetHome", "edCityHome", "edZipHome", "edCountryHome")
    std::array<const char *, 4> boxNames;
};

// The 16 field choices in table order.
const std::array<TFieldChoiceInfo, FieldChoiceCount> &FieldChoices();
// The description of one field choice.
const TFieldChoiceInfo &FieldChoiceInfo(TFieldChoice choice);
// The field choice with this short name (exact, case-insensitive), if any.
std::optional<TFieldChoice> FieldChoiceByShortName(const QString &name);

// A set of field choices (which columns go out). Order never matters: the table's does.
class TFieldChoices
{
public:
    constexpr TFieldChoices() = default;
    static constexpr TFieldChoices all() { return fromBits((1u << FieldChoiceCount) - 1); }
    static constexpr TFieldChoices none() { return {}; }
    static constexpr TFieldChoices fromBits(uint32_t bits)
    {
        TFieldChoices c;
        c.m_bits = bits & ((1u << FieldChoiceCount) - 1);
        return c;
    }
    // Parses a comma-separated list of short names ("full-name,email-home"); blanks
    // around names are ignored. Returns nullopt and names the culprit in *unknown when a
    // name is not a field choice or the list names none.
    static std::optional<TFieldChoices> fromShortNames(const QString &list, QString *unknown = nullptr);

    constexpr bool contains(TFieldChoice c) const { return m_bits & (1u << c); }
    constexpr void set(TFieldChoice c, bool on = true) { m_bits = on ? (m_bits | (1u << c)) : (m_bits & ~(1u << c)); }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr uint32_t bits() const { return m_bits; }
    // Number of columns these choices give (0 to 22).
    int columnCount() const;
    constexpr bool operator==(const TFieldChoices &) const = default;

private:
    uint32_t m_bits = 0;
};

// Clears line, then appends the header labels of the chosen columns (v == nullptr) or
// the contact's cell texts for them, in table order. Cells are plain text, never quoted.
void ContactToLine(QStringList &line, const TvContact *v, const TFieldChoices &choices,
    const TFormatSettings &settings = RegionalSettings::current());
QStringList ContactToLine(
    const TvContact *v, const TFieldChoices &choices, const TFormatSettings &settings = RegionalSettings::current());
// The text of the contact's cell in column part (0-based) of a field choice: the one
// definition of the cardimex table's cells, which ContactToLine and the layouts' column
// model (Layout.h) both write.
QString FieldChoiceCell(
    const TvContact &v, TFieldChoice choice, int part, const TFormatSettings &settings = RegionalSettings::current());
// Appends the cells of all the columns of a field choice, as FieldChoiceCell gives them,
// looking the item up once.
void AppendFieldChoiceCells(QStringList &line, const TvContact &v, TFieldChoice choice,
    const TFormatSettings &settings = RegionalSettings::current());

// Which e-mail, telephone or address of a contact fills a column of the table. The
// window's detail form shows the same item in the box beside the column's check box, so
// that what is seen (and edited) is what is converted:
// - "Personal Email" and the home address: the first home item, else the first item
//   without a home or work type;
// - "Work Email" and the work address: the first work item;
// - "Cell Phone": the first cell phone that is a voice line;
// - "Home Phone": the first home voice line that is not the cell phone, else the first
//   voice line with no home, work or cell type; "Work Phone": the first work voice line
//   that is not the cell phone.
// A voice line is a telephone that is no fax and no pager (or that says "voice" as well):
// a fax or pager number never fills a voice column. Each returns the contact's own item,
// or nullptr when none fits (or the column is not one of these).
const TvEmail *ColumnEmail(const TvContact &v, TFieldChoice column);
const TvPhone *ColumnPhone(const TvContact &v, TFieldChoice column);
const TvAddress *ColumnAddress(const TvContact &v, TFieldChoice column);
// Whether a telephone is for speaking: no fax and no pager, unless it says voice too.
bool IsVoiceLine(const TvPhone &phone);

// The lookups by type alone (the table's columns use the pickers above).
// EmailAddress of the first e-mail whose EmailType is t; empty when there is none.
QString GetEmail(const TvContact &v, TvFieldType t);
// PhoneNumber of the first telephone whose FieldType is t; empty when there is none.
QString GetPhoneByType(const TvContact &v, TvFieldType t);
// PhoneNumber of the first telephone whose PhoneType set contains t; empty when none.
QString GetPhoneByPhoneType(const TvContact &v, TvPhoneType t);
// The first address whose AddressType is t (owned by the contact), or nullptr.
const TvAddress *GetAddress(const TvContact &v, TvFieldType t);
// The name a contact is listed under: FullName, else the given and family names, else
// Company, else the first non-empty e-mail address, else the first non-empty telephone
// number, else empty.
QString GetvCardName(const TvContact &v);

// The date part of a day count in the short date format of settings (any value, negative
// ones included); the caller decides whether 0 means "no date".
QString FormatShortDate(TDateTime value, const TFormatSettings &settings = RegionalSettings::current());
