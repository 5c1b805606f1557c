// SPDX-License-Identifier: GPL-3.0-or-later
// The contact list, the detail form and the "Source" page of the main window.
#include "mainform.h"

#include "AddressListOpen.h"
#include "AppSettings.h"
#include "CardimexError.h"
#include "ContactDetail.h"
#include "ContactOrder.h"
#include "InputFile.h"
#include "PhotoView.h"
#include "ProgramMessages.h"
#include "UiServices.h"
#include "mainform_contactlist.h"
#include "vCard.h"
#include "vCardTextEncoding.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace {

// Opens the file for reading; an error names the file and the reason.
// Only a regular file: a device or a FIFO is refused, never read without end.
void openForReading(QFile &file)
{
    if (const QString reason = InputFile::openRegular(file); !reason.isEmpty())
        throw EvCardError(TProgramMessages::withDetail(
            Msg(TProgramMessages::CannotOpenFile, QDir::toNativeSeparators(file.fileName())), reason));
}

// The items in the one contact order (the converter's too): by display name, as the
// user's locale collates, ignoring letter case; equal names in the file's order.
void sortByName(std::vector<TContactListModel::Item> &items)
{
    const std::vector<qsizetype> order = Conversion::displayNameOrder(
        qsizetype(items.size()), [&items](qsizetype i) { return items[size_t(i)].name; });
    std::vector<TContactListModel::Item> sorted;
    sorted.reserve(items.size());
    for (qsizetype i : order)
        sorted.push_back(std::move(items[size_t(i)]));
    items = std::move(sorted);
}

} // namespace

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

void TfmCardimex::keepPainted(int done, int total, const QString &what)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (now - m_lastPaint < 50)
        return;
    m_lastPaint = now;
    if (total > 0) {
        m_progress->setRange(0, total);
        m_progress->setValue(done);
        m_progress->show();
    }
    statusBar()->showMessage(what);
    // Paint, but take no clicks or keys: a second load started from here would free the
    // contacts that this one is still listing.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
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
    for (const QString &fileName : fileNames) {
        const QString reason = NotAVCardFileReason(fileName);
        if (!reason.isEmpty()) {
            ShowAppMessage(reason, QString(), mkError);
            continue;
        }
        // An address list's columns are mapped first; its reason shown, or the step cancelled.
        if (AddressListOpen::isAddressList(fileName) && !AddressListOpen::prepare(fileName, Storage(), this))
            continue;
        // "Clear before load" clears for the first file that loads, not for each: the
        // files opened together are shown together.
        const bool clearFirst = CheckBox1->isChecked() && opened == 0;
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
            ShowAppMessage(TProgramMessages::withDetail(cannotOpen, e.message()), QString(), mkError);
            continue;
        } catch (const std::exception &e) {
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
    QStringList files;
    for (int i = 1; i <= RecentFileCount; ++i) {
        const QString file = m_storage->ReadString(QStringLiteral("recent\\file%1").arg(i));
        if (!file.isEmpty() && !files.contains(file))
            files.append(file);
    }
    return files;
}

void TfmCardimex::AddRecentFile(const QString &fileName)
{
    QStringList files = RecentFiles();
    files.removeAll(fileName);
    files.prepend(fileName);
    for (int i = 1; i <= RecentFileCount; ++i)
        m_storage->WriteString(
            QStringLiteral("recent\\file%1").arg(i), i <= files.size() ? files.at(i - 1) : QString());
    rebuildRecentMenu();
}

void TfmCardimex::rebuildRecentMenu()
{
    mnRecent->clear();
    const QStringList files = RecentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString &file = files.at(i);
        QAction *action = mnRecent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(file)));
        action->setData(file);
        // Opened as from the Open dialog: "Clear before load" decides; a file gone since is
        // reported by OpenFiles.
        connect(action, &QAction::triggered, this, [this, file] { OpenFiles({ file }); });
    }
    mnRecent->setEnabled(!files.isEmpty());
}

// Files up to this size keep their bytes for the "Source" page, which then shows the file
// as it was opened. A larger file is read again when the page is first shown: holding a
// 66 MB address book's bytes beside its contacts all the time would take more memory
// than the contacts themselves, for a page that is rarely opened.
constexpr qint64 s_keptSourceLimit = 16 << 20;

void TfmCardimex::OpenVCFFile(const QString &aFileName)
{
    OpenVCFFile(aFileName, CheckBox1->isChecked());
}

void TfmCardimex::OpenVCFFile(const QString &aFileName, bool clearFirst)
{
    const QFileInfo info(aFileName);
    edFilename->setText(QDir::toNativeSeparators(info.absoluteFilePath()));
    TBusyCursor busy;
    m_lastPaint = 0;
    keepPainted(0, 0, Msg(TProgramMessages::ReadingFile, info.fileName()));
    QFile file(aFileName);
    openForReading(file); // a file that cannot be opened leaves everything as it was
    // The last file's bytes go before this one's are read: a large file is not held twice.
    m_sourceBytes = QByteArray();
    m_sourceFileName = info.absoluteFilePath();
    if (file.size() <= s_keptSourceLimit)
        m_sourceBytes = file.readAll();
    file.close();
    m_sourceShown = false;
    if (pcMain->currentWidget() == tsSource)
        showSourceText();
    LoadVCFFile(aFileName, clearFirst);
}

