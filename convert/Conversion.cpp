// The conversion core. See Conversion.h.
#include "Conversion.h"

#include "CodePage.h"
#include "ExcelFile.h"
#include "OutputFile.h"
#include "utils_csv.h"
#include "vCard.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>

namespace {

// Rows between two progress calls: often enough for a live progress line and for the
// window to paint, rare enough to cost nothing.
constexpr qsizetype ProgressStep = 4096;

// Contacts from which sorting is worth a second thread.
constexpr qsizetype ParallelSortMinimum = 2048;

QString nativePath(const QString &fileName)
{
    return QDir::toNativeSeparators(fileName);
}

// Text to bytes in a single-byte code page through a table made from the code page's
// own decoding of the 256 bytes. iconv reports each character the code page lacks as an
// error and restarts, and glibc re-converts its whole chunk on every such restart: a
// table of 100,000 contacts with Greek, Cyrillic and CJK names took seconds that way.
class SingleByteEncoder
{
public:
    // False when codePage is not a single-byte code page (932, 936, 949, 950, ...).
    bool load(int codePage)
    {
        m_table.assign(0x10000, '?');
        // Byte by byte: a whole run would let a stateful decoder combine neighbours.
        for (int i = 255; i >= 0; --i) {
            const QString c = CodePage::toUnicode(QByteArray(1, static_cast<char>(i)), codePage);
            if (c.size() != 1)
                return false;
            if (c.at(0).unicode() != 0xFFFD)
                m_table[c.at(0).unicode()] = static_cast<char>(i);
        }
        return true;
    }

    char operator()(char16_t c) const { return c < 0x80 ? static_cast<char>(c) : m_table[c]; }

    QByteArray encode(const QString &text) const
    {
        QByteArray out(text.size(), Qt::Uninitialized);
        char *to = out.data();
        for (QChar c : text)
            *to++ = (*this)(c.unicode());
        return out;
    }

private:
    std::vector<char> m_table; // one byte per UTF-16 code unit; '?' where there is none
};

// Code pages whose every character is one byte. Not the CJK code pages, and not 1255 and
// 1258, where iconv writes precomposed letters ("ấ", "שׁ") as a base and combining marks.
bool isSingleByte(int codePage)
{
    return codePage == 874 || (codePage >= 1250 && codePage <= 1254) || codePage == 1256 || codePage == 1257
        || codePage == 28591;
}

// One line of the table: the cells quoted and joined with the separator.
void appendLine(QString &out, const QStringList &cells, QChar separator)
{
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out.append(separator);
        AppendCSVField(out, cells.at(i), separator);
    }
}

// The table's lines written into one growing buffer of code units: UTF-16 for the text
// (Buffer QString), or the bytes of a single-byte code page for the CSV file (Buffer
// QByteArray, map the code page's table), so that 100,000 contacts make no string per
// cell or per line and no second pass to encode.
template <typename Buffer, typename Unit, typename Map> class LineWriter
{
public:
    LineWriter(Map map, qsizetype expectedLines)
        : m_map(map)
        , m_expectedLines(expectedLines)
    { }

    // Appends the cells quoted and joined with the separator, then CR LF.
    void appendLine(const QStringList &cells, QChar separator)
    {
        // At most every character doubled plus two quotes per cell, the separators, CR LF.
        qsizetype room = cells.size() + 2;
        for (const QString &cell : cells)
            room += 2 * cell.size() + 2;
        Unit *out = reserve(room);
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0)
                *out++ = m_map(separator.unicode());
            out = writeField(out, cells.at(i), separator.unicode());
        }
        *out++ = m_map(u'\r');
        *out++ = m_map(u'\n');
        m_used = out - reinterpret_cast<Unit *>(m_buffer.data());
        ++m_lines;
    }

    Buffer take()
    {
        m_buffer.resize(m_used);
        return std::move(m_buffer);
    }

