// SPDX-License-Identifier: GPL-3.0-or-later
// The text a value shows in a cell by its number format (the format codes of the
// workbook files), written by the user's regional settings: the reverse of TypeDetection.
#pragma once

#include "RegionalSettings.h"

#include <QString>

namespace NumberFormatRender {

// The text value shows under a number-format text.
QString formatNumber(double value, const QString &format, const TFormatSettings &settings);
// The "General" display: up to 15 significant digits, exponent form for very large or small.
QString formatGeneral(double value, QChar decimalSeparator);

} // namespace NumberFormatRender
