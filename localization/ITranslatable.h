// SPDX-License-Identifier: GPL-3.0-or-later
// What a window implements to take its texts from the language file. It registers with
// Translator().Translate(this) when created, which translates it at once, and calls
// Translator().RemoveForm(this) before it is destroyed: the translator keeps only a plain
// pointer and would otherwise call into a dead window on the next language change.
//
// A pass runs PreTranslate, then Translate for each entry of the window's section, then
// PostTranslate. Every pass starts from the built-in English texts (a window restores them
// in PreTranslate), so a language that lacks a key, or English itself, never leaves a text
// of the language chosen before.
#pragma once

#include <QString>
#include <QtPlugin>

class ITranslatable
{
public:
    virtual ~ITranslatable() = default;

    // Runs first in every pass, before any entry: a window puts its built-in texts back.
    virtual void PreTranslate() { }
    // Applies one entry; keys outside the window's own block (0 included) are ignored.
    virtual void Translate(quint16 iKey, const QString &value) = 0;
    // The window's section in the language file: its class name, e.g. "TfmUpdateCheck".
    virtual QString GetTranslateSectionName() const = 0;
    // Runs once after every pass, also when the pass found no entry.
    virtual void PostTranslate() = 0;
};

#define ITranslatable_iid "{3FA6E4D5-843D-49EC-945C-D4FAFBEEAF8B}"
Q_DECLARE_INTERFACE(ITranslatable, ITranslatable_iid)
