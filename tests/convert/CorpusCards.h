// SPDX-License-Identifier: GPL-3.0-or-later
// The real exports of ../shared/corpus, loaded for the tests that walk them all.
#pragma once

#include "CardimexError.h"
#include "vCard.h"

#include <QDirIterator>
#include <QString>

#include <memory>
#include <vector>

struct CorpusCard
{
    QString path;
    std::unique_ptr<TvCard> card;
};

// Every .vcf file below the folder (its subfolders too) that the reader loads, in the
// folder's order; files the reader refuses are the reader tests' business.
inline std::vector<CorpusCard> corpusCards(const QString &folder)
{
    std::vector<CorpusCard> cards;
    QDirIterator it(folder, { QStringLiteral("*.vcf") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        CorpusCard loaded { it.next(), std::make_unique<TvCard>() };
        try {
            loaded.card->LoadFromFile(loaded.path);
        } catch (const CardimexError &) {
            continue;
        }
        cards.push_back(std::move(loaded));
    }
    return cards;
}