private:
    Unit *reserve(qsizetype room)
    {
        if (m_buffer.size() - m_used < room) {
            qsizetype size = std::max(m_buffer.size() * 2, m_used + room + 4096);
            // Once a few hundred lines show the average, make room for all at once.
            if (m_lines >= 256 && m_expectedLines > m_lines)
                size = std::max(size, m_used / m_lines * m_expectedLines * 9 / 8 + room);
            m_buffer.resize(size);
        }
        return reinterpret_cast<Unit *>(m_buffer.data()) + m_used;
    }

    // One pass copies the cell and finds out whether it needs quotes; the rare cell
    // that does is written again, quoted.
    Unit *writeField(Unit *out, const QString &cell, char16_t separator) const
    {
        const char16_t *from = reinterpret_cast<const char16_t *>(cell.constData());
        const char16_t *end = from + cell.size();
        Unit *start = out;
        bool special = false;
        bool allDigits = true;
        for (const char16_t *p = from; p != end; ++p) {
            special = special || IsCSVSpecial(*p, separator);
            allDigits = allDigits && *p >= u'0' && *p <= u'9';
            *out++ = m_map(*p);
        }
        if (!special && !(allDigits && cell.size() > MaxBareCSVDigits))
            return out;
        out = start;
        *out++ = m_map(u'"');
        for (const char16_t *p = from; p != end; ++p) {
            *out++ = m_map(*p);
            if (*p == u'"')
                *out++ = m_map(u'"');
        }
        *out++ = m_map(u'"');
        return out;
    }

    Map m_map;
    qsizetype m_expectedLines;
    Buffer m_buffer;
    qsizetype m_used = 0;
    qsizetype m_lines = 0;
};

// Fills a line writer with the header and one line per contact.
template <typename Writer>
void writeTable(Writer &writer, const QList<const TvContact *> &contacts, const TFieldChoices &choices, QChar separator,
    const TFormatSettings &settings)
{
    QStringList cells;
    ContactToLine(cells, nullptr, choices, settings);
    writer.appendLine(cells, separator);
    for (const TvContact *contact : contacts) {
        if (!contact)
            continue;
        ContactToLine(cells, contact, choices, settings);
        writer.appendLine(cells, separator);
    }
}

// The rows of a workbook made on worker threads, a batch of contacts at a time, ahead of
// the thread that stores them in order: a contact's cells (ContactToLine) and what each
// text means (TypeDetection) take longer than storing them, and a few hundred contacts
// need no threads at all.
class RowPreparer
{
public:
    struct Row
    {
        bool skipped = false; // no contact: no row
        std::vector<TExcelFile::TPreparedCell> cells;
    };

