// SPDX-License-Identifier: GPL-3.0-or-later
// BIFF8 record stream writer: records (type, length, data; little-endian) appended to one
// in-memory stream, the string forms the records use, the RK number form, and the shared
// string table with its CONTINUE records and EXTSST index.
//
//   record: | type u16 | length u16 | data (at most 8224 bytes) |
//   SST:    | total u32 | unique u32 | string | string | ...  (split over CONTINUE records)
//   string: | count u16 | option u8 (bit 0: 16-bit characters) | characters |
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <optional>
#include <vector>

namespace Biff {

// Record types.
enum RecordType : quint16 {
    rtFormula = 0x0006,
    rtEof = 0x000A,
    rtCalcCount = 0x000C,
    rtCalcMode = 0x000D,
    rtPrecision = 0x000E,
    rtRefMode = 0x000F,
    rtDelta = 0x0010,
    rtIteration = 0x0011,
    rtProtect = 0x0012,
    rtPassword = 0x0013,
    rtHeader = 0x0014,
    rtFooter = 0x0015,
    rtWindowProtect = 0x0019,
    rtSelection = 0x001D,
    rtDateMode = 0x0022,
    rtLeftMargin = 0x0026,
    rtRightMargin = 0x0027,
    rtTopMargin = 0x0028,
    rtBottomMargin = 0x0029,
    rtPrintHeaders = 0x002A,
    rtPrintGridLines = 0x002B,
    rtFont = 0x0031,
    rtContinue = 0x003C,
    rtWindow1 = 0x003D,
    rtBackup = 0x0040,
    rtCodePage = 0x0042,
    rtDefColWidth = 0x0055,
    rtWriteAccess = 0x005C,
    rtSaveRecalc = 0x005F,
    rtColInfo = 0x007D,
    rtGuts = 0x0080,
    rtWsBool = 0x0081,
    rtGridSet = 0x0082,
    rtHCenter = 0x0083,
    rtVCenter = 0x0084,
    rtBoundSheet = 0x0085,
    rtCountry = 0x008C,
    rtHideObj = 0x008D,
    rtPalette = 0x0092,
    rtFnGroupCount = 0x009C,
    rtScl = 0x00A0,
    rtSetup = 0x00A1,
    rtMms = 0x00C1,
    rtBookBool = 0x00DA,
    rtXf = 0x00E0,
    rtInterfaceHdr = 0x00E1,
    rtInterfaceEnd = 0x00E2,
    rtPhoneticPr = 0x00EF,
    rtSst = 0x00FC,
    rtLabelSst = 0x00FD,
    rtExtSst = 0x00FF,
    rtTabId = 0x013D,
    rtUsesElfs = 0x0160,
    rtDsf = 0x0161,
    rtExcel9File = 0x01C0,
    rtProt4Rev = 0x01AF,
    rtRefreshAll = 0x01B7,
    rtProt4RevPass = 0x01BC,
    rtRecalcId = 0x01C1,
    rtDimensions = 0x0200,
    rtBlank = 0x0201,
    rtNumber = 0x0203,
    rtLabel = 0x0204,
    rtBoolErr = 0x0205,
    rtString = 0x0207,
    rtRow = 0x0208,
    rtDefaultRowHeight = 0x0225,
    rtWindow2 = 0x023E,
    rtRk = 0x027E,
    rtStyle = 0x0293,
    rtFormat = 0x041E,
    rtBof = 0x0809,
};

constexpr int MaxRecordData = 8224; // a reader's limit for one record's data
constexpr int MaxSstRecordData = 8223; // what the SST and its CONTINUE records use

// The RK form of a number, if it has one: the value as it is or times 100, either as a
// 30-bit integer or as the top 30 bits of the double (low 34 bits zero); only forms that
// read back as exactly the same double are taken.
std::optional<quint32> rkValue(double value);
// The number an RK value stands for (what a reader computes).
double rkToDouble(quint32 rk);

// True when every character fits in one byte (written "compressed", 8 bits each).
bool isCompressible(const QString &text);

// Appends records to a byte stream. Positions are offsets from the stream's start.
class BiffStream
{
public:
    explicit BiffStream(QByteArray &bytes)
        : m_bytes(bytes)
    { }

    qint64 position() const { return m_bytes.size(); }
    QByteArray &bytes() { return m_bytes; }

    // Starts a record; the data appended until endRecord() is its data.
    void beginRecord(quint16 type);
    void endRecord();
    // Data bytes written since beginRecord().
    int recordDataSize() const { return int(m_bytes.size() - m_recordStart - 4); }
    // A whole record at once.
    void record(quint16 type, const QByteArray &data = {});
    void record16(quint16 type, quint16 value);

    void u8(quint8 value) { m_bytes.append(char(value)); }
    void u16(quint16 value) { append(value); }
    void u32(quint32 value) { append(value); }
    void f64(double value);
    void raw(const char *data, qsizetype size) { m_bytes.append(data, size); }
    void zeros(int count) { m_bytes.append(count, '\0'); }
    // Characters of text from `from`, `count` of them, 8 or 16 bits each.
    void characters(const QString &text, qsizetype from, qsizetype count, bool sixteenBit);
    // XLUnicodeString: count u16, option byte, characters.
    void unicodeString(const QString &text);
    // ShortXLUnicodeString: count u8, option byte, characters.
    void shortUnicodeString(const QString &text);

    // Overwrites 4 bytes at an earlier position (the BOUNDSHEET sheet offsets).
    void patch32(qint64 at, quint32 value);

private:
    template <typename T> void append(T value)
    {
        char buffer[sizeof(T)];
        qToLittleEndian(value, buffer);
        m_bytes.append(buffer, sizeof(T));
    }

    QByteArray &m_bytes;
    qint64 m_recordStart = -1;
};

// Where a string of the SST begins: its absolute stream position and its offset from the
// start (header included) of the SST or CONTINUE record that holds it.
struct SstPosition
{
    quint32 streamPosition;
    quint16 recordOffset;
};

// Writes SST (with CONTINUE records) and then EXTSST. Strings are written in the order given;
// total is the number of string cells. Throws EXlsError for a string over 32767 characters.
void writeSst(BiffStream &out, const std::vector<const QString *> &strings, quint32 total);

// EXTSST bucket size for a table of n strings: n / 128 + 1, at least 8.
int extSstBucketSize(qsizetype stringCount);

} // namespace Biff
