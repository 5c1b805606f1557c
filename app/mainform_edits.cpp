// SPDX-License-Identifier: GPL-3.0-or-later
// Changes typed into the detail form: each box stores what is typed in the shown contact
// (ContactDetail.h says where), the list marks changed contacts, Revert puts one back as
// it was read, and dropping changed contacts (a load that replaces them, closing) asks
// first. Every output reads the contacts, so it carries the changes.
#include "mainform.h"

#include "ColumnModel.h"
#include "ContactDetail.h"
#include "ProgramMessages.h"
#include "UiServices.h"
#include "mainform_contactlist.h"
#include "mainform_texts.h"
#include "vCard.h"
#include "vCardWriter.h"

#include <QAction>
#include <QDate>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

QList<QLineEdit *> TfmCardimex::DetailBoxes() const
{
    return { edFullName, edFirstName, edLastName, edNickname, edEmailHome, edEmailWork, edPhoneHome, edPhoneCell,
        edPhoneWork, edCompany, edJobTitle, edProfession, edWebsite, edBirthdate, edStreetHome, edCityHome, edZipHome,
        edCountryHome, edStreetWork, edCityWork, edZipWork, edCountryWork };
}

QWidget *TfmCardimex::buildEditControls()
{
    auto *bar = new QWidget;
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 8, 0, 0);
    btRevert = new QPushButton(m_texts->text(MainText::RevertChanges));
    btRevert->setObjectName(QStringLiteral("btRevert"));
    btRevert->setToolTip(m_texts->text(MainText::RevertChangesTip));
    btRevert->setEnabled(false);
    connect(btRevert, &QPushButton::clicked, this, [this] { RevertContactClick(); });
    layout->addWidget(btRevert);
    layout->addStretch(1);

    m_contactList->setEditedTest([this](const TvContact *contact) { return IsEdited(contact); });
    // textEdited, not textChanged: showing a contact sets the boxes and changes nothing.
    const QList<QLineEdit *> boxes = DetailBoxes();
    for (int field = 0; field < boxes.size(); ++field) {
        QLineEdit *box = boxes.at(field);
        connect(box, &QLineEdit::textEdited, this, [this, box, field] { detailEdited(box, field); });
    }
    return bar;
}

void TfmCardimex::buildRevertCommand()
{
    if (!mnEdit)
        return;
    mnEdit->addSeparator();
    acRevert = mnEdit->addAction(m_texts->text(MainText::RevertContact));
    acRevert->setObjectName(QStringLiteral("Revert1"));
    acRevert->setStatusTip(m_texts->text(MainText::RevertContactTip));
    acRevert->setEnabled(false);
    connect(acRevert, &QAction::triggered, this, [this] { RevertContactClick(); });
}

void TfmCardimex::detailEdited(QLineEdit *edit, int field)
{
    TvContact *contact = m_shownContact;
    if (!contact)
        return;
    // The contact as read is kept at its first change, for Revert.
    std::unique_ptr<TvContact> asRead;
    if (!m_originals.contains(contact)) {
        asRead = std::make_unique<TvContact>();
        asRead->Assign(contact);
        asRead->SetPhotoStr(contact->PhotoStr());
    }
    const bool applied = SetDetailField(*contact, TDetailField(field), edit->text());
    if (field == dfBirthdate) {
        if (applied) {
            edit->setStyleSheet(QString());
            edit->setToolTip(QString());
        } else {
            // Shown as not taken, and left as typed for the user to correct.
            const TFormatSettings &settings = RegionalSettings::current();
            const QString why = Msg(TProgramMessages::NotADate, settings.shortDateFormat,
                QDate(1985, 4, 12).toString(settings.shortDateFormat));
            edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #d32f2f; border-radius: 2px; }"));
            edit->setToolTip(why);
            statusBar()->showMessage(why, 5000);
        }
    }
    if (!applied)
        return;
    if (asRead)
        m_originals.emplace(contact, std::move(asRead));
    // The mark follows the value: a change typed and undone is no change.
    const auto original = m_originals.find(contact);
    if (original != m_originals.end() && ContactToString(*original->second) == ContactToString(*contact)) {
        m_originals.erase(original);
        m_writtenEdits.erase(contact);
    }
    m_contactList->contactChanged(contact, GetvCardName(*contact));
    showEditState();
}

void TfmCardimex::showEditState()
{
    // Nothing shown, nothing to type into.
    for (QLineEdit *box : DetailBoxes())
        box->setReadOnly(!m_shownContact);
    const bool edited = IsEdited(m_shownContact);
    btRevert->setEnabled(edited);
    if (acRevert)
        acRevert->setEnabled(edited);
}

bool TfmCardimex::IsEdited(const TvContact *contact) const
{
    return contact && m_originals.contains(contact);
}

int TfmCardimex::EditedCount() const
{
    return static_cast<int>(m_originals.size());
}

int TfmCardimex::UnwrittenEditCount() const
{
    int count = 0;
    for (const auto &[contact, original] : m_originals) {
        const auto written = m_writtenEdits.find(contact);
        if (written == m_writtenEdits.end() || written->second != ContactToString(*contact))
            ++count;
    }
    return count;
}

void TfmCardimex::MarkEditsWritten(const QList<const TvContact *> &contacts)
{
    for (const TvContact *contact : contacts) {
        if (IsEdited(contact))
            m_writtenEdits[contact] = ContactToString(*contact);
    }
}

void TfmCardimex::forgetEdits()
{
    m_originals.clear();
    m_writtenEdits.clear();
    m_shownContact = nullptr;
}

void TfmCardimex::RevertContactClick()
{
    TvContact *contact = m_shownContact;
    const auto original = m_originals.find(contact);
    if (original == m_originals.end())
        return;
    contact->Assign(original->second.get());
    m_originals.erase(original);
    m_writtenEdits.erase(contact);
    m_contactList->contactChanged(contact, GetvCardName(*contact));
    UpdateContactView();
}

bool TfmCardimex::ConfirmDiscardEdits(const QString &consequence, const QString &discardButton)
{
    // Changes a conversion has written are kept in that file: only the others are lost.
    const int count = UnwrittenEditCount();
    if (count == 0)
        return true;
    const QString text = MsgCount(TProgramMessages::ChangedContacts, count) + u' ' + consequence
        + QStringLiteral("\n\n") + Msg(TProgramMessages::ChangesNotWrittenBack);
    enum { discard, cancel };
    return UiServices::current().Ask(text, { discardButton, Msg(TProgramMessages::Cancel) }, cancel, cancel) == discard;
}
