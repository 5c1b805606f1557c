// SPDX-License-Identifier: GPL-3.0-or-later
// The user's regional settings, read from the system locale at start and again when
// the system announces a change. Tests set their own with RegionalSettings::set().
#pragma once

#include <QChar>
#include <QLocale>
#include <QObject>
#include <QString>

struct TFormatSettings
{
    QChar listSeparator = u','; // ";" where the decimal separator is ",", else ","
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("MM/dd/yyyy"); // Qt pattern, year always 4 digits
    QString longDateFormat = QStringLiteral("dddd, MMMM d, yyyy");
    QString shortTimeFormat = QStringLiteral("h:mm AP");
    QString longTimeFormat = QStringLiteral("h:mm:ss AP");
    QString amDesignator = QStringLiteral("AM");
    QString pmDesignator = QStringLiteral("PM");
    QLocale locale = QLocale::c(); // month and day names, collation

    // The settings of a locale, as the desktop would give them.
    static TFormatSettings fromLocale(const QLocale &locale);
};

class RegionalSettingsWatcher;

namespace RegionalSettings {

// The settings in force (read from QLocale::system() on first use).
const TFormatSettings &current();
// Replaces the settings in force (tests, or a locale change).
void set(const TFormatSettings &settings);
// Reads the system locale again.
void reload();

// Reads the system locale again whenever the system announces a locale change (an
// application-wide event filter on the running application); notifies through
// RegionalSettingsWatcher::changed. Idempotent; returns the watcher.
RegionalSettingsWatcher *watchSystemChanges();

} // namespace RegionalSettings

// Emits changed() after the settings were read again on a system locale change.
class RegionalSettingsWatcher : public QObject
{
    Q_OBJECT
public:
    explicit RegionalSettingsWatcher(QObject *parent = nullptr);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_pending = false;
};
