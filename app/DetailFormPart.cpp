// SPDX-License-Identifier: GPL-3.0-or-later
#include "DetailFormPart.h"

#include "ContactListPart.h"
#include "ProgramMessages.h"
#include "UiServices.h"
#include "mainform_contactlist.h"
#include "mainform_texts.h"
#include "vCard.h"
#include "vCardWriter.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The single fields fill two columns of seven, in the table's order; the address groups
// follow across both.
constexpr int fieldsPerColumn = 7;
constexpr int firstFieldRow = 1; // below the heading

} // namespace

TDetailFormPart::TDetailFormPart(const TTextTable &texts, TContactListPart &list, QWidget *parent)
    : QWidget(parent)
    , m_texts(texts)
    , m_list(list)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    // The heading says what the field boxes' ticks do: they choose the columns written,
    // they do not say what the contact has.
    m_columnsHeading = new QLabel;
    m_columnsHeading->setObjectName(QStringLiteral("laColumnsHeading"));
    QFont heading = m_columnsHeading->font();
    heading.setBold(true);
    m_columnsHeading->setFont(heading);
    m_columnsHeading->setWordWrap(true);
    grid->addWidget(m_columnsHeading, 0, 0, 1, 2);
    int row = 0;
    for (const TFieldChoiceInfo &info : FieldChoices()) {
        if (info.columnCount == 1) {
            const int at = static_cast<int>(info.choice);
            grid->addWidget(m_fieldChecks.at(info.choice) = new QCheckBox, firstFieldRow + (at % fieldsPerColumn) * 2,
                at / fieldsPerColumn);
            grid->addWidget(addBox(info, 0), firstFieldRow + (at % fieldsPerColumn) * 2 + 1, at / fieldsPerColumn);
        } else {
            grid->addWidget(buildAddressGroup(info), firstFieldRow + fieldsPerColumn * 2 + row++, 0, 1, 2);
        }
        m_fieldChecks.at(info.choice)->setObjectName(QLatin1String(info.checkBoxName));
        m_fieldChecks.at(info.choice)->setChecked(true);
        connect(m_fieldChecks.at(info.choice), &QCheckBox::toggled, this, &TDetailFormPart::fieldChoicesChanged);
    }

    m_photoCheck = new QCheckBox(this);
    m_photoCheck->setObjectName(QStringLiteral("ckPhoto"));
    m_photoCheck->setChecked(true);
    m_photoCheck->hide(); // selects nothing

    auto *bar = new QWidget;
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 8, 0, 0);
    m_revertButton = new QPushButton;
    m_revertButton->setObjectName(QStringLiteral("btRevert"));
    m_revertButton->setEnabled(false);
    connect(m_revertButton, &QPushButton::clicked, this, &TDetailFormPart::revertContact);
    barLayout->addWidget(m_revertButton);
    barLayout->addStretch(1);
    const int barRow = firstFieldRow + fieldsPerColumn * 2 + row;
    grid->addWidget(bar, barRow, 0, 1, 2);
    grid->setRowStretch(barRow + 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);

    m_revertAction = new QAction(this);
    m_revertAction->setObjectName(QStringLiteral("Revert1"));
    m_revertAction->setEnabled(false);
    connect(m_revertAction, &QAction::triggered, this, &TDetailFormPart::revertContact);

    m_list.list().setEditedTest([this](const TvContact *contact) { return isEdited(contact); });
    // textEdited, not textChanged: showing a contact sets the boxes and changes nothing.
    for (int field = 0; field < DetailFieldCount; ++field)
        connect(
            m_boxes.at(size_t(field)), &QLineEdit::textEdited, this, [this, field] { edited(TDetailField(field)); });
    retranslate();
    showEditState();
}

TDetailFormPart::~TDetailFormPart() = default;

QLineEdit *TDetailFormPart::addBox(const TFieldChoiceInfo &info, int part)
{
    auto *box = new QLineEdit;
    box->setObjectName(QLatin1String(info.boxNames.at(size_t(part))));
    m_boxes.at(DetailFieldOf(info.choice, part)) = box;
    return box;
}

QWidget *TDetailFormPart::buildAddressGroup(const TFieldChoiceInfo &info)
{
    // The group's check box, then four labelled boxes.
    auto *group = new QGroupBox;
    group->setObjectName(
        info.choice == fcHomeAddress ? QStringLiteral("grHomeAddress") : QStringLiteral("grWorkAddress"));
    auto *inner = new QGridLayout(group);
    inner->setVerticalSpacing(2);
    inner->addWidget(m_fieldChecks.at(info.choice) = new QCheckBox, 0, 0, 1, 2);
    const size_t firstLabel = info.choice == fcHomeAddress ? 0 : 4;
    for (int part = 0; part < info.columnCount; ++part) {
        const int row = 1 + (part / 2) * 2;
        auto *label = new QLabel;
        m_addressLabels.at(firstLabel + size_t(part)) = label;
        inner->addWidget(label, row, part % 2);
        inner->addWidget(addBox(info, part), row + 1, part % 2);
    }
    return group;
}

void TDetailFormPart::retranslate()
{
    using namespace MainText;
    // The window's caption, not the column header: headers never follow the language.
    for (int choice = 0; choice < FieldChoiceCount; ++choice)
        m_fieldChecks.at(size_t(choice))->setText(m_texts.text(fieldCaption(choice)));
    for (size_t i = 0; i < m_addressLabels.size(); ++i)
        m_addressLabels.at(i)->setText(m_texts.text(quint16(Street + i % 4)));
    m_photoCheck->setText(m_texts.text(Photo));
    m_columnsHeading->setText(m_texts.text(ColumnsHeading));
    m_revertButton->setText(m_texts.text(RevertChanges));
    m_revertButton->setToolTip(m_texts.text(RevertChangesTip));
    m_revertAction->setText(m_texts.text(RevertContact));
    m_revertAction->setStatusTip(m_texts.text(RevertContactTip));
}

