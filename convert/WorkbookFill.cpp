// The workbook filled from the export table. See Conversion.h.
#include "Conversion.h"

#include "ExcelFile.h"
#include "vCard.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Rows between two progress calls: often enough for a live progress line and for the
// window to paint, rare enough to cost nothing.
constexpr qsizetype ProgressStep = 4096;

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

} // namespace

namespace Conversion {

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

} // namespace Conversion
