// SPDX-License-Identifier: GPL-3.0-or-later
// The languages a user can choose and what a choice sets beyond the program's own texts:
// Qt's translations of its dialogs and standard buttons, and the default locale that
// dates and numbers shown by Qt follow.
#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

struct TLanguageChoice
{
    QString name; // the translator's language name: "default" (English), "de", "pt-br"
    QString caption; // the language in its own words: "English", "Deutsch", "Português (Brasil)"
};

namespace ProgramLanguage {

// The name that stands for the built-in English texts.
QString english();
// A language in its own words with a capital first letter ("de" -> "Deutsch", "pt-br" ->
// "Português (Brasil)"); a name no locale knows is shown as it is.
QString caption(const QString &language);
// English first, then each language that has a file in one of the folders, by caption.
QList<TLanguageChoice> available(const QStringList &folders);
// The locale of a language: the desktop's own when it speaks that language (its date and
// number formats kept), else the language's usual one; English for "default".
QLocale locale(const QString &language);
// Loads Qt's translations for the language (qtbase_<xx>, else qt_<xx>, from Qt's
// translations folder) onto the application in place of the previous ones, and makes the
// language's locale the default (the window sets its layout direction from it). False when Qt has no translation for it
// (English needs none).
bool apply(const QString &language);

} // namespace ProgramLanguage
