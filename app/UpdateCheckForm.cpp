// SPDX-License-Identifier: GPL-3.0-or-later
#include "UpdateCheckForm.h"

#include "ProgramMessages.h"
#include "UiServices.h"
#include "translator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

enum : quint16 {
    Caption = 64001,
    Message = 64002,
    DoQuietly = 64003,
    DoChecks = 64004,
    CheckButton = 64005,
    CloseButton = 64006,
    Checking = 64007,
};

} // namespace

const TTextTable &TfmUpdateCheck::BuiltInTexts()
{
    static const TTextTable table {
        { Caption, "Check for updates" },
        { Message,
            "Would you like to check if an updated version is available (internet connection is required)? If you "
            "have a firewall active, please check its messages to let the application access our website." },
        { DoQuietly, "Check periodically and quietly", "check box: look for updates now and then without asking" },
        { DoChecks, "Remind to check for updates", "check box" },
        { CheckButton, "Check", "button: look for an update now" },
        { CloseButton, "Close", "button" },
        { Checking, "Checking for updates...", "shown with a busy bar while the version file is fetched" },
    };
    return table;
}

TfmUpdateCheck::TfmUpdateCheck(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmUpdateCheck"));
    setWindowTitle(m_texts.text(Caption));

    laMessage = new QLabel(m_texts.text(Message), this);
    laMessage->setObjectName(QStringLiteral("laMessage"));
    laMessage->setWordWrap(true);
    ckDoChecks = new QCheckBox(m_texts.text(DoChecks), this);
    ckDoChecks->setObjectName(QStringLiteral("ckDoChecks"));
    ckDoQuietly = new QCheckBox(m_texts.text(DoQuietly), this);
    ckDoQuietly->setObjectName(QStringLiteral("ckDoQuietly"));
    btCheck = new QPushButton(m_texts.text(CheckButton), this);
    btCheck->setObjectName(QStringLiteral("btCheck"));
    btCheck->setDefault(true);
    btClose = new QPushButton(m_texts.text(CloseButton), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btCheck->setMinimumWidth(125);
    btClose->setMinimumWidth(125);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btCheck);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 24, 30, 16);
    layout->addWidget(laMessage);
    layout->addSpacing(12);
    layout->addWidget(ckDoChecks);
    layout->addWidget(ckDoQuietly);
    layout->addSpacing(16);
    layout->addLayout(buttons);
    setMinimumWidth(443);

    connect(btCheck, &QPushButton::clicked, this, [this] { done(mrOK); });
    connect(btClose, &QPushButton::clicked, this, [this] { done(mrNo); });

    TranslateQuietly(this);
}

TfmUpdateCheck::~TfmUpdateCheck()
{
    Translator().RemoveForm(this);
}

void TfmUpdateCheck::PostTranslate()
{
    setWindowTitle(m_texts.text(Caption));
    laMessage->setText(m_texts.text(Message));
    ckDoQuietly->setText(m_texts.text(DoQuietly));
    ckDoChecks->setText(m_texts.text(DoChecks));
    btCheck->setText(m_texts.text(CheckButton));
    btClose->setText(m_texts.text(CloseButton));
}

void TfmUpdateCheck::reject()
{
    done(mrCancel);
}

void TfmUpdateCheck::keyPressEvent(QKeyEvent *event)
{
    // Esc is the Close button, not the close box.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btClose->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfmUpdateCheck::CheckForUpdate(TUpdateSettings &settings, QWidget *parent)
{
    TfmUpdateCheck dialog(parent);
    dialog.ckDoChecks->setChecked(settings.DoChecks);
    dialog.ckDoQuietly->setChecked(settings.DoQuietly);
    const int result = UiServices::current().ExecDialog(dialog);
    if (result == mrOK || result == mrNo) {
        settings.DoChecks = dialog.ckDoChecks->isChecked();
        settings.DoQuietly = dialog.ckDoQuietly->isChecked();
    }
    return result == mrOK;
}

TfmCheckingForUpdates::TfmCheckingForUpdates(std::function<void()> cancel, QWidget *parent)
    : QDialog(parent)
    , m_cancel(std::move(cancel))
{
    setObjectName(QStringLiteral("fmCheckingForUpdates"));
    m_label = new QLabel(this);
    auto *bar = new QProgressBar(this);
    bar->setRange(0, 0); // busy: no known end
    bar->setTextVisible(false);
    btCancel = new QPushButton(this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(bar);
    layout->addWidget(btCancel, 0, Qt::AlignRight);
    setMinimumWidth(320);
    connect(btCancel, &QPushButton::clicked, this, &TfmCheckingForUpdates::reject);
    TranslateQuietly(this);
}

TfmCheckingForUpdates::~TfmCheckingForUpdates()
{
    Translator().RemoveForm(this);
}

void TfmCheckingForUpdates::PostTranslate()
{
    setWindowTitle(m_texts.text(Caption));
    m_label->setText(m_texts.text(Checking));
    btCancel->setText(Msg(TProgramMessages::Cancel));
}

void TfmCheckingForUpdates::reject()
{
    if (m_cancel)
        std::exchange(m_cancel, nullptr)();
    QDialog::reject();
}

void TfmCheckingForUpdates::Finish()
{
    m_cancel = nullptr;
    hide();
    deleteLater();
}
