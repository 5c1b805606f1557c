// SPDX-License-Identifier: GPL-3.0-or-later
// Date-time values as day counts: days since 30 December 1899, the time of day as the
// fraction; 0 means "not given" wherever the contact model stores a date.
#pragma once

#include <QDate>
#include <QDateTime>
#include <functional>

using TDateTime = double;

namespace DateTime {

// Day count of a calendar date (midnight). An invalid date gives 0.
TDateTime fromDate(const QDate &date);
// Day count of a local date and time, exact to the millisecond.
TDateTime fromDateTime(const QDateTime &dateTime);
// Day count of a date and a time of day.
TDateTime fromDateAndTime(const QDate &date, const QTime &time);
// Calendar date of a day count (the whole part; negative counts go towards 1899).
QDate toDate(TDateTime value);
// Time of day of a day count, rounded to the millisecond.
QTime toTime(TDateTime value);
// Date and time (local, no time zone) of a day count.
QDateTime toDateTime(TDateTime value);
// The same date and time as UTC: made without the process-wide lock of a local time,
// and valid in the hour a daylight-saving change skips.
QDateTime toUtcDateTime(TDateTime value);

// "Now" as a day count, from a clock that tests can replace.
TDateTime now();
void setClock(std::function<QDateTime()> clock); // empty function restores the real clock

// The moment a file written now records as its own (its creation and save times): the time in SOURCE_DATE_EPOCH (whole
// seconds since 1970 UTC) when it holds one, so that the same input gives the same bytes, as reproducible builds ask;
// else now from the clock above (local time).
QDateTime fileStamp();

} // namespace DateTime
