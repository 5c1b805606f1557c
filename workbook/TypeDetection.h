// SPDX-License-Identifier: GPL-3.0-or-later
// What a typed text means in a cell (number, percentage, boolean, date or time, or text),
// by the user's regional settings (decimal, date and time separators, date order, month
// names, AM/PM). The reverse, the text a value shows by its number format, is
// NumberFormatRender's.
#pragma once

#include "RegionalSettings.h"

#include <QString>
#include <QStringView>

enum class TDetectedKind { Empty, String, Number, Boolean, Date };

struct TDetectedValue
{
    TDetectedKind kind = TDetectedKind::Empty;
    double number = 0.0; // Number and Date (the date serial)
    bool boolean = false;
    int numberFormat = -1; // Number: the format id it asks for (9, 10, 11), -1 = leave as is
    bool wrapText = false; // String: holds a line feed
};

namespace TypeDetection {

// Converts a cell's text by the rules of SetCellFromText. A text beginning with "=" or "{"
// is a string: there is no formula engine, and a vCard field must not become a live formula.
TDetectedValue detect(const QString &text, const TFormatSettings &settings);

// A number in the regional form: optional blanks and sign, digits with the regional decimal
// separator, optional exponent; no thousands separators. False when text is not one.
bool parseNumber(QStringView text, QChar decimalSeparator, double &value);

// A date, a time, or both, by the regional conventions; value is the date serial.
bool parseDateTime(QStringView text, const TFormatSettings &settings, double &value);

// The number-format id for a recognised date text (14, 17, 18-22) by its separators.
int dateFormatId(QStringView text, const TFormatSettings &settings);

// Stored serial of a day count since 30 Dec 1899 (1 January 1900 is 1), and back.
double serialFromDays(double days);
double daysFromSerial(double serial);

// The settings' AM or PM text; "AM" and "PM" when they give none.
QString dayHalfText(const TFormatSettings &settings, bool afternoon);

} // namespace TypeDetection