void TfmCardimex::showSourceText()
{
    // A contact of an address list: its row, read anew when the page is next shown.
    if (const std::optional<QString> row = AddressListOpen::sourceText(this, CurrentContact())) {
        meSource->setPlainText(*row);
        return;
    }
    QByteArray bytes = m_sourceBytes;
    if (bytes.isNull() && !m_sourceFileName.isEmpty()) {
        QFile file(m_sourceFileName);
        openForReading(file); // a file gone since it was opened: said, and tried again next time
        bytes = file.readAll();
    }
    // As the reader decodes it: a UTF-8 file without a byte-order mark ("N:Müller" as
    // phones write it) would otherwise show as "MÃ¼ller".
    meSource->setPlainText(DecodeVCardFileText(bytes));
    m_sourceShown = true;
}

void TfmCardimex::LoadVCFFile(const QString &aFileName)
{
    LoadVCFFile(aFileName, CheckBox1->isChecked());
}

void TfmCardimex::LoadVCFFile(const QString &aFileName, bool clearFirst)
{
    // Whatever the reader managed before a failure is what the list must show: its items
    // refer to contacts, and a reader that cleared the collection has freed them.
    try {
        // The bytes read for the "Source" page are the file: reading it a second time
        // would hold two copies of a large file at the peak of the load.
        if (clearFirst) {
            // The list refers to the contacts about to be freed: it goes first. Freeing the
            // old contacts before reading also keeps them out of the new load's peak.
            m_contactList->clear();
            forgetEdits();
            m_vCard->vContacts().Clear();
        }
        if (clearFirst)
            m_loadedFiles.clear();
        if (AddressListOpen::insert(this, *m_vCard, aFileName, clearFirst)) {
            // An address list: its rows are the contacts.
        } else if (!m_sourceBytes.isNull()
            && edFilename->text() == QDir::toNativeSeparators(QFileInfo(aFileName).absoluteFilePath())) {
            m_vCard->InsertFromBytes(m_sourceBytes, aFileName);
        } else if (clearFirst) {
            m_vCard->LoadFromFile(aFileName);
        } else {
            m_vCard->InsertFromFile(aFileName);
        }
    } catch (...) {
        RefreshView();
        throw;
    }
    const QString loaded = QFileInfo(aFileName).absoluteFilePath();
    if (!m_loadedFiles.contains(loaded))
        m_loadedFiles.append(loaded);
    RefreshView();
}

void TfmCardimex::RefreshView()
{
    TBusyCursor busy;
    lvContacts->setUpdatesEnabled(false);
    struct Restore
    {
        TfmCardimex *window;
        ~Restore()
        {
            window->lvContacts->setUpdatesEnabled(true);
            window->m_progress->hide();
            window->statusBar()->clearMessage();
        }
    } restore { this };

    const TvContactsCollection &contacts = m_vCard->vContacts();
    const int total = contacts.Count();
    std::vector<TContactListModel::Item> items;
    items.reserve(static_cast<size_t>(total));
    const QString listing = Msg(TProgramMessages::ListingContacts);
    for (int i = 0; i < total; ++i) {
        TvContact *contact = contacts.at(i);
        items.push_back({ GetvCardName(*contact), contact, true });
        keepPainted(i, total, listing);
    }
    sortByName(items);
    // A new list shows all its contacts: a filter typed for the last one is cleared.
    edFilter->clear();
    m_contactList->setItems(std::move(items));

    if (m_contactList->count() > 0) {
        lvContacts->setCurrentIndex(lvContacts->model()->index(0, 0));
        UpdateContactView();
    } else {
        ClearContactView();
    }
}

void TfmCardimex::lvContactsClick()
{
    UpdateContactView();
}

void TfmCardimex::ClearContactView()
{
    for (QLineEdit *edit : DetailBoxes())
        edit->clear();
    edBirthdate->setStyleSheet(QString());
    edBirthdate->setToolTip(QString());
    m_shownContact = nullptr;
    imPhoto->showContact(nullptr);
    showEditState();
}

void TfmCardimex::UpdateContactView()
{
    ClearContactView();
    TvContact *v = CurrentContact();
    if (!v)
        return;

    // Each box shows the item it edits (ContactDetail.h): the one the export takes.
    const QList<QLineEdit *> boxes = DetailBoxes();
    for (int field = 0; field < DetailFieldCount; ++field)
        boxes.at(field)->setText(DetailFieldText(*v, TDetailField(field)));
    m_shownContact = v;
    // The photo decodes when it is painted, not here: a load shows its first contact.
    imPhoto->showContact(v);
    showEditState();
}

TFieldChoices TfmCardimex::CheckedFieldChoices() const
{
    TFieldChoices choices;
    for (const TFieldChoiceInfo &info : FieldChoices())
        choices.set(info.choice, m_fieldChecks.at(info.choice)->isChecked());
    return choices;
}

void TfmCardimex::ContactToLine(QStringList &line, const TvContact *v) const
{
    ::ContactToLine(line, v, CheckedFieldChoices());
}
