// SPDX-License-Identifier: GPL-3.0-or-later
#include "RegionalSettings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRegularExpression>
#include <QTimer>

namespace {

// The first character of a pattern that is not a letter or a quote: the separator.
QChar firstSeparator(const QString &pattern, QChar fallback)
{
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

// A two-digit year ("yy") makes a birth year ambiguous: widen it to four digits.
QString widenYear(QString pattern)
{
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    pattern.replace(shortYear, QStringLiteral("yyyy"));
    return pattern;
}

TFormatSettings &storage()
{
    static TFormatSettings settings = TFormatSettings::fromLocale(QLocale::system());
    return settings;
}

} // namespace

TFormatSettings TFormatSettings::fromLocale(const QLocale &locale)
{
    TFormatSettings s;
    s.locale = locale;
    const QString decimal = locale.decimalPoint();
    s.decimalSeparator = decimal.isEmpty() ? QChar(u'.') : decimal.at(0);
    const QString group = locale.groupSeparator();
    s.thousandSeparator = group.isEmpty() ? QChar(u',') : group.at(0);
    s.listSeparator = s.decimalSeparator == u',' ? QChar(u';') : QChar(u',');
    s.shortDateFormat = widenYear(locale.dateFormat(QLocale::ShortFormat));
    s.longDateFormat = locale.dateFormat(QLocale::LongFormat);
    s.dateSeparator = firstSeparator(s.shortDateFormat, u'/');
    s.shortTimeFormat = locale.timeFormat(QLocale::ShortFormat);
    s.longTimeFormat = locale.timeFormat(QLocale::LongFormat);
    s.timeSeparator = firstSeparator(s.shortTimeFormat, u':');
    s.amDesignator = locale.amText();
    s.pmDesignator = locale.pmText();
    return s;
}

namespace RegionalSettings {

const TFormatSettings &current()
{
    return storage();
}

void set(const TFormatSettings &settings)
{
    storage() = settings;
}

void reload()
{
    storage() = TFormatSettings::fromLocale(QLocale::system());
}

} // namespace RegionalSettings

namespace RegionalSettings {

RegionalSettingsWatcher *watchSystemChanges()
{
    static RegionalSettingsWatcher *watcher = nullptr;
    QCoreApplication *app = QCoreApplication::instance();
    if (!watcher && app) {
        watcher = new RegionalSettingsWatcher(app);
        app->installEventFilter(watcher);
    }
    return watcher;
}

} // namespace RegionalSettings

RegionalSettingsWatcher::RegionalSettingsWatcher(QObject *parent)
    : QObject(parent)
{ }

bool RegionalSettingsWatcher::eventFilter(QObject *watched, QEvent *event)
{
    // One system change reaches every widget as its own LocaleChange event: read the
    // locale once, after the burst, not once per widget.
    if (event->type() == QEvent::LocaleChange && !m_pending) {
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            RegionalSettings::reload();
            emit changed();
        });
    }
    return QObject::eventFilter(watched, event);
}
