// The Convert command of the main window.
#include "mainform.h"

void TfmCardimex::btSaveClick()
{
    ShowAppMessage(QStringLiteral("Converting is not available yet"));
}

void TfmCardimex::PrepareSaveDialog(const QString &) {}

void TfmCardimex::PrepareFile(QStringList &tosave, QChar)
{
    tosave.clear();
}

void TfmCardimex::SaveCSVFile(const QString &) {}

void TfmCardimex::SaveToClipBoard() {}

void TfmCardimex::SaveXLSFile(const QString &) {}
