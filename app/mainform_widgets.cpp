// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainform_widgets.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent)
    : QGroupBox(caption, parent)
    , m_buttons(new QButtonGroup(this))
    , m_layout(new QVBoxLayout(this))
{
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i), this);
        m_buttons->addButton(button, i);
        m_layout->addWidget(button);
    }
    m_layout->addStretch(1);
}

int TRadioGroup::ItemIndex() const
{
    return m_buttons->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    QAbstractButton *button = m_buttons->button(index);
    if (button) {
        button->setChecked(true);
        return;
    }
    // A plain exclusive group cannot be emptied by unchecking its checked button.
    QAbstractButton *checked = m_buttons->checkedButton();
    if (checked) {
        m_buttons->setExclusive(false);
        checked->setChecked(false);
        m_buttons->setExclusive(true);
    }
}

int TRadioGroup::Count() const
{
    return static_cast<int>(m_buttons->buttons().size());
}

void TRadioGroup::SetItemText(int index, const QString &text)
{
    if (QAbstractButton *button = m_buttons->button(index))
        button->setText(text);
}
