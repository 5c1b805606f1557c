// SPDX-License-Identifier: GPL-3.0-or-later
// Small widgets the main window is built from, named as the window's design names them.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QVBoxLayout;

// A group box of radio buttons, one per item, with the selected item's index.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent = nullptr);

    // Index of the selected item; -1 when none is selected.
    int ItemIndex() const;
    // Selects an item (-1 clears the selection).
    void SetItemIndex(int index);
    int Count() const;
    // Renames an item (a language change); an index out of range does nothing.
    void SetItemText(int index, const QString &text);

private:
    QButtonGroup *m_buttons;
    QVBoxLayout *m_layout;
};
