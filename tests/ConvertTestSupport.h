// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the conversion tests: readable QString failures and a limit on the
// size of the files this process writes (FileSizeLimit.h).
#pragma once

#include "FileSizeLimit.h"

#include <QString>

#include <ostream>

// gtest would print a QString as its UTF-16 code units.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
