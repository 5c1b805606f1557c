// SPDX-License-Identifier: GPL-3.0-or-later
// The two text forms of a string list (QStringList).
#pragma once

#include <QString>
#include <QStringList>

namespace StringListText {

// Every line followed by CR LF.
QString text(const QStringList &lines);
// Split at CR LF, CR or LF; a final line break adds no empty line; a NUL ends the text.
QStringList fromText(const QString &text);

} // namespace StringListText
