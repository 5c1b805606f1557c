#include "SelfUpdater.h"

// Self-update is not built yet: the hand-off always fails, so the program starts normally.
bool TSelfUpdater::CopyMe(const QString &, const QString &)
{
    return false;
}

bool TSelfUpdater::StartMe(const QString &)
{
    return false;
}
