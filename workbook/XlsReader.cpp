// SPDX-License-Identifier: GPL-3.0-or-later
// XLS (BIFF 2 to 8) to rows through libfreexl, which reads the compound file and the
// records and gives each cell as a number, a text (UTF-8 in any BIFF code page) or a date,
// date-time or time already as text. It reads only from a file.
#include "TableReaderParts.h"

#include <QFile>
#include <QTemporaryFile>

#include <freexl.h>

#include <cerrno>
#include <cstring>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace TableReading {

namespace {

constexpr unsigned maxRows = 65536; // BIFF 8
constexpr unsigned maxColumns = 256;

QString freexlReason(int code)
{
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("out of memory");
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("the file is not found");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
        return QStringLiteral("it is a damaged compound file");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("it is a compound file without a workbook");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("its records contradict one another (a file made to harm its readers?)");
    default:
        return QStringLiteral("the workbook is damaged (error %1)").arg(code);
    }
}

quint32 le32(const QByteArray &bytes, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

void setLe32(QByteArray &bytes, qsizetype at, quint32 value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = char((value >> (8 * k)) & 0xFF);
}

// libfreexl 1.0.6 takes a Workbook stream of exactly 4096 bytes, the mini-stream cutoff,
// for one in the mini stream: it opens the file without error but gives no workbook.
// Small workbooks are padded to that size (by this program's writer among others, so
// that they stay out of the mini stream). The copy made here chains one more sector of
// zeros to the stream (what follows the EOF record is never read as records), so that
// the library finds it where it is. Empty when the file is not laid out so: 512-byte
// sectors, the stream found in the first directory sectors, a free FAT entry for the
// sector appended.
QByteArray workbookPastTheCutoff(QByteArray file)
{
    constexpr qsizetype sector = 512;
    constexpr quint32 endOfChain = 0xFFFFFFFE, freeSector = 0xFFFFFFFF;
    if (file.size() < 2 * sector || quint16(le32(file, 0x1E)) != 9)
        return {};
    if (file.size() % sector)
        file.append(QByteArray(sector - file.size() % sector, '\0'));
    auto sectorOffset = [&](quint32 number) { return (qsizetype(number) + 1) * sector; };
    const quint32 fatSectors = le32(file, 0x2C);
    auto fatEntryOffset = [&](quint32 index) -> qsizetype {
        const quint32 fatSector = index / 128;
        if (fatSector >= fatSectors || fatSector >= 109)
            return -1;
        const qsizetype at = sectorOffset(le32(file, 0x4C + 4 * fatSector)) + 4 * (index % 128);
        return at + 4 <= file.size() ? at : -1;
    };
    // The Workbook (or Book) entry in the first directory sectors.
    qsizetype entry = -1;
    quint32 directory = le32(file, 0x30);
    for (int hops = 0; hops < 16 && entry < 0 && directory < endOfChain; ++hops) {
        const qsizetype base = sectorOffset(directory);
        if (base + sector > file.size())
            return {};
        for (int k = 0; k < 4 && entry < 0; ++k) {
            const qsizetype at = base + 128 * k;
            const int nameBytes = int(quint16(le32(file, at + 64)));
            const QString name = nameBytes >= 2 && nameBytes <= 64
                ? QString::fromUtf16(reinterpret_cast<const char16_t *>(file.constData() + at), nameBytes / 2 - 1)
                : QString();
            if ((name == QLatin1String("Workbook") || name == QLatin1String("Book")) && le32(file, at + 120) == 4096)
                entry = at;
        }
        const qsizetype next = fatEntryOffset(directory);
        directory = next < 0 ? endOfChain : le32(file, next);
    }
    if (entry < 0)
        return {};
    // The stream's last sector, then one appended after it.
    quint32 last = le32(file, entry + 116);
    for (int hops = 0; hops < 8; ++hops) {
        const qsizetype at = fatEntryOffset(last);
        if (at < 0)
            return {};
        const quint32 next = le32(file, at);
        if (next == endOfChain)
            break;
        last = next;
    }
    const quint32 added = quint32(file.size() / sector - 1);
    const qsizetype lastEntry = fatEntryOffset(last), addedEntry = fatEntryOffset(added);
    if (lastEntry < 0 || addedEntry < 0 || le32(file, lastEntry) != endOfChain || le32(file, addedEntry) != freeSector)
        return {};
    setLe32(file, lastEntry, added);
    setLe32(file, addedEntry, endOfChain);
    setLe32(file, entry + 120, 4096 + sector);
    file.append(QByteArray(sector, '\0'));
    return file;
}

// Closes the handle however the reading ends.
struct Handle
{
    const void *handle = nullptr;
    ~Handle()
    {
        if (handle)
            freexl_close(handle);
    }
};

} // namespace