    RowPreparer(const QList<const TvContact *> &contacts, const TFieldChoices &choices, const QList<bool> &asText,
        const TFormatSettings &settings)
        : m_contacts(contacts)
        , m_choices(choices)
        , m_asText(asText)
        , m_settings(settings)
        , m_detection(RegionalSettings::current())
        , m_batchCount((contacts.size() + BatchRows - 1) / BatchRows)
    {
        const qsizetype threads = std::min<qsizetype>(
            std::clamp(int(std::thread::hardware_concurrency()), 1, MaxThreads), m_batchCount - 1);
        m_slots.resize(size_t(std::max<qsizetype>(threads, 1) * SlotsPerThread));
        for (qsizetype i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }

    ~RowPreparer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    RowPreparer(const RowPreparer &) = delete;
    RowPreparer &operator=(const RowPreparer &) = delete;

    qsizetype batchCount() const { return m_batchCount; }

    // The rows of batch number batch (taken in order from 0), valid until the next call.
    const std::vector<Row> &batch(qsizetype batch)
    {
        Slot &slot = m_slots[size_t(batch) % m_slots.size()];
        if (m_threads.empty()) {
            prepare(batch, slot.rows, m_settings, m_detection);
            return slot.rows;
        }
        std::unique_lock lock(m_mutex);
        m_consumed = batch; // the slot of the batch before is free again
        m_wake.notify_all();
        m_ready.wait(lock, [&] { return slot.batch == batch; });
        return slot.rows;
    }

private:
    static constexpr qsizetype BatchRows = 256;
    static constexpr int MaxThreads = 4;
    static constexpr qsizetype SlotsPerThread = 3;

    struct Slot
    {
        qsizetype batch = -1; // the batch whose rows are ready in rows
        std::vector<Row> rows;
    };

    // lineSettings for the cells' texts, detection for what they mean.
    void prepare(qsizetype batch, std::vector<Row> &rows, const TFormatSettings &lineSettings,
        const TFormatSettings &detection) const
    {
        const qsizetype first = batch * BatchRows;
        const qsizetype count = std::min(BatchRows, m_contacts.size() - first);
        rows.resize(size_t(count));
        QStringList line;
        for (qsizetype k = 0; k < count; ++k) {
            Row &row = rows[size_t(k)];
            const TvContact *contact = m_contacts.at(first + k);
            row.skipped = !contact;
            if (!contact)
                continue;
            ContactToLine(line, contact, m_choices, lineSettings);
            row.cells.resize(size_t(line.size()));
            for (qsizetype i = 0; i < line.size(); ++i)
                TExcelFile::PrepareCell(row.cells[size_t(i)], line.at(i), m_asText.value(i), detection);
        }
    }

    void work()
    {
        // Copies of our own, made from the copies the calling thread took.
        const TFormatSettings lineSettings = m_settings;
        const TFormatSettings detection = m_detection;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] {
                return m_stopping || m_next >= m_batchCount || m_next < m_consumed + qsizetype(m_slots.size());
            });
            if (m_stopping || m_next >= m_batchCount)
                return;
            const qsizetype batch = m_next++;
            Slot &slot = m_slots[size_t(batch) % m_slots.size()];
            lock.unlock();
            prepare(batch, slot.rows, lineSettings, detection);
            lock.lock();
            slot.batch = batch;
            m_ready.notify_all();
        }
    }

    const QList<const TvContact *> &m_contacts;
    const TFieldChoices &m_choices;
    const QList<bool> &m_asText;
    const TFormatSettings &m_settings;
    // The workbook detects under the current regional settings: taken once, here, so
    // that a change of them while the rows are made cannot reach the workers half-way.
    const TFormatSettings m_detection;
    const qsizetype m_batchCount;
    std::vector<Slot> m_slots;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake; // for the workers: a slot came free, or stop
    std::condition_variable m_ready; // for the caller: a batch is ready
    qsizetype m_next = 0; // the next batch a worker takes
    qsizetype m_consumed = 0; // batches before this one are stored: their slots are free
    bool m_stopping = false;
};

[[noreturn]] void failWrite(const QString &fileName, const QString &reason)
{
    throw EConversionError(QStringLiteral("Cannot write \"%1\": %2").arg(nativePath(fileName), reason));
}

void checkTarget(const QString &fileName, bool overwrite)
{
    if (fileName.isEmpty())
        throw EConversionError(QStringLiteral("No output file name was given."));
    const QFileInfo info(fileName);
    if (info.isDir())
        failWrite(fileName, QStringLiteral("it is a folder"));
    if (!overwrite && info.exists())
        failWrite(fileName, QStringLiteral("the file already exists"));
}

} // namespace

