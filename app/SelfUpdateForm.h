// SPDX-License-Identifier: GPL-3.0-or-later
// The Auto Update dialog (TfmSelfUpdate): the version offered, its description, a link,
// and Update Now, which runs the dialog's action (download and install) with a progress
// bar and Later to stop it. For a new major version (the upgrade form) the button reads
// "Learn more" and opens the upgrade page instead; for an installation the package
// manager owns (the package form) the dialog says to update it with the package manager
// and the button opens the download page. Texts come from the language file (section
// "TfmSelfUpdate", keys 31001 to 31011; 31002 is the version line's format, kept until the
// language changes). The version line shows the server's text as plain text.
#pragma once

#include "ITranslatable.h"
#include "TextTable.h"
#include "UpdateCheck.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TLinkLabel;

class TfmSelfUpdate : public QDialog, public ITranslatable
{
    Q_OBJECT
    Q_INTERFACES(ITranslatable)
public:
    // Shows the dialog modally; returns saOK when the action reported success, saAbort when
    // it failed or was stopped, saCancel for Later or the close box. The upgrade form
    // always returns saCancel.
    static int ShowUpdate(const QString &version, const QString &description, const TUpdateProceedProc &action,
        const QString &linkLabel, const QString &linkTarget, bool isUpgrade, QWidget *parent = nullptr);
    // The same for an offer of the update check; the package form, like the upgrade form,
    // always returns saCancel.
    static int ShowUpdate(const TUpdateOffer &offer, QWidget *parent = nullptr);

    explicit TfmSelfUpdate(QWidget *parent = nullptr);
    ~TfmSelfUpdate() override;

    // Fills the dialog for one offer (what ShowUpdate does before showing it).
    void SetOffer(const QString &version, const QString &description, const TUpdateProceedProc &action,
        const QString &linkLabel, const QString &linkTarget, bool isUpgrade, bool isPackageManaged = false);

    // Section "TfmSelfUpdate": the texts of BuiltInTexts.
    void PreTranslate() override;
    void Translate(quint16 iKey, const QString &value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmSelfUpdate"); }
    void PostTranslate() override;
    // The dialog's English texts (31006 and 31007 are the update check's results).
    static const TTextTable &BuiltInTexts();
    // A text of the dialog (a key of BuiltInTexts) in the current language, read from the
    // dialog's section of the language file as the dialog reads it.
    static QString CurrentText(quint16 key);
    // The words for an update check's result (urUpToDate or urFailed) in the current language.
    static QString ResultText(int result);

    // The action's callbacks: the bar's position (0 to 100), whether Later was pressed
    // during the download, and a failure. Each lets the window repaint.
    void ProgressStatus(int position);
    bool CheckForCancel();
    void Failure();

    // The version line's format ("New version %s is available!"), translated by 31002.
    static QString &VersionFormat();

    QLabel *laVersion = nullptr;
    QLabel *laDescription = nullptr;
    QPlainTextEdit *meDescription = nullptr;
    TLinkLabel *www = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *btUpdate = nullptr;
    QPushButton *btLater = nullptr;

public slots:
    // Later, Esc and the close box: closes before Update Now, asks the action to stop during it.
    void reject() override;

private:
    void btUpdateClick();

    TTextTable m_texts = BuiltInTexts();
    TUpdateProceedProc ProceedProc;
    bool m_isUpgrade = false;
    bool m_isPackageManaged = false;
    QString m_version;
    bool m_running = false;
    bool m_cancelRequested = false;
    bool m_failed = false;
};