namespace {

// The reading itself, in whichever process runs it.
void readXlsHere(const QString &path, const TTableReadOptions &options, TableBuilder &builder)
{
    TTable &table = builder.table();
    const QString &name = table.sourceName;
    Handle xls;
    int opened = freexl_open(QFile::encodeName(path).constData(), &xls.handle);
    QTemporaryFile patched;
    if (opened == FREEXL_OK && !xls.handle) {
        QFile file(path);
        const QByteArray copy = file.open(QIODevice::ReadOnly) && file.size() < (256 << 20)
            ? workbookPastTheCutoff(file.readAll())
            : QByteArray();
        if (!copy.isEmpty() && patched.open() && patched.write(copy) == copy.size() && patched.flush())
            opened = freexl_open(QFile::encodeName(patched.fileName()).constData(), &xls.handle);
    }
    if (opened != FREEXL_OK)
        fail(name, freexlReason(opened));
    if (!xls.handle)
        fail(name, QStringLiteral("the XLS library finds no workbook in it"));
    unsigned int sheets = 0;
    if (freexl_get_info(xls.handle, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        fail(name, QStringLiteral("the workbook has no sheet"));
    for (unsigned short k = 0; k < sheets && k < 65535; ++k) {
        const char *sheet = nullptr;
        table.sheetNames.append(freexl_get_worksheet_name(xls.handle, k, &sheet) == FREEXL_OK && sheet
                ? QString::fromUtf8(sheet)
                : QString());
    }
    const int chosen = chooseSheet(table.sheetNames, options, name);
    table.sheetName = table.sheetNames[chosen];
    if (freexl_select_active_worksheet(xls.handle, static_cast<unsigned short>(chosen)) != FREEXL_OK)
        fail(name, QStringLiteral("the sheet \"%1\" cannot be read").arg(table.sheetName));
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(xls.handle, &rows, &columns) != FREEXL_OK)
        fail(name, QStringLiteral("the sheet \"%1\" cannot be read").arg(table.sheetName));
    if (rows > maxRows || columns > maxColumns)
        fail(name,
            QStringLiteral("the sheet \"%1\" claims %2 rows and %3 columns, more than an XLS sheet holds")
                .arg(table.sheetName)
                .arg(rows)
                .arg(columns));
    for (unsigned int r = 0; r < rows; ++r) {
        TTableRow row;
        row.line = qsizetype(r) + 1;
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(xls.handle, r, c, &value) != FREEXL_OK) {
                row.append({});
                continue;
            }
            switch (value.type) {
            case FREEXL_CELL_INT:
                row.append(QString::number(value.value.int_value));
                break;
            case FREEXL_CELL_DOUBLE:
                row.append(numberText(value.value.double_value));
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_TIME:
                row.append(value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString());
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME: {
                QString text = value.value.text_value ? QString::fromUtf8(value.value.text_value) : QString();
                if (text.endsWith(QLatin1String(" 00:00:00")))
                    text.chop(9);
                row.append(text);
                break;
            }
            default:
                row.append({});
                break;
            }
        }
        builder.addRow(std::move(row));
    }
}

#if defined(Q_OS_UNIX)
// libfreexl trusts lengths it reads from the file: fuzzing found a crafted record that
// makes it read 64 KB past a buffer on its stack. So it runs in a child process of its
// own, which sends the grid back through a pipe; what it does to its own memory stays
// there, and a child that dies is a clear error, not a crash of the program.
//
// The stream: 'N' name (a sheet), 'C' name (the one read), 'R' line count then the
// cells, 'W' line text (a warning), 'E' text (the error), 'D' (done); numbers are 64-bit,
// texts UTF-8 after their length.
class ChildStream
{
public:
    explicit ChildStream(int fd)
        : m_fd(fd)
    { }
    void tag(char t) { m_buffer.append(t); }
    void number(qint64 n) { m_buffer.append(reinterpret_cast<const char *>(&n), sizeof n); }
    void text(QStringView t)
    {
        const QByteArray utf8 = t.toUtf8();
        number(utf8.size());
        m_buffer.append(utf8);
    }
    void flush(bool always = false)
    {
        if (!always && m_buffer.size() < (1 << 16))
            return;
        const char *p = m_buffer.constData();
        qsizetype left = m_buffer.size();
        while (left > 0) {
            const ssize_t written = ::write(m_fd, p, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                _exit(3);
            p += written;
            left -= written;
        }
        m_buffer.clear();
    }

private:
    int m_fd;
    QByteArray m_buffer;
};

} // namespace
} // namespace TableReading

// Set by a sanitizer (and the fuzzer over it) when there is one.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizers' own name
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));

