// SPDX-License-Identifier: GPL-3.0-or-later
// Opening files in the main window: the open dialog, the files named, dropped or chosen
// from Open Recent, what is refused, and the contacts read and listed.
#include "mainform.h"

#include "AddressListOpen.h"
#include "AppSettings.h"
#include "CardimexError.h"
#include "CodePage.h"
#include "ContactListPart.h"
#include "DetailFormPart.h"
#include "FileBar.h"
#include "InputFile.h"
#include "ProgramMessages.h"
#include "ProgressReport.h"
#include "SourcePage.h"
#include "UiServices.h"
#include "mainform_texts.h"
#include "vCard.h"
#include "vCardTextEncoding.h"

#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace {

// What a look through a file's text finds of its cards: whether it has one, and the line
// where a card begins that the file ends inside (0: every card ends).
struct TCardScan
{
    bool anyCard = false;
    qint64 openCardLine = 0;
};

// Finds the card markers ("BEGIN:VCARD", "END:VCARD", in any case) in text (UTF-8 or an
// 8-bit code page) from offset on, with line the line number at the text's start.
void scanMarkers(const QByteArray &text, qsizetype from, qint64 line, TCardScan &scan)
{
    const char *const data = text.constData();
    const qsizetype size = text.size();
    qsizetype counted = 0;
    for (qsizetype at = text.indexOf(':', from); at >= 0; at = text.indexOf(':', at + 1)) {
        if (at + 6 > size || qstrnicmp(data + at + 1, "vcard", 5) != 0)
            continue;
        const bool isBegin = at >= 5 && qstrnicmp(data + at - 5, "begin", 5) == 0;
        const bool isEnd = !isBegin && at >= 3 && qstrnicmp(data + at - 3, "end", 3) == 0;
        if (!isBegin && !isEnd)
            continue;
        const qsizetype start = at - (isBegin ? 5 : 3);
        // A marker begins its line ("xbegin:vcard" is text); a byte-order mark may come first.
        if (start > 0 && (std::isalnum(static_cast<unsigned char>(data[start - 1])) || data[start - 1] == '-'))
            continue;
        line += std::count(data + counted, data + start, '\n');
        counted = start;
        if (isBegin) {
            scan.anyCard = true;
            if (scan.openCardLine == 0)
                scan.openCardLine = line;
        } else {
            scan.openCardLine = 0;
        }
    }
}

// Looks through the file for its cards, a few megabytes at a time.
TCardScan scanCards(QFile &file)
{
    TCardScan scan;
    const QByteArray head = file.peek(4);
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF") || head.contains('\0')) {
        // UTF-16: the file is decoded whole, as the reader decodes it.
        scanMarkers(DecodeVCardFileText(file.readAll()).toUtf8(), 0, 1, scan);
        return scan;
    }
    constexpr qsizetype chunkSize = 8 << 20;
    constexpr qsizetype overlap = 16; // a marker across two chunks is found in the second
    QByteArray carry;
    qint64 line = 1;
    while (!file.atEnd()) {
        const QByteArray text = carry + file.read(chunkSize);
        // A colon of the carried bytes with all of "vcard" after it there was looked at in
        // the last chunk; one nearer the end than that is looked at now.
        scanMarkers(text, carry.isEmpty() ? 0 : overlap - 5, line, scan);
        const qsizetype keep = std::min(overlap, text.size());
        line += std::count(text.constData(), text.constData() + text.size() - keep, '\n');
        carry = text.right(keep);
    }
    return scan;
}

} // namespace

