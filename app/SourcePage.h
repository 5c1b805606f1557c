// SPDX-License-Identifier: GPL-3.0-or-later
// The "Source" page of the main window (objectName "tsSource"): the selected contact's
// card as it stands in its file (meSource), decoded as the reader decodes it, in a
// fixed-width font, selectable and never typed into. With no contact selected, or where
// the file's cards cannot be matched to its contacts one for one (the reader passed over
// a card), the page shows the file's whole text.
//
// Files up to 16 MB keep their bytes, which the page then shows as they were opened and
// the reader reads from (a file is not read twice). A larger file is read again when the
// page is first shown: holding a 66 MB address book's bytes beside its contacts all the
// time would take more memory than the contacts themselves, for a page rarely opened.
// Its decoded text is let go again when the page is hidden.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

class QFile;
class QPlainTextEdit;
class TvContact;

class TSourcePage : public QWidget
{
    Q_OBJECT
public:
    explicit TSourcePage(QWidget *parent = nullptr);

    // Takes the file as the one opened: its bytes kept when small, the text shown when
    // the page is next shown. A file that cannot be opened throws, and the page keeps
    // what it had.
    void takeFile(const QString &fileName);
    // The contacts read from the file given to takeFile last, in file order: the page
    // finds their cards. clear() forgets every file's contacts (before they are freed).
    void takeContacts(const QString &fileName, const QList<const TvContact *> &contacts);
    void clear();
    // The contact whose card the page shows when next shown (nullptr: the whole file).
    void showContact(const TvContact *contact);
    // Shows the card (or the file's text) unless it already shows (a file gone since it
    // was opened throws, and is tried again the next time).
    void showText();
    // Shows text in place of the file's (the row an address-list contact came from); the
    // file's text comes back with the next showText().
    void showInstead(const QString &text);
    // The bytes kept of the file given to takeFile, null when it was too large.
    const QByteArray &keptBytes() const { return m_bytes; }
    // The file given to takeFile, absolute; empty before the first.
    QString fileName() const { return m_fileName; }

    // The top-level cards of a file's text, as (start, length) in the text: from the
    // BEGIN:VCARD line through its END:VCARD line (a card inside a card, as 2.1's AGENT
    // holds one, stays in its card).
    static std::vector<std::pair<qsizetype, qsizetype>> cardsOf(const QString &text);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    // The decoded text of a file, and its cards, read once while the page shows.
    const QString &textOf(const QString &fileName);

    struct TFileContacts
    {
        QString fileName;
        int count = 0;
        // The contacts with their card's index, ordered by address for a binary search:
        // a few bytes a contact, where a hash of 100,000 would hold megabytes.
        std::vector<std::pair<const TvContact *, int>> cards;
    };

    QPlainTextEdit *m_text;
    QByteArray m_bytes;
    QString m_fileName;
    std::vector<TFileContacts> m_files;
    const TvContact *m_contact = nullptr;
    QString m_cachedFile;
    QString m_cachedText;
    std::vector<std::pair<qsizetype, qsizetype>> m_cachedCards;
    bool m_shown = true;
};

// Opens the file for reading, only a regular one (a device or a FIFO is refused, never
// read without end); an error names the file and the reason.
void OpenSourceForReading(QFile &file);