namespace TableReading {
namespace {

[[noreturn]] void runChild(
    int fd, const QString &path, const TTableReadOptions &options, const QString &sourceName, qint64 memoryLimit)
{
    // The child dies plainly: no handler of the parent's (a fuzzer saving its input as a
    // crash of the parent's, a crash reporter) runs in it.
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(nullptr);
    for (int signalNumber : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT })
        signal(signalNumber, SIG_DFL);
#if !defined(__SANITIZE_ADDRESS__) && !(defined(__has_feature) && __has_feature(address_sanitizer))
    // The library's own allocations, bounded too (the sanitizers reserve more than this).
    const rlim_t limit = rlim_t(memoryLimit) * 2 + (512ull << 20);
    const struct rlimit bound = { limit, limit };
    setrlimit(RLIMIT_AS, &bound);
#endif
    ChildStream out(fd);
    {
        TTable table;
        table.sourceName = sourceName;
        TTableReadOptions childOptions = options;
        childOptions.memoryLimit = memoryLimit;
        TableBuilder builder(table, childOptions, 0);
        try {
            readXlsHere(path, options, builder);
            for (const QString &sheet : table.sheetNames) {
                out.tag('N');
                out.text(sheet);
            }
            out.tag('C');
            out.text(table.sheetName);
            for (const TTableRow &row : table.rows) {
                out.tag('R');
                out.number(row.line);
                out.number(row.size());
                for (qsizetype c = 0; c < row.size(); ++c)
                    out.text(row.cell(c));
                out.flush();
            }
            for (const TTableWarning &warning : table.warnings) {
                out.tag('W');
                out.number(warning.line);
                out.text(warning.message);
            }
            out.tag('D');
        } catch (const ETableError &error) {
            out.tag('E');
            out.text(error.message());
        } catch (const std::bad_alloc &) {
            out.tag('E');
            out.text(cannotRead(sourceName, QStringLiteral("it needs more memory than it may take")));
        }
        out.flush(true);
    }
    _exit(0);
}

// Reads what the child sends, checking every length against what is left.
class ParentStream
{
public:
    explicit ParentStream(QByteArrayView data)
        : m_data(data)
    { }
    bool atEnd() const { return m_pos >= m_data.size(); }
    bool tag(char &t)
    {
        if (atEnd())
            return false;
        t = m_data[m_pos++];
        return true;
    }
    bool number(qint64 &n)
    {
        if (m_data.size() - m_pos < qsizetype(sizeof n))
            return false;
        std::memcpy(&n, m_data.data() + m_pos, sizeof n);
        m_pos += sizeof n;
        return true;
    }
    bool text(QString &t)
    {
        qint64 size = 0;
        if (!number(size) || size < 0 || size > m_data.size() - m_pos)
            return false;
        t = QString::fromUtf8(m_data.sliced(m_pos, qsizetype(size)));
        m_pos += qsizetype(size);
        return true;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

} // namespace

void readXls(const QString &path, const TTableReadOptions &options, TableBuilder &builder)
{
    TTable &table = builder.table();
    const QString name = table.sourceName;
    int fds[2];
    if (pipe(fds) != 0)
        fail(name, QStringLiteral("cannot start reading it: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    const qint64 limit = builder.limit();
    const pid_t child = fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        fail(name, QStringLiteral("cannot start reading it: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    }
    if (child == 0) {
        ::close(fds[0]);
        runChild(fds[1], path, options, name, limit);
    }
    ::close(fds[1]);
    // Read to the end while the child writes (a full pipe would stop it), within the bound.
    QByteArray data;
    char chunk[1 << 16];
    bool tooLarge = false;
    bool stalled = false;
    for (;;) {
        // A child that sends nothing for two minutes is stuck (a lock held at the fork
        // by another thread, or a loop in the library): it is stopped.
        struct pollfd ready = { fds[0], POLLIN, 0 };
        const int polled = poll(&ready, 1, 120000);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0) {
            stalled = true;
            break;
        }
        const ssize_t got = ::read(fds[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (data.size() + got > limit) {
            tooLarge = true;
            break;
        }
        data.append(chunk, qsizetype(got));
    }
    ::close(fds[0]);
    if (tooLarge || stalled)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (tooLarge)
        builder.charge(limit + 1); // fails with the memory message
    if (stalled)
        fail(name, QStringLiteral("the XLS library did not finish reading it"));
    ParentStream in(data);
    char t = 0;
    bool done = false;
    while (!done && in.tag(t)) {
        QString text;
        qint64 a = 0, b = 0;
        switch (t) {
        case 'N':
            if (!in.text(text))
                t = 0;
            table.sheetNames.append(text);
            break;
        case 'C':
            if (!in.text(table.sheetName))
                t = 0;
            break;
        case 'R': {
            if (!in.number(a) || !in.number(b) || b < 0 || b > 256) {
                t = 0;
                break;
            }
            TTableRow row;
            row.line = qsizetype(a);
            for (qint64 c = 0; c < b && t; ++c) {
                if (!in.text(text))
                    t = 0;
                row.append(text);
            }
            builder.addRow(std::move(row));
            break;
        }
        case 'W':
            if (!in.number(a) || !in.text(text))
                t = 0;
            builder.warn(qsizetype(a), text);
            break;
        case 'E':
            if (in.text(text))
                throw ETableError(text);
            t = 0;
            break;
        case 'D':
            done = true;
            break;
        default:
            t = 0;
            break;
        }
        if (t == 0)
            break;
    }
    if (!done) {
        const QString reason = WIFSIGNALED(status)
            ? QStringLiteral(
                "the XLS library failed on it (signal %1): the file is damaged or made to harm its readers")
                  .arg(WTERMSIG(status))
            : QStringLiteral("the XLS library failed on it: the file is damaged");
        fail(name, reason);
    }
}
#else
} // namespace

void readXls(const QString &path, const TTableReadOptions &options, TableBuilder &builder)
{
    readXlsHere(path, options, builder);
}
#endif

} // namespace TableReading