QString TfmCardimex::NoCardReason(const QString &path, qint64 *openCardLine)
{
    // The last look is kept: a file is looked at before it opens and again for its note.
    static struct
    {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        TCardScan scan;
    } last;
    const QFileInfo info(path);
    TCardScan scan;
    if (last.path == info.absoluteFilePath() && last.modified == info.lastModified() && last.size == info.size()) {
        scan = last.scan;
    } else {
        QFile file(path);
        if (!InputFile::openRegular(file).isEmpty())
            return QString(); // the reader says why it cannot open it
        scan = scanCards(file);
        last = { info.absoluteFilePath(), info.lastModified(), info.size(), scan };
    }
    if (openCardLine)
        *openCardLine = scan.openCardLine;
    if (scan.anyCard)
        return QString();
    return Msg(TProgramMessages::NoContactFound, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

void TfmCardimex::btBrowseClick()
{
    OpenDialog1.FileNames.clear();
    OpenDialog1.Filter = AddressListOpen::openFilter(); // in the language chosen now
    if (!UiServices::current().ExecuteFileDialog(OpenDialog1, this))
        return;
    OpenFiles(OpenDialog1.FileNames.isEmpty() ? QStringList { OpenDialog1.FileName } : OpenDialog1.FileNames);
}

int TfmCardimex::OpenFiles(const QStringList &fileNames)
{
    int opened = 0;
    // Another file opened: decoded as every file is, not in the code page chosen for the
    // last one.
    if (m_reopenCodePage != 0 && !fileNames.isEmpty()) {
        CodePage::setAnsiCodePage(0);
        m_reopenCodePage = 0;
        showEncodingMenu();
    }
    for (const QString &fileName : fileNames) {
        const QString reason = NotAVCardFileReason(fileName);
        if (!reason.isEmpty()) {
            RemoveRecentFile(QFileInfo(fileName).absoluteFilePath());
            ShowAppMessage(reason, QString(), mkError);
            continue;
        }
        // An address list's columns are mapped first; its reason shown, or the step cancelled.
        if (AddressListOpen::isAddressList(fileName) && !AddressListOpen::prepare(fileName, Storage(), this))
            continue;
        // "Clear before load" clears for the first file that loads, not for each: the
        // files opened together are shown together.
        const bool clearFirst = m_fileBar->clearBeforeLoad() && opened == 0;
        // Added once more, every contact of it would be listed twice.
        if (!clearFirst && m_loadedFiles.contains(fileName)
            && UiServices::current().Ask(m_texts->text(MainText::FileAlreadyOpen)
                                             .arg(QDir::toNativeSeparators(QFileInfo(fileName).fileName())),
                   { m_texts->text(MainText::AddAgain), Msg(TProgramMessages::Cancel) }, 1, 1,
                   QStringLiteral("Cardimex"))
                != 0)
            continue;
        if (clearFirst
            && !ConfirmDiscardEdits(Msg(TProgramMessages::OpeningReplacesContacts, QFileInfo(fileName).fileName()),
                Msg(TProgramMessages::DiscardAndOpen)))
            return opened;
        // The reader's reasons stay English (the converter shares them): a translated line
        // naming the file goes above them.
        const QString cannotOpen = Msg(TProgramMessages::CannotOpenFile, QDir::toNativeSeparators(fileName));
        try {
            OpenVCFFile(fileName, clearFirst);
        } catch (const CardimexError &e) {
            RemoveRecentFile(QFileInfo(fileName).absoluteFilePath());
            ShowAppMessage(TProgramMessages::withDetail(cannotOpen, e.message()), QString(), mkError);
            continue;
        } catch (const std::exception &e) {
            RemoveRecentFile(QFileInfo(fileName).absoluteFilePath());
            ShowAppMessage(
                TProgramMessages::withDetail(cannotOpen, QString::fromLocal8Bit(e.what())), QString(), mkError);
            continue;
        }
        ++opened;
        const QFileInfo info(fileName);
        qint64 openCardLine = 0;
        NoCardReason(fileName, &openCardLine);
        if (openCardLine > 0)
            ShowAppMessage(Msg(TProgramMessages::FileEndsInsideCard, QDir::toNativeSeparators(info.absoluteFilePath()),
                               MsgNumber(openCardLine)),
                QString(), mkInformation);
        // 8-bit text read in the system's code page that reads as runs of accented Latin
        // letters ("ùìåí" for Hebrew in Windows-1252) was most likely written in another.
        if (m_reopenCodePage == 0 && LooksMisdecoded())
            statusBar()->showMessage(
                m_texts->text(MainText::MisdecodedNote)
                    .arg(info.fileName(), QStringLiteral("Windows-%1").arg(CodePage::ansiCodePage())),
                30000);
        OpenDialog1.FileName = QDir::toNativeSeparators(info.absoluteFilePath());
        OpenDialog1.InitialDir = QDir::toNativeSeparators(info.absolutePath());
        AddRecentFile(info.absoluteFilePath());
    }
    return opened;
}

QString TfmCardimex::NotAVCardFileReason(const QString &path)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    if (info.isDir())
        return Msg(TProgramMessages::FolderNotVCardFile, shown);
    if (!info.exists())
        return Msg(TProgramMessages::FileDoesNotExist, shown);
    if (AddressListOpen::isAddressList(path))
        return QString();
    static const QStringList vCardSuffixes { QStringLiteral("vcf"), QStringLiteral("vcr"), QStringLiteral("vcard") };
    // A vCard name with no card in it (a CSV, a picture, an empty file) would empty the
    // list for nothing: refused as a file of any other name is.
    if (vCardSuffixes.contains(info.suffix(), Qt::CaseInsensitive))
        return NoCardReason(path, nullptr);
    // A file without the usual name, as file managers and mail programs save them: its
    // text tells (UTF-8 with or without a byte-order mark, or UTF-16).
    QFile file(path);
    if (InputFile::openRegular(file).isEmpty()) {
        const QString start = DecodeVCardFileText(file.read(256)).trimmed();
        if (start.startsWith(QLatin1String("BEGIN:VCARD"), Qt::CaseInsensitive))
            return QString();
    }
    return Msg(TProgramMessages::NotAVCardFile, shown);
}

bool TfmCardimex::LooksMisdecoded() const
{
    // Only a file that is neither UTF-8 nor UTF-16 is read in the code page.
    if (m_source->keptBytes().isNull() || DetectVCardTextEncoding(m_source->keptBytes()) != VCardTextEncoding::CodePage)
        return false;
    int suspicious = 0;
    const TvContactsCollection &contacts = m_vCard->vContacts();
    for (int i = 0; i < contacts.Count(); ++i) {
        const QString name = GetvCardName(*contacts.at(i));
        int run = 0;
        for (QChar c : name) {
            // Letters of Latin-1's upper half, three in a row: rare in a real name, the
            // look of Cyrillic, Greek, Hebrew or Arabic read in a Western code page.
            run = c.unicode() >= 0xC0 && c.unicode() <= 0xFF ? run + 1 : 0;
            if (run >= 3) {
                ++suspicious;
                break;
            }
        }
    }
    return suspicious > 0;
}

void TfmCardimex::dragEnterEvent(QDragEnterEvent *event)
{
    // Every local file or folder is taken, so that a drop the window cannot open is
    // answered with a message instead of a refused drop the user cannot explain.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void TfmCardimex::dropEvent(QDropEvent *event)
{
    QStringList fileNames;
    QStringList reasons;
    for (const QUrl &url : event->mimeData()->urls()) {
        const QString fileName = url.toLocalFile();
        const QString reason = NotAVCardFileReason(fileName);
        if (reason.isEmpty())
            fileNames.append(fileName);
        else
            reasons.append(reason);
    }
    event->acceptProposedAction();
    // All or nothing: a drop that holds something else was most likely a slip.
    if (!reasons.isEmpty()) {
        ShowAppMessage(reasons.join(u'\n'), QString(), mkError);
        return;
    }
    // Later, from the event loop: the drag source waits for this handler to return.
    QTimer::singleShot(0, this, [this, fileNames] { OpenFiles(fileNames); });
}

// ---------------------------------------------------------------------------------------
// Recent files, kept in the settings file as recent\file1 (newest) to fileN.

QStringList TfmCardimex::RecentFiles() const
{
    return m_storage->RecentFiles();
}

void TfmCardimex::AddRecentFile(const QString &fileName)
{
    m_storage->AddRecentFile(fileName);
    rebuildRecentMenu();
}

void TfmCardimex::RemoveRecentFile(const QString &fileName)
{
    m_storage->RemoveRecentFile(fileName);
    rebuildRecentMenu();
}

void TfmCardimex::rebuildRecentMenu()
{
    m_recentMenu->clear();
    const QStringList files = RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        QAction *action
            = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(file)));
        action->setData(file);
        // Opened as from the Open dialog: "Clear before load" decides; a file gone since is
        // reported by OpenFiles.
        connect(action, &QAction::triggered, this, [this, file] { OpenFiles({ file }); });
    }
    m_recentMenu->addSeparator();
    m_recentMenu->addAction(m_clearRecentCommand);
    m_recentMenu->setEnabled(!files.isEmpty());
}

