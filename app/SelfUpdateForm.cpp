// SPDX-License-Identifier: GPL-3.0-or-later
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

namespace {

enum : quint16 {
    Caption = 31001,
    VersionLine = 31002,
    AdditionalDetails = 31003,
    UpdateNow = 31004,
    Later = 31005,
    UpToDate = 31006,
    NotAvailable = 31007,
    MajorUpgrade = 31008,
    LearnMore = 31009,
    PackageManaged = 31010,
    OpenDownloadPage = 31011,
};

} // namespace

const TTextTable &TfmSelfUpdate::BuiltInTexts()
{
    static const TTextTable table {
        { Caption, "Auto Update" },
        { VersionLine, "New version %s is available!", "%s: the version number" },
        { AdditionalDetails, "Additional details:", "caption above the new version's description" },
        { UpdateNow, "Update Now", "button" },
        { Later, "Later", "button" },
        { UpToDate, "The application is up to date", "result of a check for updates" },
        { NotAvailable, "Updates are not available at this moment", "result of a check for updates" },
        { MajorUpgrade, "This is the major version upgrade. Please click the link below to upgrade",
            "added to the description of a new major version, which is not installed by this dialog" },
        { LearnMore, "Learn more", "button of a new major version: opens its web page" },
        { PackageManaged,
            "This copy was installed by the package manager, which also updates it: use your software updates (for "
            "example sudo apt update && sudo apt upgrade), or get the new version from the download page.",
            "added to the description when the package manager owns this installation, which this dialog then does "
            "not replace" },
        { OpenDownloadPage, "Open download page", "button of an installation the package manager owns" },
    };
    return table;
}

namespace {

// The dialog's texts without the dialog: translated as the dialog is, for the texts it
// gives to others.
class TSelfUpdateTexts final : public ITranslatable
{
public:
    TSelfUpdateTexts() { TranslateQuietly(this); }
    ~TSelfUpdateTexts() override { Translator().RemoveForm(this); }
    void PreTranslate() override { texts.restoreBuiltIn(); }
    void Translate(quint16 iKey, const QString &value) override
    {
        if (iKey != VersionLine || value.contains(QLatin1String("%s")))
            texts.apply(iKey, value);
    }
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmSelfUpdate"); }
    void PostTranslate() override { }

    TTextTable texts = TfmSelfUpdate::BuiltInTexts();
};

} // namespace

QString TfmSelfUpdate::CurrentText(quint16 key)
{
    return TSelfUpdateTexts().texts.text(key);
}

QString TfmSelfUpdate::ResultText(int result)
{
    return CurrentText(result == urUpToDate ? UpToDate : NotAvailable);
}

QString &TfmSelfUpdate::VersionFormat()
{
    static QString format = BuiltInTexts().builtIn(VersionLine);
    return format;
}

TfmSelfUpdate::TfmSelfUpdate(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSelfUpdate"));
    setWindowTitle(m_texts.text(Caption));

    laVersion = new QLabel(this);
    laVersion->setObjectName(QStringLiteral("laVersion"));
    // The version comes from the server: shown as it is, never as markup.
    laVersion->setTextFormat(Qt::PlainText);
    QFont large = laVersion->font();
    large.setPointSizeF(large.pointSizeF() * 15.0 / 11.0);
    laVersion->setFont(large);
    laDescription = new QLabel(m_texts.text(AdditionalDetails), this);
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
    btUpdate = new QPushButton(m_texts.text(UpdateNow), this);
    btUpdate->setObjectName(QStringLiteral("btUpdate"));
    btUpdate->setDefault(true);
    btUpdate->setMinimumWidth(125);
    btLater = new QPushButton(m_texts.text(Later), this);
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

    TranslateQuietly(this);
}

TfmSelfUpdate::~TfmSelfUpdate()
{
    Translator().RemoveForm(this);
}

void TfmSelfUpdate::PreTranslate()
{
    m_texts.restoreBuiltIn();
}

void TfmSelfUpdate::Translate(quint16 iKey, const QString &value)
{
    // Only a format that still takes the version replaces the built-in one.
    if (iKey == VersionLine && !value.contains(QLatin1String("%s")))
        return;
    m_texts.apply(iKey, value);
}

void TfmSelfUpdate::PostTranslate()
{
    setWindowTitle(m_texts.text(Caption));
    VersionFormat() = m_texts.text(VersionLine);
    if (!m_version.isNull())
        laVersion->setText(QString(VersionFormat()).replace(QLatin1String("%s"), m_version));
    laDescription->setText(m_texts.text(AdditionalDetails));
    btUpdate->setText(m_texts.text(m_isUpgrade ? LearnMore : m_isPackageManaged ? OpenDownloadPage : UpdateNow));
    btLater->setText(m_texts.text(Later));
}

void TfmSelfUpdate::SetOffer(const QString &version, const QString &description, const TUpdateProceedProc &action,
    const QString &linkLabel, const QString &linkTarget, bool isUpgrade, bool isPackageManaged)
{
    www->setText(linkLabel);
    www->setToolTip(linkTarget);
    www->setVisible(!www->Target().isEmpty());
    m_version = version;
    laVersion->setText(QString(VersionFormat()).replace(QLatin1String("%s"), version));
    meDescription->setPlainText(description);
    if (isUpgrade) {
        meDescription->appendPlainText(m_texts.text(MajorUpgrade));
        btUpdate->setText(m_texts.text(LearnMore));
    } else if (isPackageManaged) {
        meDescription->appendPlainText(m_texts.text(PackageManaged));
        btUpdate->setText(m_texts.text(OpenDownloadPage));
    } else {
        // Installing may ask for the administrator's password.
        btUpdate->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    }
    m_isUpgrade = isUpgrade;
    m_isPackageManaged = isPackageManaged && !isUpgrade;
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

int TfmSelfUpdate::ShowUpdate(const TUpdateOffer &offer, QWidget *parent)
{
    TfmSelfUpdate dialog(parent);
    dialog.SetOffer(offer.Version, offer.Description, offer.Action, offer.LinkLabel, offer.LinkTarget, offer.IsUpgrade,
        offer.IsPackageManaged);
    const int result = UiServices::current().ExecDialog(dialog);
    if (offer.IsUpgrade || offer.IsPackageManaged)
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
