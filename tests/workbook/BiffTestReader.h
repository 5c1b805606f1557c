// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a BIFF8 record stream back for the tests: the records in order, and the shared
// strings reassembled across CONTINUE records with where each one starts and how it is cut.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtEndian>
#include <cstring>

struct BiffTestRecord
{
    quint16 type = 0;
    qint64 offset = 0; // stream position of the record header
    QByteArray data;

    quint16 u16(int at) const { return qFromLittleEndian<quint16>(data.constData() + at); }
    quint32 u32(int at) const { return qFromLittleEndian<quint32>(data.constData() + at); }
    double f64(int at) const
    {
        const quint64 bits = qFromLittleEndian<quint64>(data.constData() + at);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
};

inline QList<BiffTestRecord> readBiffRecords(const QByteArray &stream, qint64 from = 0)
{
    QList<BiffTestRecord> records;
    qint64 at = from;
    while (at + 4 <= stream.size()) {
        BiffTestRecord record;
        record.type = qFromLittleEndian<quint16>(stream.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(stream.constData() + at + 2);
        if (record.type == 0 && length == 0)
            break; // zero padding after the last EOF
        record.offset = at;
        record.data = stream.mid(at + 4, length);
        records << record;
        at += 4 + length;
    }
    return records;
}

struct SstTestPiece
{
    bool sixteenBit;
    int count;
    bool operator==(const SstTestPiece &) const = default;
};

struct SstTestString
{
    QString text;
    int record = 0; // index of the SST (0) or CONTINUE (1, 2, ...) record holding its start
    qint64 streamPosition = 0; // of its character count
    int recordOffset = 0; // from the start of its record, header included
    QList<SstTestPiece> pieces;
};

struct SstTestTable
{
    quint32 total = 0;
    quint32 unique = 0;
    QList<SstTestString> strings;
    QList<int> recordSizes; // data sizes of the SST record and its CONTINUE records
    QStringList errors;
};

// Decodes the SST record at index `first` of records and the CONTINUE records after it.
inline SstTestTable readSst(const QList<BiffTestRecord> &records, qsizetype first)
{
    SstTestTable table;
    QList<const BiffTestRecord *> parts;
    for (qsizetype i = first; i < records.size(); ++i) {
        if (i > first && records.at(i).type != 0x003C)
            break;
        parts << &records.at(i);
        table.recordSizes << int(records.at(i).data.size());
    }
    int part = 0;
    int at = 8;
    table.total = parts.at(0)->u32(0);
    table.unique = parts.at(0)->u32(4);
    const auto remaining = [&] { return int(parts.at(part)->data.size()) - at; };
    for (quint32 s = 0; s < table.unique; ++s) {
        if (remaining() == 0 && part + 1 < parts.size()) {
            ++part;
            at = 0;
        }
        if (remaining() < 3) {
            table.errors << QStringLiteral("string %1: count and option byte split").arg(s);
            return table;
        }
        SstTestString string;
        string.record = part;
        string.recordOffset = at + 4;
        string.streamPosition = parts.at(part)->offset + 4 + at;
        const int length = parts.at(part)->u16(at);
        const quint8 option = quint8(parts.at(part)->data.at(at + 2));
        if (option & ~0x01)
            table.errors << QStringLiteral("string %1: rich text or phonetic flags 0x%2").arg(s).arg(option, 0, 16);
        at += 3;
        bool wide = option & 0x01;
        for (;;) {
            const int fit = wide ? remaining() / 2 : remaining();
            const int count = qMin(fit, length - int(string.text.size()));
            if (count == 0 && length > 0) {
                table.errors << QStringLiteral("string %1: empty piece").arg(s);
                return table;
            }
            for (int i = 0; i < count; ++i) {
                string.text
                    += wide ? QChar(parts.at(part)->u16(at + i * 2)) : QChar(quint8(parts.at(part)->data.at(at + i)));
            }
            at += wide ? count * 2 : count;
            string.pieces << SstTestPiece { wide, count };
            if (string.text.size() == length)
                break;
            if (++part >= parts.size()) {
                table.errors << QStringLiteral("string %1 runs past the last CONTINUE").arg(s);
                return table;
            }
            wide = parts.at(part)->data.at(0) & 0x01;
            at = 1;
        }
        table.strings << string;
    }
    if (part != parts.size() - 1 || remaining() != 0)
        table.errors << QStringLiteral("bytes left after the last string");
    return table;
}
