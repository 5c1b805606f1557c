// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourcePage.h"

#include "CardimexError.h"
#include "InputFile.h"
#include "ProgramMessages.h"
#include "vCardTextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Shows one contact's card, cut out of the text of the file it was read from, or the whole text
// where no card can be matched. takeFile, takeContacts and showContact leave the visible text
// alone and clear m_shown; showText then does the work, getting the decoded text and the card
// positions from textOf and choosing the card by the contact's place in its file. Contacts are
// compared by address and never read, yet clear() must come before they are freed: a new contact
// at an old address would find the wrong card.
constexpr qint64 keptSourceLimit = 16 << 20;

} // namespace

void OpenSourceForReading(QFile &file)
{
    // An empty reason means the file is open; any other becomes the detail of the error.
    if (const QString reason = InputFile::openRegular(file); !reason.isEmpty())
        throw EvCardError(TProgramMessages::withDetail(
            Msg(TProgramMessages::CannotOpenFile, QDir::toNativeSeparators(file.fileName())), reason));
}

TSourcePage::TSourcePage(QWidget *parent)
    : QWidget(parent)
    , m_text(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("tsSource"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text->setObjectName(QStringLiteral("meSource"));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A card's lines as written: columns of parameters and folded lines line up.
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The file as read: selectable and copyable, never typed into (nothing reads it back).
    m_text->setReadOnly(true);
    // Set after setReadOnly, which resets these flags and would take the keyboard selection away
    // again.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The layout makes the page the parent of m_text, which was created without one, so the page
    // frees it.
    layout->addWidget(m_text);
}

void TSourcePage::takeFile(const QString &fileName)
{
    QFile file(fileName);
    // Before any member changes: a throw here leaves the previous file's name, bytes and cache
    // whole.
    OpenSourceForReading(file);
    // The last file's bytes go before this one's are read: a large file is not held twice.
    m_bytes = QByteArray();
    m_fileName = QFileInfo(fileName).absoluteFilePath();
    // The file may have changed on disk since it was decoded, so opening it again drops its cached
    // text. Another file's cache can stay.
    if (m_cachedFile == m_fileName) {
        m_cachedFile.clear();
        m_cachedText.clear();
        m_cachedCards.clear();
    }
    // The limit is 16,777,216 bytes, and a file of just that size is still kept. Above it m_bytes
    // stays null, which sends textOf to the disk.
    if (file.size() <= keptSourceLimit)
        m_bytes = file.readAll();
    m_shown = false;
}

void TSourcePage::takeContacts(const QString &fileName, const QList<const TvContact *> &contacts)
{
    // Made absolute as in takeFile, so that the names compare equal in textOf and the kept bytes
    // are found.
    TFileContacts file { QFileInfo(fileName).absoluteFilePath(), static_cast<int>(contacts.size()), {} };
    file.cards.reserve(static_cast<size_t>(contacts.size()));
    for (qsizetype i = 0; i < contacts.size(); ++i)
        file.cards.emplace_back(contacts.at(i), static_cast<int>(i));
    // By address, then by index: the binary search in showText depends on this order.
    std::sort(file.cards.begin(), file.cards.end());
    m_files.push_back(std::move(file));
    m_shown = false;
}

void TSourcePage::clear()
{
    m_files.clear();
    m_contact = nullptr;
    m_shown = false;
}

void TSourcePage::showContact(const TvContact *contact)
{
    if (contact == m_contact)
        return;
    m_contact = contact;
    m_shown = false;
}

std::vector<std::pair<qsizetype, qsizetype>> TSourcePage::cardsOf(const QString &text)
{
    std::vector<std::pair<qsizetype, qsizetype>> cards;
    int depth = 0;
    qsizetype cardStart = 0;
    const qsizetype size = text.size();
    for (qsizetype line = 0; line < size;) {
        qsizetype end = text.indexOf(u'\n', line);
        if (end < 0)
            end = size;
        const QStringView content = QStringView(text).mid(line, end - line).trimmed();
        if (content.startsWith(u"BEGIN:VCARD", Qt::CaseInsensitive)) {
            if (depth++ == 0)
                cardStart = line;
        } else if (content.startsWith(u"END:VCARD", Qt::CaseInsensitive)) {
            // An END without a BEGIN is passed over, so depth never falls below 0. Around a nested
            // card depth runs 1, 2, 1, 0 and one card is stored; a card never closed is left out.
            if (depth > 0 && --depth == 0) {
                // The card ends before its line break, CR included. In
                // "BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\n" the last LF is at 28 and the CR at 27,
                // which gives (0, 27).
                const qsizetype cardEnd = end > line && text.at(end - 1) == u'\r' ? end - 1 : end;
                cards.emplace_back(cardStart, cardEnd - cardStart);
            }
        } else if (depth > 0 && content.contains(u":BEGIN:VCARD", Qt::CaseInsensitive)) {
            ++depth; // AGENT:BEGIN:VCARD, a card held inside the card
        }
        line = end + 1;
    }
    return cards;
}

const QString &TSourcePage::textOf(const QString &fileName)
{
    if (fileName == m_cachedFile)
        return m_cachedText;
    QByteArray bytes;
    // The kept bytes belong to the last file taken; an earlier file, or one over the limit, is
    // read from disk.
    if (fileName == m_fileName && !m_bytes.isNull()) {
        bytes = m_bytes;
    } else {
        QFile file(fileName);
        OpenSourceForReading(file);
        bytes = file.readAll();
    }
    // As the reader decodes it: a UTF-8 file without a byte-order mark ("N:Müller" as
    // phones write it) would otherwise show as "MÃ¼ller".
    m_cachedText = DecodeVCardFileText(bytes);
    m_cachedCards = cardsOf(m_cachedText);
    m_cachedFile = fileName;
    return m_cachedText;
}

void TSourcePage::showText()
{
    if (m_shown)
        return;
    const TFileContacts *file = nullptr;
    int card = -1;
    for (const TFileContacts &candidate : m_files) {
        // Indexes start at 0, so a pair with -1 sorts just before the contact's own entry. Where
        // the contact is absent the search stops at a neighbour, hence the comparison below.
        const auto found = std::lower_bound(
            candidate.cards.begin(), candidate.cards.end(), std::pair<const TvContact *, int>(m_contact, -1));
        if (m_contact && found != candidate.cards.end() && found->first == m_contact) {
            file = &candidate;
            card = found->second;
            break;
        }
    }
    if (file) {
        // Called before m_cachedCards is looked at, because it fills that too. With 3 contacts but
        // 2 cards found, the whole text is shown.
        const QString &text = textOf(file->fileName);
        // One card a contact, in order: else which card is whose is not known.
        if (m_cachedCards.size() == static_cast<size_t>(file->count)) {
            // In range: card is below file->count, which equals the number of cards here.
            const auto [start, length] = m_cachedCards.at(static_cast<size_t>(card));
            m_text->setPlainText(text.mid(start, length));
        } else {
            m_text->setPlainText(text);
        }
    } else if (!m_fileName.isEmpty()) {
        m_text->setPlainText(textOf(m_fileName));
    } else {
        m_text->clear();
    }
    m_shown = true;
}

void TSourcePage::showInstead(const QString &text)
{
    m_text->setPlainText(text);
    // The editor no longer holds the card, so the next showText() must fill it even for the same
    // contact.
    m_shown = false;
}

void TSourcePage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A large file's text is not held while nobody looks at it.
    if (!m_cachedFile.isEmpty() && (m_cachedFile != m_fileName || m_bytes.isNull())) {
        // m_shown stays as it is: the editor still has its text, so the same card needs no new
        // read when the page comes back.
        m_cachedFile.clear();
        m_cachedText = QString();
        m_cachedCards = {};
    }
}