namespace Conversion {

void writeFileWith(const QString &fileName, bool overwrite, const std::function<void(QIODevice &)> &write)
{
    checkTarget(fileName, overwrite);
    OutputFile file(fileName);
    // Without this a read-only folder would make QSaveFile write the target in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        failWrite(fileName, file.errorString());
    try {
        write(file);
    } catch (const CardimexError &e) {
        file.cancelWriting();
        // The writers' own messages about the device name the file already.
        if (e.message().contains(nativePath(fileName)))
            throw EConversionError(e.message());
        failWrite(fileName, e.message());
    }
    if (!file.commit())
        failWrite(fileName, file.errorString());
}

QString writeFailureText()
{
    return QStringLiteral("Cannot write to this file. Please try another file name or folder");
}

QString writeFailureMessage(const QString &reason)
{
    // The fixed sentence alone sends the user after the wrong cause (a full disk, a
    // locked file and the XLS row limit all look the same): the reason goes under it.
    if (reason.isEmpty())
        return writeFailureText();
    return writeFailureText() + u'\n' + reason;
}

QList<const TvContact *> contactsByDisplayName(const TvCard &card, const TFormatSettings &settings)
{
    QList<const TvContact *> contacts;
    contacts.reserve(card.vContacts().Count());
    for (const TvContact *contact : card.vContacts())
        contacts.append(contact);
    sortByDisplayName(contacts, settings);
    return contacts;
}

void sortByDisplayName(QList<const TvContact *> &contacts, const TFormatSettings &settings)
{
    // The sort keys are made and the halves sorted on two threads, then merged: equal
    // names keep their order as in one stable sort.
    const qsizetype count = contacts.size();
    const qsizetype half = count >= ParallelSortMinimum ? count / 2 : count;
    std::vector<qsizetype> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // makeKeys(from, to) fills the keys of contacts from..to-1; less compares two by index.
    auto sortBy = [&](auto makeKeys, auto less) {
        auto sortRange = [&](qsizetype from, qsizetype to) {
            makeKeys(from, to);
            std::stable_sort(order.begin() + from, order.begin() + to, less);
        };
        std::thread second;
        if (half < count)
            second = std::thread(sortRange, half, count);
        sortRange(0, half);
        if (second.joinable()) {
            second.join();
            std::inplace_merge(order.begin(), order.begin() + half, order.end(), less);
        }
    };
    if (settings.locale.language() == QLocale::C) {
        // The C locale collates by code point, ignoring the case sensitivity asked for,
        // and would put "bob" after "Zoe": compare case-folded names instead.
        std::vector<QString> folded(order.size());
        sortBy(
            [&](qsizetype from, qsizetype to) {
                for (qsizetype i = from; i < to; ++i)
                    folded[size_t(i)] = GetvCardName(*contacts.at(i)).toCaseFolded();
            },
            [&folded](qsizetype a, qsizetype b) { return folded[size_t(a)] < folded[size_t(b)]; });
    } else {
        // One sort key per contact: comparing keys is a byte compare, where comparing the
        // names runs the collation in each of the n log n comparisons. A collator per
        // thread: they are not to be shared.
        std::vector<std::optional<QCollatorSortKey>> keys(order.size());
        sortBy(
            [&](qsizetype from, qsizetype to) {
                QCollator collator(settings.locale);
                collator.setCaseSensitivity(Qt::CaseInsensitive);
                for (qsizetype i = from; i < to; ++i)
                    keys[size_t(i)].emplace(collator.sortKey(GetvCardName(*contacts.at(i))));
            },
            [&keys](qsizetype a, qsizetype b) { return keys[size_t(a)]->compare(*keys[size_t(b)]) < 0; });
    }
    QList<const TvContact *> sorted;
    sorted.reserve(count);
    for (qsizetype index : order)
        sorted.append(contacts.at(index));
    contacts.swap(sorted);
}

QList<bool> textColumns(const TFieldChoices &choices)
{
    QList<bool> result;
    for (const TFieldChoiceInfo &info : FieldChoices()) {
        if (!choices.contains(info.choice))
            continue;
        switch (info.choice) {
        case fcPhoneHome:
        case fcPhoneCell:
        case fcPhoneWork:
            result.append(true);
            break;
        case fcHomeAddress:
        case fcWorkAddress:
            result << false << false << true << false; // street, city, postcode, country
            break;
        default:
            for (int i = 0; i < info.columnCount; ++i)
                result.append(false);
        }
    }
    return result;
}

QStringList tableLines(const QList<const TvContact *> &contacts, const TFieldChoices &choices, QChar separator,
    const TFormatSettings &settings)
{
    QStringList lines;
    lines.reserve(contacts.size() + 1);
    QStringList cells;
    QString line;
    auto addLine = [&] {
        line.clear();
        appendLine(line, cells, separator);
        lines.append(QString(line.constData(), line.size()));
    };
    ContactToLine(cells, nullptr, choices, settings);
    addLine();
    for (const TvContact *contact : contacts) {
        if (!contact)
            continue;
        ContactToLine(cells, contact, choices, settings);
        addLine();
    }
    return lines;
}

QString tableText(const QList<const TvContact *> &contacts, const TFieldChoices &choices, QChar separator,
    const TFormatSettings &settings)
{
    auto same = [](char16_t c) { return c; };
    LineWriter<QString, char16_t, decltype(same)> writer(same, contacts.size() + 1);
    writeTable(writer, contacts, choices, separator, settings);
    return writer.take();
}

QByteArray csvFileBytes(const QList<const TvContact *> &contacts, const TFieldChoices &choices, QChar separator,
    const TFormatSettings &settings, int codePage)
{
    if (!codePage)
        codePage = CodePage::ansiCodePage();
    SingleByteEncoder encoder;
    if (!isSingleByte(codePage) || !encoder.load(codePage))
        return encodeText(tableText(contacts, choices, separator, settings), codePage);
    LineWriter<QByteArray, char, const SingleByteEncoder &> writer(encoder, contacts.size() + 1);
    writeTable(writer, contacts, choices, separator, settings);
    return writer.take();
}

QString linesText(const QStringList &lines)
{
    qsizetype size = 0;
    for (const QString &line : lines)
        size += line.size() + 2;
    QString text;
    text.reserve(size);
    for (const QString &line : lines) {
        text.append(line);
        text.append(QLatin1String("\r\n"));
    }
    return text;
}

QByteArray encodeText(const QString &text, int codePage)
{
    if (!codePage)
        codePage = CodePage::ansiCodePage();
    SingleByteEncoder encoder;
    if (isSingleByte(codePage) && encoder.load(codePage))
        return encoder.encode(text);
    return CodePage::fromUnicode(text, codePage);
}

QByteArray csvBytes(const QStringList &lines, int codePage)
{
    return encodeText(linesText(lines), codePage);
}

void writeFile(const QString &fileName, const QByteArray &bytes, bool overwrite)
{
    writeFileWith(fileName, overwrite, [&bytes](QIODevice &device) {
        if (device.write(bytes) != bytes.size())
            throw CardimexError(device.errorString());
    });
}

void saveCsvFile(const QString &fileName, const QList<const TvContact *> &contacts, const TFieldChoices &choices,
    QChar separator, bool overwrite, const TFormatSettings &settings, int codePage)
{
    checkTarget(fileName, overwrite);
    writeFile(fileName, csvFileBytes(contacts, choices, separator, settings, codePage), overwrite);
}

void fillWorkbook(TXlsFile &workbook, const QList<const TvContact *> &contacts, const TFieldChoices &choices,
    const TFormatSettings &settings, const ProgressCallback &progress)
{
    workbook.StartNewFile(1, 0);
    // "+49 30 1234567" and "0049301234567" would lose their "+" or leading zeros as
    // numbers, postcodes like "01067" too: these go in as text.
    const QList<bool> asText = textColumns(choices);
    QStringList cells;
    ContactToLine(cells, nullptr, choices, settings);
    for (qsizetype i = 0; i < cells.size(); ++i)
        workbook.SetCellFromText(1, static_cast<int>(i + 1), cells.at(i));
    int row = 2;
    qsizetype done = 0;
    RowPreparer preparer(contacts, choices, asText, settings);
    for (qsizetype batch = 0; batch < preparer.batchCount(); ++batch) {
        for (const RowPreparer::Row &prepared : preparer.batch(batch)) {
            if (prepared.skipped)
                continue;
            for (size_t i = 0; i < prepared.cells.size(); ++i)
                workbook.SetPreparedCell(row, static_cast<int>(i + 1), prepared.cells[i]);
            ++row;
            if (progress && ++done % ProgressStep == 0)
                progress(done, contacts.size());
        }
    }
    if (progress)
        progress(contacts.size(), contacts.size());
}

void saveWorkbook(const QString &fileName, const QList<const TvContact *> &contacts, const TFieldChoices &choices,
    bool overwrite, const TFormatSettings &settings, const ProgressCallback &progress)
{
    checkTarget(fileName, overwrite);
    TXlsFile workbook;
    fillWorkbook(workbook, contacts, choices, settings, progress);
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (extension == u"xlt" || extension == u"xltx" || extension == u"xltm")
        workbook.SetIsTemplate(true);
    else if (extension == u"xls" || extension == u"xlsx" || extension == u"xlsm")
        workbook.SetIsTemplate(false);
    // Straight into the file: the writers check every write.
    writeFileWith(fileName, overwrite,
        [&](QIODevice &device) { workbook.SaveToStream(device, TExcelFile::FormatForFileName(fileName)); });
}

} // namespace Conversion
