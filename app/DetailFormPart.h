// SPDX-License-Identifier: GPL-3.0-or-later
// The detail form of the main window: one check box per field choice (which columns go
// out) above the boxes that show the current contact's fields, the two address groups,
// and Revert Changes (btRevert, and Revert1 for the Edit menu). Its boxes come from the
// field choices' table (ColumnModel.h): a choice's check box name, caption and boxes.
//
// What is typed into a box is stored in the shown contact (ContactDetail.h says where);
// the list marks changed contacts, Revert puts one back as it was read, and dropping
// changed contacts (a load that replaces them, closing) asks first. Every output reads
// the contacts, so it carries the changes.
#pragma once

#include "ColumnModel.h"
#include "ContactDetail.h"

#include <QList>
#include <QWidget>

#include <array>
#include <map>
#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TContactListPart;
class TTextTable;
class TvContact;

class TDetailFormPart : public QWidget
{
    Q_OBJECT
public:
    TDetailFormPart(const TTextTable &texts, TContactListPart &list, QWidget *parent = nullptr);
    ~TDetailFormPart() override;

    // The captions in the language of the texts.
    void retranslate();
    // The Edit menu's Revert Contact, for the window to place in its menu.
    QAction *revertAction() const { return m_revertAction; }

    // Shows the contact's fields (nullptr: an empty form, nothing to type into).
    void showContact(TvContact *contact);
    // The field check boxes as a set of field choices.
    TFieldChoices checkedFieldChoices() const;
    // The field check boxes usable (an empty reason), or greyed with the reason the chosen
    // layout or output does not read them in their tooltip.
    void showFieldChoicesApply(const QString &ignoredReason);

    // Whether a loaded contact was changed in the form since it was read.
    bool isEdited(const TvContact *contact) const;
    int editedCount() const;
    // The changed contacts whose changes no conversion has written since (what closing
    // would lose).
    int unwrittenEditCount() const;
    // The contacts were written as they are now: closing does not lose their changes.
    void markEditsWritten(const QList<const TvContact *> &contacts);
    // The contacts are about to be freed: their kept originals go too.
    void forgetEdits();
    // Puts the shown contact back as it was read.
    void revertContact();
    // Before changed contacts are dropped: says what drops them (consequence) and asks
    // whether to discard the changes; true when nothing was changed or the user chose to.
    bool confirmDiscardEdits(const QString &consequence, const QString &discardButton) const;

signals:
    // A line for the status bar (a birth date that is not a date) for timeout ms.
    void statusMessage(const QString &text, int timeout);
    // A field check box was ticked or cleared: the columns to write changed.
    void fieldChoicesChanged();
    // A contact was changed by typing or put back by Revert, or a conversion wrote the
    // changes: editedCount and unwrittenEditCount may differ.
    void editsChanged();

private:
    QWidget *buildFieldGrid();
    QWidget *buildAddressGroup(const TFieldChoiceInfo &info);
    QLineEdit *addBox(const TFieldChoiceInfo &info, int part);
    void edited(TDetailField field);
    // Boxes writable and Revert enabled as the shown contact allows.
    void showEditState();

    const TTextTable &m_texts;
    TContactListPart &m_list;
    std::array<QCheckBox *, FieldChoiceCount> m_fieldChecks {};
    std::array<QLineEdit *, DetailFieldCount> m_boxes {}; // by TDetailField
    std::array<QLabel *, 8> m_addressLabels {}; // Street, City, Postal Code, Country of home, then work
    QCheckBox *m_photoCheck = nullptr;
    QLabel *m_columnsHeading = nullptr;
    QPushButton *m_revertButton = nullptr;
    QAction *m_revertAction = nullptr;
    TvContact *m_shownContact = nullptr;
    // The changed contacts as they were read, for Revert; none once their contacts are freed.
    std::map<const TvContact *, std::unique_ptr<TvContact>> m_originals;
    std::map<const TvContact *, QString> m_writtenEdits; // a changed contact as a conversion wrote it
};
