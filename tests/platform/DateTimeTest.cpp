// SPDX-License-Identifier: GPL-3.0-or-later
#include "DateTime.h"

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

TEST(DateTime, clockCanBeReplaced)
{
    DateTime::setClock([] { return QDateTime(QDate(2020, 2, 29), QTime(12, 0)); });
    EXPECT_DOUBLE_EQ(DateTime::now(), DateTime::fromDate(QDate(2020, 2, 29)) + 0.5);
    DateTime::setClock({});
    EXPECT_GT(DateTime::now(), DateTime::fromDate(QDate(2026, 1, 1)));
}
