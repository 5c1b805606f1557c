// SPDX-License-Identifier: GPL-3.0-or-later
// What each box of the main window's detail form shows of a contact, and what typing in
// it changes: one set of rules for both, so that an edit lands in the item the box showed.
//
// Each box shows the item the export takes for its column (the pickers of ColumnModel.h),
// so that what is seen (and edited) is what is converted. The home boxes fall back on an
// unclassified item when the contact has no home one; editing such an item makes it the
// home item. A fax or pager number shows in no telephone box.
#pragma once

#include "RegionalSettings.h"

#include <QString>

#include <array>

class TvAddress;
class TvContact;
class TvEmail;
class TvPhone;

enum TDetailField {
    dfFullName,
    dfFirstName,
    dfLastName,
    dfNickname,
    dfEmailHome,
    dfEmailWork,
    dfPhoneHome,
    dfPhoneCell,
    dfPhoneWork,
    dfCompany,
    dfJobTitle,
    dfProfession,
    dfWebsite,
    dfBirthdate,
    dfStreetHome,
    dfCityHome,
    dfZipHome,
    dfCountryHome,
    dfStreetWork,
    dfCityWork,
    dfZipWork,
    dfCountryWork,
};
constexpr int DetailFieldCount = dfCountryWork + 1;

// The box of a field choice's column (part: 0, or 0 to 3 for an address), by the
// choice (ColumnModel.h's TFieldChoice).
TDetailField DetailFieldOf(int choice, int part = 0);

// The item a box shows; nullptr when the contact has none.
const TvEmail *ShownEmail(const TvContact &contact, TDetailField field);
const TvPhone *ShownPhone(const TvContact &contact, TDetailField field);
const TvAddress *ShownAddress(const TvContact &contact, TDetailField field);

// The text a box shows (the birth date in the settings' short date format).
QString DetailFieldText(
    const TvContact &contact, TDetailField field, const TFormatSettings &settings = RegionalSettings::current());

// Stores text typed into a box in the contact: into the item the box shows, creating one
// of the box's kind when there was none and removing it when the text is emptied. False,
// and the contact unchanged, when the text is not a value of the field (a birth date that
// is not a date in the short date format).
bool SetDetailField(TvContact &contact, TDetailField field, const QString &text,
    const TFormatSettings &settings = RegionalSettings::current());

// A birth date typed in the settings' short date format ("4/12/1985" or "04/12/1985" for
// "M/d/yyyy"); an invalid date when it is none, or before 1900, which the form cannot show.
QDate ParseShortDate(const QString &text, const TFormatSettings &settings = RegionalSettings::current());
