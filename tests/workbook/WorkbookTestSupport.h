// SPDX-License-Identifier: GPL-3.0-or-later
// Shared pieces of the workbook tests: pinned regional settings and a fixed clock, so the
// results do not depend on the machine's locale or today's date.
#pragma once

#include "DateTime.h"
#include "RegionalSettings.h"

#include <QIODevice>

// United States conventions: month first, "/" and ":", "." as decimal point, AM/PM.
inline TFormatSettings usSettings()
{
    TFormatSettings s;
    s.listSeparator = u',';
    s.decimalSeparator = u'.';
    s.thousandSeparator = u',';
    s.dateSeparator = u'/';
    s.timeSeparator = u':';
    s.shortDateFormat = QStringLiteral("MM/dd/yyyy");
    s.longDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    s.shortTimeFormat = QStringLiteral("h:mm AP");
    s.longTimeFormat = QStringLiteral("h:mm:ss AP");
    s.amDesignator = QStringLiteral("AM");
    s.pmDesignator = QStringLiteral("PM");
    s.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return s;
}

// German conventions: day first with ".", decimal comma, 24-hour clock.
inline TFormatSettings germanSettings()
{
    TFormatSettings s = usSettings();
    s.listSeparator = u';';
    s.decimalSeparator = u',';
    s.thousandSeparator = u'.';
    s.dateSeparator = u'.';
    s.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    s.longDateFormat = QStringLiteral("dddd, d. MMMM yyyy");
    s.shortTimeFormat = QStringLiteral("HH:mm");
    s.longTimeFormat = QStringLiteral("HH:mm:ss");
    s.locale = QLocale(QLocale::German, QLocale::Germany);
    return s;
}

// ISO order: year first with "-".
inline TFormatSettings isoSettings()
{
    TFormatSettings s = usSettings();
    s.dateSeparator = u'-';
    s.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    return s;
}

// Puts settings and a clock (1 June 2024, noon) in force for one test, then restores.
class PinnedEnvironment
{
public:
    explicit PinnedEnvironment(const TFormatSettings &settings = usSettings())
        : m_saved(RegionalSettings::current())
    {
        RegionalSettings::set(settings);
        DateTime::setClock([] { return QDateTime(QDate(2024, 6, 1), QTime(12, 0)); });
    }
    ~PinnedEnvironment()
    {
        RegionalSettings::set(m_saved);
        DateTime::setClock({});
    }
    PinnedEnvironment(const PinnedEnvironment &) = delete;
    PinnedEnvironment &operator=(const PinnedEnvironment &) = delete;

private:
    TFormatSettings m_saved;
};

// A device that refuses every write, as a full disk does.
class RefusingDevice : public QIODevice
{
public:
    RefusingDevice() { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64) override
    {
        setErrorString(QStringLiteral("No space left on device"));
        return -1;
    }
};
