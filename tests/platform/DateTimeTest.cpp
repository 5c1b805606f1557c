// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTime.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

TEST(DateTime, dayCountsMatchTheCalendar)
{
    EXPECT_EQ(DateTime::fromDate(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(DateTime::fromDate(QDate(1900, 1, 1)), 2.0);
    EXPECT_EQ(DateTime::fromDate(QDate(1980, 5, 17)), 29358.0);
    EXPECT_EQ(DateTime::toDate(29358.0), QDate(1980, 5, 17));
    EXPECT_EQ(DateTime::fromDate(QDate()), 0.0);
}

TEST(DateTime, timeOfDayRoundTripsToTheSecond)
{
    const QDateTime moment(QDate(2014, 11, 19), QTime(4, 45, 29));
    const TDateTime value = DateTime::fromDateTime(moment);
    EXPECT_EQ(DateTime::toDateTime(value), moment);
    // Before the epoch the whole part is negative and the fraction counts from midnight.
    EXPECT_DOUBLE_EQ(DateTime::fromDateAndTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25);
    EXPECT_EQ(DateTime::toDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

// The UTC form has the same date and time of day as the local one, a rounding that
// carries into the next day (or the day before the epoch) included.
TEST(DateTime, utcDateTimeHasTheSameFields)
{
    const TDateTime justBeforeMidnight = 41963.0 + 0.9999999999;
    const TDateTime values[] = { 0, 41962.1982523148, -1.25, justBeforeMidnight, -justBeforeMidnight };
    for (const TDateTime value : values) {
        SCOPED_TRACE(value);
        const QDateTime local = DateTime::toDateTime(value);
        const QDateTime utc = DateTime::toUtcDateTime(value);
        EXPECT_EQ(utc.timeSpec(), Qt::UTC);
        EXPECT_EQ(utc.date(), local.date());
        EXPECT_EQ(utc.time(), local.time());
    }
    EXPECT_EQ(DateTime::toUtcDateTime(justBeforeMidnight), QDateTime(QDate(2014, 11, 21), QTime(0, 0), Qt::UTC));
}

TEST(DateTime, fileStampIsSourceDateEpochWhenItHoldsATime)
{
    const QDateTime clock(QDate(2020, 2, 29), QTime(12, 0));
    DateTime::setClock([clock] { return clock; });
    struct Case
    {
        const char *value; // null: unset
        QDateTime expected;
    };
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC); // 14 Nov 2023 22:13:20
    const Case cases[] = {
        { nullptr, clock },
        { "1700000000", epoch },
        { " 1700000000\n", epoch },
        { "0", QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC) },
        { "", clock },
        { "yesterday", clock },
        { "-5", clock },
        { "1700000000.5", clock },
    };
    for (const Case &c : cases) {
        const ScopedEnvironment variable("SOURCE_DATE_EPOCH", c.value);
        const QDateTime stamp = DateTime::fileStamp();
        EXPECT_EQ(stamp, c.expected) << (c.value ? c.value : "(unset)");
        // A time from the variable is UTC, so the bytes written do not depend on the zone.
        if (c.expected == epoch) {
            EXPECT_EQ(stamp.timeSpec(), Qt::UTC);
        }
    }
    DateTime::setClock({});
}

TEST(DateTime, clockCanBeReplaced)
{
    DateTime::setClock([] { return QDateTime(QDate(2020, 2, 29), QTime(12, 0)); });
    EXPECT_DOUBLE_EQ(DateTime::now(), DateTime::fromDate(QDate(2020, 2, 29)) + 0.5);
    DateTime::setClock({});
    EXPECT_GT(DateTime::now(), DateTime::fromDate(QDate(2026, 1, 1)));
}
