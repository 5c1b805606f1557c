#include "SelfUpdateForm.h"

#include "LinkLabel.h"
#include "UiServices.h"
#include "translator.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QString &TfmSelfUpdate::VersionFormat()
{
    static QString format = QStringLiteral("New version %s is available!");
    return format;
}

TfmSelfUpdate::TfmSelfUpdate(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSelfUpdate"));
    setWindowTitle(QStringLiteral("Auto Update"));

    laVersion = new QLabel(this);
    laVersion->setObjectName(QStringLiteral("laVersion"));
    QFont large = laVersion->font();
    large.setPointSizeF(large.pointSizeF() * 15.0 / 11.0);
    laVersion->setFont(large);
    laDescription = new QLabel(QStringLiteral("Additional details:"), this);
    laDescription->setObjectName(QStringLiteral("laDescription"));
    meDescription = new QPlainTextEdit(this);
    meDescription->setObjectName(QStringLiteral("meDescription"));
    meDescription->setReadOnly(true);
    meDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meDescription->setMinimumSize(353, 133);
    www = new TLinkLabel(TLinkLabel::hsBold, this);
    www->setObjectName(QStringLiteral("www"));
    QFont underlined = www->font();
    underlined.setUnderline(true);
    www->setFont(underlined);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->hide();
    btUpdate = new QPushButton(QStringLiteral("Update Now"), this);
    btUpdate->setObjectName(QStringLiteral("btUpdate"));
    btUpdate->setDefault(true);
    btUpdate->setMinimumWidth(125);
    btLater = new QPushButton(QStringLiteral("Later"), this);
    btLater->setObjectName(QStringLiteral("btLater"));
    btLater->setMinimumWidth(126);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btUpdate);
    buttons->addWidget(btLater);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 10);
    layout->addWidget(laVersion);
    layout->addSpacing(12);
    layout->addWidget(laDescription);
    layout->addWidget(meDescription, 1);
    layout->addWidget(www);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    setMinimumWidth(388);

    connect(btUpdate, &QPushButton::clicked, this, [this] { btUpdateClick(); });
    connect(btLater, &QPushButton::clicked, this, &TfmSelfUpdate::reject);
    connect(www, &TLinkLabel::clicked, this, [this] {
        if (!www->Target().isEmpty())
            UiServices::current().OpenURL(www->Target());
    });

    Translator().Translate(this);
}

TfmSelfUpdate::~TfmSelfUpdate()
{
    Translator().RemoveForm(this);
}

void TfmSelfUpdate::Translate(quint16 iKey, const QString &value)
{
    switch (iKey) {
    case 31001:
        setWindowTitle(value);
        break;
    case 31002:
        // Only a format that still takes the version replaces the built-in one.
        if (value.contains(QLatin1String("%s"))) {
            VersionFormat() = value;
            if (!m_version.isNull())
                laVersion->setText(QString(value).replace(QLatin1String("%s"), m_version));
        }
        break;
    case 31003:
        laDescription->setText(value);
        break;
    case 31004:
        btUpdate->setText(value);
        break;
    case 31005:
        btLater->setText(value);
        break;
    default:
        break;
    }
}

void TfmSelfUpdate::SetOffer(const QString &version, const QString &description, const TUpdateProceedProc &action,
    const QString &linkLabel, const QString &linkTarget, bool isUpgrade)
{
    www->setText(linkLabel);
    www->setToolTip(linkTarget);
    www->setVisible(!www->Target().isEmpty());
    m_version = version;
    laVersion->setText(QString(VersionFormat()).replace(QLatin1String("%s"), version));
    meDescription->setPlainText(description);
    if (isUpgrade) {
        meDescription->appendPlainText(
            QStringLiteral("This is the major version upgrade. Please click the link below to upgrade"));
        btUpdate->setText(QStringLiteral("Learn more"));
    } else {
        // Installing may ask for the administrator's password.
        btUpdate->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    }
    ProceedProc = action;
}

int TfmSelfUpdate::ShowUpdate(const QString &version, const QString &description, const TUpdateProceedProc &action,
    const QString &linkLabel, const QString &linkTarget, bool isUpgrade, QWidget *parent)
{
    TfmSelfUpdate dialog(parent);
    dialog.SetOffer(version, description, action, linkLabel, linkTarget, isUpgrade);
    const int result = UiServices::current().ExecDialog(dialog);
    if (isUpgrade)
        return saCancel;
    return result == saOK || result == saAbort ? result : saCancel;
}

void TfmSelfUpdate::btUpdateClick()
{
    if (m_running)
        return;
    btUpdate->setEnabled(false);
    m_running = true;
    m_cancelRequested = false;
    m_failed = false;
    const bool started = ProceedProc
        && ProceedProc([this](int position) { ProgressStatus(position); }, [this] { return CheckForCancel(); },
            [this] { Failure(); });
    m_running = false;
    // Not started (failed, stopped by Later, or ended without starting anything): Abort.
    done(started ? saOK : saAbort);
}

void TfmSelfUpdate::ProgressStatus(int position)
{
    if (ProgressBar1->isHidden())
        ProgressBar1->show();
    if (ProgressBar1->value() != position)
        ProgressBar1->setValue(position);
    QApplication::processEvents();
}

bool TfmSelfUpdate::CheckForCancel()
{
    QApplication::processEvents();
    return m_cancelRequested;
}

void TfmSelfUpdate::Failure()
{
    QApplication::processEvents();
    m_failed = true;
}

void TfmSelfUpdate::reject()
{
    if (m_running) {
        m_cancelRequested = true;
        return;
    }
    done(saCancel);
}
