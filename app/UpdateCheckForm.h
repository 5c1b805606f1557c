// SPDX-License-Identifier: GPL-3.0-or-later
// The question before an update check (TfmUpdateCheck) and the small window that shows a
// check the user is waiting for (TfmCheckingForUpdates). Both take their texts from the
// language file's section "TfmUpdateCheck" (keys 64001 to 64007).
#pragma once

#include "ITranslatable.h"
#include "TextTable.h"
#include "UpdateCheck.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

class TfmUpdateCheck : public QDialog, public ITranslatable
{
    Q_OBJECT
    Q_INTERFACES(ITranslatable)
public:
    // Modal results: Check, Close (Esc) and the window's close box.
    enum { mrOK = 1, mrCancel = 2, mrNo = 7 };

    // Shows the question with the two preferences; Check and Close copy the boxes back
    // into settings, the close box leaves it as it was. True only for Check.
    static bool CheckForUpdate(TUpdateSettings &settings, QWidget *parent = nullptr);

    explicit TfmUpdateCheck(QWidget *parent = nullptr);
    ~TfmUpdateCheck() override;

    void PreTranslate() override { m_texts.restoreBuiltIn(); }
    void Translate(quint16 iKey, const QString &value) override { m_texts.apply(iKey, value); }
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmUpdateCheck"); }
    void PostTranslate() override;
    // The English texts of the question and of the window shown while checking.
    static const TTextTable &BuiltInTexts();

    QLabel *laMessage = nullptr;
    QCheckBox *ckDoChecks = nullptr;
    QCheckBox *ckDoQuietly = nullptr;
    QPushButton *btCheck = nullptr;
    QPushButton *btClose = nullptr;

public slots:
    // The close box: Cancel.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    TTextTable m_texts = BuiltInTexts();
};

// "Checking for updates..." with a busy bar and Cancel, shown while the version file is
// fetched for a user who asked for it; Cancel or closing it ends the check.
class TfmCheckingForUpdates : public QDialog, public ITranslatable
{
    Q_OBJECT
    Q_INTERFACES(ITranslatable)
public:
    TfmCheckingForUpdates(std::function<void()> cancel, QWidget *parent = nullptr);
    ~TfmCheckingForUpdates() override;

    // The texts of the update check's section (its caption and 64007), Cancel of the messages.
    void PreTranslate() override { m_texts.restoreBuiltIn(); }
    void Translate(quint16 iKey, const QString &value) override { m_texts.apply(iKey, value); }
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmUpdateCheck"); }
    void PostTranslate() override;

    QPushButton *btCancel = nullptr;

    // The check ended: closes without cancelling.
    void Finish();

public slots:
    void reject() override;

private:
    std::function<void()> m_cancel;
    QLabel *m_label = nullptr;
    TTextTable m_texts = TfmUpdateCheck::BuiltInTexts();
};
