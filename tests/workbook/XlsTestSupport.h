// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the XLS tests: save a workbook into memory and take it apart again.
#pragma once

#include "BiffTestReader.h"
#include "CfbTestReader.h"
#include "ExcelFile.h"

#include <QBuffer>
#include <gtest/gtest.h>

inline QByteArray saveXlsBytes(TXlsFile &book)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    book.SaveToStream(buffer, TFileFormat::Xls);
    return buffer.data();
}

// The records of the "Workbook" stream of a saved file (empty when the file is unreadable).
inline QList<BiffTestRecord> workbookRecords(const QByteArray &file)
{
    const CfbTestReader reader(file);
    EXPECT_TRUE(reader.errors.isEmpty()) << reader.errors.mid(0, 5).join('\n').toStdString();
    const CfbTestEntry *workbook = reader.find(QStringLiteral("Workbook"));
    EXPECT_NE(workbook, nullptr);
    return workbook ? readBiffRecords(workbook->data) : QList<BiffTestRecord>();
}

inline QList<quint16> recordTypes(const QList<BiffTestRecord> &records, qsizetype from = 0, qsizetype to = -1)
{
    QList<quint16> types;
    for (qsizetype i = from; i < (to < 0 ? records.size() : to); ++i)
        types << records.at(i).type;
    return types;
}

inline qsizetype indexOfRecord(const QList<BiffTestRecord> &records, quint16 type, qsizetype from = 0)
{
    for (qsizetype i = from; i < records.size(); ++i) {
        if (records.at(i).type == type)
            return i;
    }
    return -1;
}

// The records of the first worksheet substream, from its BOF to its EOF.
inline QList<BiffTestRecord> firstSheetRecords(const QList<BiffTestRecord> &records)
{
    const qsizetype globalsEnd = indexOfRecord(records, 0x000A);
    const qsizetype sheetEnd = indexOfRecord(records, 0x000A, globalsEnd + 1);
    return records.mid(globalsEnd + 1, sheetEnd - globalsEnd);
}
