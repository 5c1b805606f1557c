// SPDX-License-Identifier: GPL-3.0-or-later
// The whole contact: every property the model holds of the selected contact, labelled
// and read-only, in groups (name, organization, contact information, addresses, dates
// and people, notes and categories, the card, and the properties kept as read), so that
// a user sees everything an "every field" export writes: every telephone, e-mail address,
// address, note, category, event, instant-messaging address, related person and URL with
// its types and label, and each property the program has no field for, as read.
//
// Long values show from their start (the rest in the tooltip); a value of several lines
// (a note, an address) shows all of them. Copy (Ctrl+C, or the context menu) puts the
// selected value on the clipboard, or the selected lines as "label<tab>value".
#pragma once

#include "ITranslatable.h"
#include "RegionalSettings.h"
#include "TextTable.h"

#include <QList>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QStackedLayout;
class QTreeWidget;
class TvContact;

class TContactPropertiesView : public QWidget, public ITranslatable
{
    Q_OBJECT
    Q_INTERFACES(ITranslatable)
public:
    // One line of the view: a group's heading (value empty, heading set) or a property.
    struct Row
    {
        QString label;
        QString value;
        bool heading = false;
        bool operator==(const Row &) const = default;
    };

    explicit TContactPropertiesView(QWidget *parent = nullptr);
    ~TContactPropertiesView() override;

    // Shows every property of the contact (nullptr: the empty state). The view keeps the
    // pointer to show it again in another language: the owner calls showContact again
    // after the contact changed and showContact(nullptr) before it goes.
    void showContact(const TvContact *contact);
    // The lines shown, in order (for tests and for copying).
    const QList<Row> &rows() const { return m_rows; }
    QTreeWidget *tree() const { return m_tree; }
    // What Copy puts on the clipboard: the value of the one property selected, else each
    // selected property as its label, a tab and its value, one a line; headings are left out.
    QString selectedText() const;

    // The lines for a contact with the given texts: the headings of the groups that hold
    // something, each followed by its properties. Empty properties are left out.
    static QList<Row> rowsOf(const TvContact &contact, const TTextTable &texts,
        const TFormatSettings &settings = RegionalSettings::current());
    QList<Row> rowsOf(const TvContact &contact) const { return rowsOf(contact, m_texts); }

    // Section "TContactPropertiesView", keys 13001 to 13199.
    void PreTranslate() override { m_texts.restoreBuiltIn(); }
    void Translate(quint16 iKey, const QString &value) override { m_texts.apply(iKey, value); }
    QString GetTranslateSectionName() const override { return QStringLiteral("TContactPropertiesView"); }
    void PostTranslate() override;
    static const TTextTable &BuiltInTexts();

private:
    void fill();
    void copySelection();

    TTextTable m_texts = BuiltInTexts();
    QList<Row> m_rows;
    const TvContact *m_contact = nullptr;
    QStackedLayout *m_pages = nullptr;
    QLabel *m_empty = nullptr;
    QTreeWidget *m_tree = nullptr;
    QAction *m_copy = nullptr;
};
