// SPDX-License-Identifier: GPL-3.0-or-later
// Property-set stream writer: one stream with one section of typed properties, as the
// "\005SummaryInformation" and "\005DocumentSummaryInformation" streams of a workbook hold:
//
//   header: byte order FFFE, version 0, system id, class id (zero), 1 section,
//           section format id + offset (48 bytes in all)
//   section: size, property count, (id, offset) pairs, then each value (type, data),
//            every value padded to a multiple of 4 bytes
//
// Strings are code-page strings (8-bit, terminated, in the section's code page 1252).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

namespace PropertySet {

// Format ids of the two standard sections.
extern const char *const SummaryInformationId; // "F29F85E0-4FF9-1068-AB91-08002B27B3D9"
extern const char *const DocumentSummaryInformationId; // "D5CDD502-2E9C-101B-9397-08002B2CF9AE"

struct Int16
{
    qint16 value;
};
struct Int32
{
    qint32 value;
};
struct Boolean
{
    bool value;
};
struct Text
{
    QString value;
}; // code-page string
struct FileTime
{
    quint64 value;
}; // 100-ns intervals since 1 January 1601 UTC
struct TextVector
{
    QStringList value;
}; // vector of code-page strings
using Variant = std::variant<Text, Int32>;
struct VariantVector
{
    QList<Variant> value;
}; // vector of variants (heading pairs)

using Value = std::variant<Int16, Int32, Boolean, Text, FileTime, TextVector, VariantVector>;

struct Property
{
    quint32 id;
    Value value;
};

// The stream bytes of one section with the properties in the given order; zero bytes are
// appended up to streamSize when the content is shorter. Strings are encoded in code page 1252
// (a character it lacks becomes "?").
QByteArray write(const QString &formatId, const QList<Property> &properties, int streamSize = 0);

// FILETIME of a UTC date and time given as year, month, day, hour, minute, second.
quint64 fileTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// FILETIME of a moment (whole seconds; before 1601 gives 0).
quint64 fileTime(const QDateTime &moment);

// The two property streams every workbook we write carries:
// code page 1252, application "Cardimex", created and last saved at savedAt, security 0
// (168 bytes); code page 1252, empty company, four false flags, one worksheet "Sheet1", the
// application version (major.minor of version, "1.2.3" -> 0x00010002) (4096 bytes).
QByteArray summaryInformation(const QDateTime &savedAt);
QByteArray documentSummaryInformation(const QString &version);

} // namespace PropertySet
