// SPDX-License-Identifier: GPL-3.0-or-later
// Doubles for the update check's collaborators: settings kept in memory, a window side
// that records what it was asked to show and answers from fields the test sets.
#pragma once

#include "UpdateCheck.h"

#include <QMap>
#include <QStringList>
#include <optional>

class MemoryStore final : public IUpdateStore
{
public:
    QString ReadString(const QString &key, const QString &defaultValue) const override
    {
        return values.value(key, defaultValue);
    }
    void WriteString(const QString &key, const QString &value) override { values.insert(key, value); }
    bool ReadBoolean(const QString &key, bool defaultValue) const override
    {
        const QString text = values.value(key).toUpper();
        return text == u"TRUE" ? true : text == u"FALSE" ? false : defaultValue;
    }
    void WriteBoolean(const QString &key, bool value) override
    {
        values.insert(key, value ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    }
    bool ValueExists(const QString &key) const override { return values.contains(key); }
    void Flush() override { ++flushes; }

    QMap<QString, QString> values;
    int flushes = 0;
};

class RecordingUpdateUi final : public IUpdateUi
{
public:
    bool AskToCheck(TUpdateSettings &settings) override
    {
        ++questions;
        askedWith = settings;
        if (answerSettings)
            settings = *answerSettings;
        return answerCheck;
    }
    void BeginChecking(const std::function<void()> &cancel) override
    {
        ++busyShown;
        cancelCheck = cancel;
    }
    void EndChecking() override { ++busyEnded; }
    int ShowUpdate(const TUpdateOffer &offer) override
    {
        offers.append(offer);
        if (runAction && offer.Action) {
            bool failed = false;
            const bool started = offer.Action([](int) {}, [] { return false; }, [&failed] { failed = true; });
            return started ? saOK : failed ? saAbort : saCancel;
        }
        return updateAnswer;
    }
    void ShowResult(int result) override { results.append(result); }
    void OpenURL(const QString &url) override { openedUrls.append(url); }

    // Answers
    bool answerCheck = true;
    std::optional<TUpdateSettings> answerSettings;
    int updateAnswer = saCancel;
    bool runAction = false; // press the dialog's action instead of answering updateAnswer

    // Record
    int questions = 0;
    TUpdateSettings askedWith;
    int busyShown = 0;
    int busyEnded = 0;
    std::function<void()> cancelCheck;
    QList<TUpdateOffer> offers;
    QList<int> results; // the results said to the user
    QStringList openedUrls;
};