void TfmCardimex::OpenVCFFile(const QString &aFileName)
{
    OpenVCFFile(aFileName, m_fileBar->clearBeforeLoad());
}

void TfmCardimex::OpenVCFFile(const QString &aFileName, bool clearFirst)
{
    const QFileInfo info(aFileName);
    m_fileBar->showPath(info.absoluteFilePath());
    TBusyCursor busy;
    m_progress->start();
    m_progress->report(0, 0, Msg(TProgramMessages::ReadingFile, info.fileName()));
    m_source->takeFile(aFileName); // a file that cannot be opened leaves everything as it was
    if (m_pages->currentWidget() == m_source)
        showSourceText();
    LoadVCFFile(aFileName, clearFirst);
}

void TfmCardimex::showSourceText()
{
    // A contact of an address list: its row, read anew when the page is next shown.
    if (const std::optional<QString> row = AddressListOpen::sourceText(this, CurrentContact())) {
        m_source->showInstead(*row);
        return;
    }
    m_source->showText();
}

void TfmCardimex::LoadVCFFile(const QString &aFileName)
{
    LoadVCFFile(aFileName, m_fileBar->clearBeforeLoad());
}

void TfmCardimex::LoadVCFFile(const QString &aFileName, bool clearFirst)
{
    // Whatever the reader managed before a failure is what the list must show: its items
    // refer to contacts, and a reader that cleared the collection has freed them.
    const qsizetype before = clearFirst ? 0 : m_vCard->vContacts().Count();
    try {
        // The bytes read for the "Source" page are the file: reading it a second time
        // would hold two copies of a large file at the peak of the load.
        if (clearFirst) {
            // The list refers to the contacts about to be freed: it goes first. Freeing the
            // old contacts before reading also keeps them out of the new load's peak.
            ClearContactView();
            m_source->clear();
            m_contacts->clear();
            m_details->forgetEdits();
            m_vCard->vContacts().Clear();
        }
        if (clearFirst)
            m_loadedFiles.clear();
        if (AddressListOpen::insert(this, *m_vCard, aFileName, clearFirst)) {
            // An address list: its rows are the contacts.
        } else if (!m_source->keptBytes().isNull() && m_source->fileName() == QFileInfo(aFileName).absoluteFilePath()) {
            m_vCard->InsertFromBytes(m_source->keptBytes(), aFileName);
        } else if (clearFirst) {
            m_vCard->LoadFromFile(aFileName);
        } else {
            m_vCard->InsertFromFile(aFileName);
        }
    } catch (...) {
        RefreshView();
        throw;
    }
    // The Source page finds each contact's card: the file's cards are its contacts in order.
    QList<const TvContact *> read;
    const TvContactsCollection &contacts = m_vCard->vContacts();
    read.reserve(contacts.Count() - before);
    for (qsizetype i = before; i < contacts.Count(); ++i)
        read.append(contacts.at(static_cast<int>(i)));
    m_source->takeContacts(aFileName, read);
    m_loadedFiles.add(aFileName);
    m_titleFile = QFileInfo(aFileName).absoluteFilePath();
    showTitle();
    showEncodingMenu();
    RefreshView();
}

void TfmCardimex::RefreshView()
{
    m_contacts->listContacts(m_vCard->vContacts(), *m_progress);
}
