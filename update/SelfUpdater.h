// Installing a downloaded program over the running one (the "setup" hand-off).
#pragma once

#include <QString>

class TSelfUpdater
{
public:
    // Copies the program file source over target; true on success.
    static bool CopyMe(const QString &source, const QString &target);
    // Starts the program at path; true when it started.
    static bool StartMe(const QString &path);
};
