// SPDX-License-Identifier: GPL-3.0-or-later
// Address lists in the window: the hooks of the file-open path that let a CSV file, a
// tab-separated text or a workbook open as a vCard file does. OpenFiles asks prepare()
// first (the list read and its columns mapped, or the reason shown); the load then
// appends the contacts through insert(); the Source page shows the row a contact came
// from (sourceText).
//
//   if (AddressListOpen::isAddressList(fileName) && !AddressListOpen::prepare(fileName, settings, this))
//       continue; // said why, or cancelled
//   ...
//   if (AddressListOpen::insert(this, card, fileName, clearFirst)) ... // else read as vCards
#pragma once

#include <QString>

#include <optional>

class QObject;
class QWidget;
class TAppSettings;
class TvCard;
class TvContact;

namespace AddressListOpen {

// Whether the window opens path as an address list: a workbook by its content (XLSX,
// ODS, XLS), or a file named .csv, .tsv, .txt, .xlsx, .ods or .xls whose text does not
// begin with BEGIN:VCARD.
bool isAddressList(const QString &path);

// The open dialog's filters: vCard files and address lists together, vCard files,
// address lists, all files.
QString openFilter();

// Reads the list and shows the mapping step (ImportMappingDialog.h). False when the list
// cannot be read (the reason shown, naming the file) or the step was cancelled; true
// leaves the list and its mapping for insert().
bool prepare(const QString &path, TAppSettings &settings, QWidget *parent);

// The load's hook in the window owner, after the contacts shown were cleared (clearFirst)
// or not: forgets the rows of contacts that were freed; for an address list appends its
// contacts (mapped as prepare() left it, else as its headers say) and returns true;
// false for a file that is no address list. Throws the readers' errors; rows that could
// not be read whole are shown in one message.
bool insert(QObject *owner, TvCard &card, const QString &path, bool clearFirst);

// The Source page of a contact that owner read from an address list: the file and the
// line (or the sheet and row), then each column's header and value; none for another
// contact (or another window's).
std::optional<QString> sourceText(const QObject *owner, const TvContact *contact);

} // namespace AddressListOpen
