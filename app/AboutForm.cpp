// SPDX-License-Identifier: GPL-3.0-or-later
#include "AboutForm.h"

#include "DateTime.h"
#include "LinkLabel.h"
#include "ProgramIcon.h"
#include "UiServices.h"
#include "translator.h"

#include "BuildConfig.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

namespace {

enum : quint16 {
    Caption = 12001,
    Version = 12002,
    OK = 12003,
    License = 12004,
    Description = 12005,
    QtVersion = 12006,
    Credits = 12007,
};

// The libraries the program is built on, by their own names.
const char *const s_libraries = "Qt, libphonenumber, libdeflate, zlib, FreeXL, libsodium";

} // namespace

const TTextTable &TfmAbout::BuiltInTexts()
{
    static const TTextTable table {
        { Caption, "About %1", "title of the About box; %1: the program's name" },
        { Version, "Version %1", "%1: the version number" },
        { OK, "OK", "button" },
        { License, "Licensed under the GNU General Public License, version 3 or later",
            "the program's licence; the licence's name stays in English" },
        { Description, "Converts vCard address books into CSV files, Excel workbooks and other vCard versions",
            "one line under the program's name" },
        { QtVersion, "Using Qt %1", "%1: the version of the Qt libraries the program runs with" },
        { Credits, "Built with %1", "%1: a list of library names (Qt, zlib, ...)" },
    };
    return table;
}

QString TfmAbout::GetCopyright(int FirstYear)
{
    const int year = DateTime::toDate(DateTime::now()).year();
    const QString years
        = year > FirstYear ? QStringLiteral("%1, %2").arg(FirstYear).arg(year) : QString::number(FirstYear);
    return QStringLiteral("Copyright \u00A9 %1 %2").arg(years, QStringLiteral(CARDIMEX_MAKER_NAME));
}

static TLinkLabel *linkLabel(const char *name, QWidget *parent)
{
    auto *label = new TLinkLabel(TLinkLabel::hsUnderline, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

TfmAbout::TfmAbout(const QString &ProductName, const QString &ProductVersion, const QString &ProductURL,
    const QString &MakerURL, int FirstYear, QWidget *parent)
    : QDialog(parent)
    , m_version(ProductVersion)
{
    setObjectName(QStringLiteral("fmAbout"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(48, 48);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(ProgramIcon().pixmap(48, 48));

    laProductName = new QLabel(ProductName, this);
    laProductName->setObjectName(QStringLiteral("laProductName"));
    QFont bold = laProductName->font();
    bold.setBold(true);
    laProductName->setFont(bold);
    laDescription = new QLabel(this);
    laDescription->setObjectName(QStringLiteral("laDescription"));
    laDescription->setWordWrap(true);
    laVersion = new QLabel(this);
    laVersion->setObjectName(QStringLiteral("laVersion"));
    laVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    laCopyright = linkLabel("laCopyright", this);
    laCopyright->setText(GetCopyright(FirstYear));
    laCopyright->setActive(!MakerURL.isEmpty());
    laLicense = new QLabel(this);
    laLicense->setObjectName(QStringLiteral("laLicense"));
    laLicense->setWordWrap(true);
    laLicense->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The licence's identifier, as package tools and licence lists give it.
    laLicense->setToolTip(QStringLiteral("GPL-3.0-or-later"));
    laQtVersion = new QLabel(this);
    laQtVersion->setObjectName(QStringLiteral("laQtVersion"));
    laQtVersion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    laCredits = new QLabel(this);
    laCredits->setObjectName(QStringLiteral("laCredits"));
    laCredits->setWordWrap(true);
    laCredits->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The links: blue and bold as links are drawn, the address they open as the hint.
    const auto styleLink = [](TLinkLabel *label) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Link));
        label->setPalette(palette);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    };
    www = linkLabel("www", this);
    www->setText(ProductURL);
    www->setToolTip(ProductURL + QStringLiteral("?version=") + ProductVersion);
    www->setVisible(!ProductURL.isEmpty());
    styleLink(www);
    laMakerURL = linkLabel("laMakerURL", this);
    laMakerURL->setText(MakerURL);
    laMakerURL->setVisible(!MakerURL.isEmpty());
    styleLink(laMakerURL);

    OKButton = new QPushButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);

    auto *texts = new QVBoxLayout;
    texts->addWidget(laProductName);
    texts->addWidget(laDescription);
    texts->addSpacing(6);
    texts->addWidget(laVersion);
    texts->addWidget(laQtVersion);
    texts->addSpacing(6);
    texts->addWidget(laCopyright);
    texts->addWidget(laLicense);
    texts->addWidget(laCredits);
    auto *top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(8);
    layout->addWidget(www);
    layout->addWidget(laMakerURL);
    layout->addStretch(1);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(334);

    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(www, &TLinkLabel::clicked, this, [this] { wwwClick(www); });
    connect(laMakerURL, &TLinkLabel::clicked, this, [this] { wwwClick(laMakerURL); });
    connect(laCopyright, &TLinkLabel::clicked, this, [this] { laCopyrightClick(); });
    TranslateQuietly(this);
}

TfmAbout::~TfmAbout()
{
    Translator().RemoveForm(this);
}

void TfmAbout::PostTranslate()
{
    setWindowTitle(FillPlaceholders(m_texts.text(Caption), { laProductName->text() }));
    laDescription->setText(m_texts.text(Description));
    laVersion->setText(FillPlaceholders(m_texts.text(Version), { m_version }));
    laQtVersion->setText(FillPlaceholders(m_texts.text(QtVersion), { QString::fromLatin1(qVersion()) }));
    OKButton->setText(m_texts.text(OK));
    laLicense->setText(m_texts.text(License));
    laCredits->setText(FillPlaceholders(m_texts.text(Credits), { QString::fromLatin1(s_libraries) }));
}

void TfmAbout::ShowForm(const QString &ProductName, const QString &ProductVersion, const QString &ProductURL,
    const QString &MakerURL, int FirstYear, QWidget *parent)
{
    TfmAbout dialog(ProductName, ProductVersion, ProductURL, MakerURL, FirstYear, parent);
    UiServices::current().ExecDialog(dialog);
}

void TfmAbout::wwwClick(const TLinkLabel *label)
{
    const QString target = label->Target();
    if (!target.isEmpty())
        UiServices::current().OpenURL(target);
}

void TfmAbout::laCopyrightClick()
{
    wwwClick(laMakerURL);
}
