// Update-subsystem services and the window commands that need them. The update
// subsystem is not built yet: these keep the window's start-up order and menus in place
// and do nothing.
#include "mainform.h"
#include "mainform_services.h"

void ReportInstallation(const QString &, const QString &, const QString &) {}

void OpenURL(const QString &) {}

void TfmCardimex::CheckForUpdate(bool, bool) {}

void TfmCardimex::OnlineGuide1Click() {}

void TfmCardimex::About1Click() {}
