// SPDX-License-Identifier: GPL-3.0-or-later
// The workbook filled from the export table. See Conversion.h.
#include "Conversion.h"

#include "ExcelFile.h"
#include "TypeDetection.h"
#include "Workers.h"
#include "vCard.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// The built-in number format of a date without a time (the reader's short date).
constexpr int DateOnlyFormat = 14;
// 1 January 1900, the first day a workbook holds, as a day count since 30 December 1899.
constexpr double FirstWorkbookDay = 2;

// A cell as the text it is: no type detection, so "007", "+0100", "1e3", "3.0" and
// "TRUE" stay as they were read; a text of several lines wraps, as typed ones do.
void prepareText(TExcelFile::TPreparedCell &cell, const QString &text, const TFormatSettings &settings)
{
    TExcelFile::PrepareCell(cell, text, true, settings);
    cell.value.wrapText = text.contains(u'\n');
}

// Rows between two progress calls: often enough for a live progress line and for the
// window to paint, rare enough to cost nothing.
constexpr qsizetype ProgressStep = 4096;

// The rows of a workbook made on worker threads, a batch of contacts at a time, ahead of
// the thread that stores them in order: a contact's cells (ContactToLine) and their
// shared-string hashes take longer than storing them, and a few hundred contacts need
// no threads at all.
class RowPreparer
{
public:
    struct Row
    {
        bool skipped = false; // no contact: no row
        std::vector<TExcelFile::TPreparedCell> cells;
    };

    // settings make the cells' texts; each worker gets a copy.
    RowPreparer(const QList<const TvContact *> &contacts, const TTableColumns &columns, const QList<bool> &dates,
        const TFormatSettings &settings)
        : m_contacts(contacts)
        , m_columns(columns)
        , m_dates(dates)
        , m_settings(settings)
        , m_batchCount((contacts.size() + BatchRows - 1) / BatchRows)
        , m_workerCount(std::min<qsizetype>(Workers::threadCount(), m_batchCount - 1))
    {
        m_slots.resize(size_t(std::max<qsizetype>(m_workerCount, 1) * SlotsPerThread));
        for (qsizetype i = 0; i < m_workerCount; ++i)
            m_workers.start([this, workerSettings = m_settings] { work(workerSettings); });
    }

    ~RowPreparer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_workers.wait();
    }

    RowPreparer(const RowPreparer &) = delete;
    RowPreparer &operator=(const RowPreparer &) = delete;

    qsizetype batchCount() const { return m_batchCount; }

    // The rows of batch number batch (taken in order from 0), valid until the next call.
    const std::vector<Row> &batch(qsizetype batch)
    {
        Slot &slot = m_slots[size_t(batch) % m_slots.size()];
        if (m_workerCount <= 0) {
            prepare(batch, slot.rows, m_settings);
            return slot.rows;
        }
        std::unique_lock lock(m_mutex);
        m_consumed = batch; // the slot of the batch before is free again
        m_wake.notify_all();
        m_ready.wait(lock, [&] { return slot.batch == batch || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
        return slot.rows;
    }

private:
    static constexpr qsizetype BatchRows = 256;
    static constexpr qsizetype SlotsPerThread = 3;

    struct Slot
    {
        qsizetype batch = -1; // the batch whose rows are ready in rows
        std::vector<Row> rows;
    };

    void prepare(qsizetype batch, std::vector<Row> &rows, const TFormatSettings &settings) const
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
            m_columns.contactLine(line, *contact, settings);
            row.cells.resize(size_t(line.size()));
            for (qsizetype i = 0; i < line.size(); ++i) {
                TExcelFile::TPreparedCell &cell = row.cells[size_t(i)];
                if (!m_dates.value(i) || !prepareDate(cell, *contact, int(i)))
                    prepareText(cell, line.at(i), settings);
            }
        }
    }

    // A date column's cell: the day as a number in the date-only format, when the
    // workbook can hold the day (1 January 1900 or later); else false, for its text.
    bool prepareDate(TExcelFile::TPreparedCell &cell, const TvContact &contact, int column) const
    {
        const std::optional<TDateTime> date = m_columns.cellDate(contact, column);
        if (!date)
            return false;
        const double day = std::floor(*date); // the date only: a time of day is dropped
        if (day < FirstWorkbookDay)
            return false;
        const double serial = TypeDetection::serialFromDays(day);
        cell.text.clear();
        cell.value = TDetectedValue { TDetectedKind::Number, serial, false, DateOnlyFormat, false };
        cell.hash = 0;
        return true;
    }

    void work(const TFormatSettings &settings)
    {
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
            std::exception_ptr error;
            try {
                prepare(batch, slot.rows, settings);
            } catch (...) {
                error = std::current_exception(); // for the caller, which waits for this batch
            }
            lock.lock();
            if (error) {
                m_error = error;
                m_ready.notify_all();
                return;
            }
            slot.batch = batch;
            m_ready.notify_all();
        }
    }

    const QList<const TvContact *> &m_contacts;
    const TTableColumns &m_columns;
    const QList<bool> &m_dates;
    const TFormatSettings &m_settings;
    const qsizetype m_batchCount;
    const qsizetype m_workerCount;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_wake; // for the workers: a slot came free, or stop
    std::condition_variable m_ready; // for the caller: a batch is ready
    qsizetype m_next = 0; // the next batch a worker takes
    qsizetype m_consumed = 0; // batches before this one are stored: their slots are free
    bool m_stopping = false;
    std::exception_ptr m_error; // a batch a worker could not make
    Workers::Group m_workers; // last: its workers end before the members they use
};

} // namespace

namespace Conversion {

QList<bool> dateColumns(const TTableColumns &columns)
{
    return columns.dateColumns();
}

void fillWorkbook(TXlsFile &workbook, const QList<const TvContact *> &contacts, const TTableColumns &columns,
    const TFormatSettings &settings, const ProgressCallback &progress)
{
    // One copy of the settings, taken here: the caller's may be the regional settings in
    // force, which the window's event loop may change while the rows are made.
    const TFormatSettings ownSettings = settings; // NOLINT(performance-unnecessary-copy-initialization)
    workbook.StartNewFile(1, 0, ownSettings);
    // Every cell is the text it was read as but the dates: "+49 30 1234567",
    // "0049301234567", postcodes like "01067", a version "3.0" or a price "1.50" would
    // change as numbers.
    const QList<bool> dates = columns.dateColumns();
    QStringList cells;
    columns.headerLine(cells);
    TExcelFile::TPreparedCell header;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        prepareText(header, cells.at(i), ownSettings);
        workbook.SetPreparedCell(1, static_cast<int>(i + 1), header);
    }
    int row = 2;
    qsizetype done = 0;
    RowPreparer preparer(contacts, columns, dates, ownSettings);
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

} // namespace Conversion