void TDetailFormPart::showContact(TvContact *contact)
{
    // Each box shows the item it edits (ContactDetail.h): the one the export takes.
    for (int field = 0; field < DetailFieldCount; ++field) {
        QLineEdit *box = m_boxes.at(size_t(field));
        box->setText(contact ? DetailFieldText(*contact, TDetailField(field)) : QString());
        // From its start: a long address shows "https://www.corp..." rather than its end.
        box->setCursorPosition(0);
    }
    QLineEdit *birthdate = m_boxes.at(dfBirthdate);
    birthdate->setStyleSheet(QString());
    birthdate->setToolTip(QString());
    m_shownContact = contact;
    showEditState();
}

void TDetailFormPart::showFieldChoicesApply(const QString &ignoredReason)
{
    // Greyed, with the reason, where the layout or output does not read them; the ticks
    // stay as they are for when it does again.
    for (QCheckBox *check : m_fieldChecks) {
        check->setEnabled(ignoredReason.isEmpty());
        check->setToolTip(ignoredReason);
    }
    m_columnsHeading->setEnabled(ignoredReason.isEmpty());
    m_columnsHeading->setToolTip(ignoredReason);
}

TFieldChoices TDetailFormPart::checkedFieldChoices() const
{
    TFieldChoices choices;
    for (const TFieldChoiceInfo &info : FieldChoices())
        choices.set(info.choice, m_fieldChecks.at(info.choice)->isChecked());
    return choices;
}

void TDetailFormPart::edited(TDetailField field)
{
    TvContact *contact = m_shownContact;
    if (!contact)
        return;
    QLineEdit *box = m_boxes.at(field);
    // The contact as read is kept at its first change, for Revert.
    std::unique_ptr<TvContact> asRead;
    if (!m_originals.contains(contact)) {
        asRead = std::make_unique<TvContact>();
        asRead->Assign(contact);
        asRead->SetPhotoStr(contact->PhotoStr());
    }
    const bool applied = SetDetailField(*contact, field, box->text());
    if (field == dfBirthdate) {
        if (applied) {
            box->setStyleSheet(QString());
            box->setToolTip(QString());
        } else {
            // Shown as not taken, and left as typed for the user to correct.
            const TFormatSettings &settings = RegionalSettings::current();
            const QString why = Msg(TProgramMessages::NotADate, settings.shortDateFormat,
                QDate(1985, 4, 12).toString(settings.shortDateFormat));
            box->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #d32f2f; border-radius: 2px; }"));
            box->setToolTip(why);
            emit statusMessage(why, 5000);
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
    m_list.contactChanged(contact);
    showEditState();
    emit editsChanged();
}

void TDetailFormPart::showEditState()
{
    // Nothing shown, nothing to type into: the boxes are greyed, not blank fields that
    // look as if they took a value.
    for (QLineEdit *box : m_boxes) {
        box->setReadOnly(!m_shownContact);
        box->setEnabled(m_shownContact != nullptr);
    }
    const bool edited = isEdited(m_shownContact);
    m_revertButton->setEnabled(edited);
    m_revertAction->setEnabled(edited);
}

bool TDetailFormPart::isEdited(const TvContact *contact) const
{
    return contact && m_originals.contains(contact);
}

int TDetailFormPart::editedCount() const
{
    return static_cast<int>(m_originals.size());
}

int TDetailFormPart::unwrittenEditCount() const
{
    int count = 0;
    for (const auto &[contact, original] : m_originals) {
        const auto written = m_writtenEdits.find(contact);
        if (written == m_writtenEdits.end() || written->second != ContactToString(*contact))
            ++count;
    }
    return count;
}

void TDetailFormPart::markEditsWritten(const QList<const TvContact *> &contacts)
{
    for (const TvContact *contact : contacts) {
        if (isEdited(contact))
            m_writtenEdits[contact] = ContactToString(*contact);
    }
    emit editsChanged();
}

void TDetailFormPart::forgetEdits()
{
    m_originals.clear();
    m_writtenEdits.clear();
    m_shownContact = nullptr;
    emit editsChanged();
}

void TDetailFormPart::revertContact()
{
    TvContact *contact = m_shownContact;
    const auto original = m_originals.find(contact);
    if (original == m_originals.end())
        return;
    contact->Assign(original->second.get());
    m_originals.erase(original);
    m_writtenEdits.erase(contact);
    m_list.contactChanged(contact);
    showContact(contact);
    emit editsChanged();
}

bool TDetailFormPart::confirmDiscardEdits(const QString &consequence, const QString &discardButton) const
{
    // Changes a conversion has written are kept in that file: only the others are lost.
    const int count = unwrittenEditCount();
    if (count == 0)
        return true;
    const QString text = MsgCount(TProgramMessages::ChangedContacts, count) + u' ' + consequence
        + QStringLiteral("\n\n") + Msg(TProgramMessages::ChangesNotWrittenBack);
    enum { discard, cancel };
    return UiServices::current().Ask(text, { discardButton, Msg(TProgramMessages::Cancel) }, cancel, cancel) == discard;
}
