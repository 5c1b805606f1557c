// SPDX-License-Identifier: GPL-3.0-or-later
// The About box (fmAbout, "About Cardimex"): the program's icon, name and what it does in
// one line, its version and the version of Qt it runs with, the copyright line, the
// licence and the libraries it is built with, a link to the product's site and one to
// the maker's. A link whose address is empty is not
// shown, so a build without web addresses shows no dead link.
#pragma once

#include "ITranslatable.h"
#include "TextTable.h"

#include <QDialog>

class QLabel;
class QPushButton;
class TLinkLabel;

class TfmAbout : public QDialog, public ITranslatable
{
    Q_OBJECT
    Q_INTERFACES(ITranslatable)
public:
    // Builds, shows modally and frees the dialog. The product link opens ProductURL with
    // "?version=" and the version; the maker's link and the copyright line open MakerURL.
    static void ShowForm(const QString &ProductName, const QString &ProductVersion, const QString &ProductURL,
        const QString &MakerURL, int FirstYear, QWidget *parent = nullptr);
    // "Copyright © 2014, 2026 <maker>", or one year when FirstYear is this year (local clock).
    static QString GetCopyright(int FirstYear);

    TfmAbout(const QString &ProductName, const QString &ProductVersion, const QString &ProductURL,
        const QString &MakerURL, int FirstYear, QWidget *parent = nullptr);
    ~TfmAbout() override;

    // Section "TfmAbout", keys 12001 to 12099: the texts of BuiltInTexts.
    void PreTranslate() override { m_texts.restoreBuiltIn(); }
    void Translate(quint16 iKey, const QString &value) override { m_texts.apply(iKey, value); }
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmAbout"); }
    void PostTranslate() override;
    static const TTextTable &BuiltInTexts();

    QLabel *Image1 = nullptr;
    QLabel *laProductName = nullptr;
    QLabel *laDescription = nullptr; // what the program does, in one line
    QLabel *laVersion = nullptr;
    QLabel *laQtVersion = nullptr; // the Qt the program runs with (qVersion)
    TLinkLabel *laCopyright = nullptr;
    QLabel *laLicense = nullptr; // GPL-3.0-or-later
    QLabel *laCredits = nullptr; // the libraries the program is built with
    TLinkLabel *www = nullptr; // the product's site
    TLinkLabel *laMakerURL = nullptr; // the maker's site
    QPushButton *OKButton = nullptr;

private:
    TTextTable m_texts = BuiltInTexts();
    QString m_version;

    void wwwClick(const TLinkLabel *label);
    void laCopyrightClick();
};
