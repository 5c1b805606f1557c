#include "UpdateCheckForm.h"

#include "UiServices.h"
#include "translator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfmUpdateCheck::TfmUpdateCheck(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmUpdateCheck"));
    setWindowTitle(QStringLiteral("Check for updates"));

    laMessage = new QLabel(QStringLiteral("Would you like to check if an updated version is available (internet "
                                          "connection is required)? If you have a firewall active, please check its "
                                          "messages to let the application access our website."),
        this);
    laMessage->setObjectName(QStringLiteral("laMessage"));
    laMessage->setWordWrap(true);
    ckDoChecks = new QCheckBox(QStringLiteral("Remind to check for updates"), this);
    ckDoChecks->setObjectName(QStringLiteral("ckDoChecks"));
    ckDoQuietly = new QCheckBox(QStringLiteral("Check periodically and quietly"), this);
    ckDoQuietly->setObjectName(QStringLiteral("ckDoQuietly"));
    btCheck = new QPushButton(QStringLiteral("Check"), this);
    btCheck->setObjectName(QStringLiteral("btCheck"));
    btCheck->setDefault(true);
    btClose = new QPushButton(QStringLiteral("Close"), this);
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

    Translator().Translate(this);
}

TfmUpdateCheck::~TfmUpdateCheck()
{
    Translator().RemoveForm(this);
}

void TfmUpdateCheck::Translate(quint16 iKey, const QString &value)
{
    switch (iKey) {
    case 64001:
        setWindowTitle(value);
        break;
    case 64002:
        laMessage->setText(value);
        break;
    case 64003:
        ckDoQuietly->setText(value);
        break;
    case 64004:
        ckDoChecks->setText(value);
        break;
    case 64005:
        btCheck->setText(value);
        break;
    case 64006:
        btClose->setText(value);
        break;
    default:
        break;
    }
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
    setWindowTitle(QStringLiteral("Check for updates"));
    auto *label = new QLabel(QStringLiteral("Checking for updates..."), this);
    auto *bar = new QProgressBar(this);
    bar->setRange(0, 0); // busy: no known end
    bar->setTextVisible(false);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addWidget(btCancel, 0, Qt::AlignRight);
    setMinimumWidth(320);
    connect(btCancel, &QPushButton::clicked, this, &TfmCheckingForUpdates::reject);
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
