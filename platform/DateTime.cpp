// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTime.h"

#include <QtGlobal>

#include <cmath>

namespace {

const QDate &epoch()
{
    static const QDate day(1899, 12, 30);
    return day;
}

constexpr double msPerDay = 86400000.0;

std::function<QDateTime()> &replacementClock()
{
    static std::function<QDateTime()> current;
    return current;
}

} // namespace

namespace DateTime {

TDateTime fromDate(const QDate &date)
{
    if (!date.isValid())
        return 0;
    return static_cast<double>(epoch().daysTo(date));
}

TDateTime fromDateAndTime(const QDate &date, const QTime &time)
{
    if (!date.isValid())
        return 0;
    const double days = static_cast<double>(epoch().daysTo(date));
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / msPerDay : 0.0;
    // Before the epoch the fraction still counts forwards from the start of that day,
    // but the whole part is negative: -1.25 is 29 Dec 1899, 06:00.
    return days >= 0 ? days + fraction : days - fraction;
}

TDateTime fromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return 0;
    return fromDateAndTime(dateTime.date(), dateTime.time());
}

QDate toDate(TDateTime value)
{
    return epoch().addDays(static_cast<qint64>(std::trunc(value)));
}

QTime toTime(TDateTime value)
{
    const double fraction = std::fabs(value - std::trunc(value));
    qint64 ms = std::llround(fraction * msPerDay);
    if (ms >= static_cast<qint64>(msPerDay))
        ms = static_cast<qint64>(msPerDay) - 1;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

static QDateTime toDateTime(TDateTime value, Qt::TimeSpec spec)
{
    // Rounding may carry into the next day (x.99999999 days).
    const double fraction = std::fabs(value - std::trunc(value));
    const qint64 ms = std::llround(fraction * msPerDay);
    QDate date = toDate(value);
    if (ms >= static_cast<qint64>(msPerDay))
        return QDateTime(date.addDays(value >= 0 ? 1 : -1), QTime(0, 0), spec);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), spec);
}

QDateTime toDateTime(TDateTime value)
{
    return toDateTime(value, Qt::LocalTime);
}

QDateTime toUtcDateTime(TDateTime value)
{
    return toDateTime(value, Qt::UTC);
}

TDateTime now()
{
    const auto &c = replacementClock();
    return fromDateTime(c ? c() : QDateTime::currentDateTime());
}

QDateTime fileStamp()
{
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").trimmed().toLongLong(&ok);
    if (ok && epoch >= 0)
        return QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC);
    const auto &c = replacementClock();
    return c ? c() : QDateTime::currentDateTime();
}

void setClock(std::function<QDateTime()> newClock)
{
    replacementClock() = std::move(newClock);
}

} // namespace DateTime
