// SPDX-License-Identifier: GPL-3.0-or-later
// Streaming XML writer for the package parts: UTF-8 with a byte-order mark, no
// indentation, escaping with the _xHHHH_ forms that spreadsheet readers decode. Bytes
// gather in a fixed block and go to the device block by block, so a part of any size
// never sits in memory whole.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QStringView>
#include <string_view>
#include <vector>

class XmlSerializer
{
public:
    explicit XmlSerializer(QIODevice &output);

    // Byte-order mark and the declaration (version 1.0, utf-8, standalone).
    void startDocument();
    // Checks that every element is closed and hands the remaining bytes to the device.
    void endDocument();

    // Element and attribute names must outlive the element (string literals).
    void startElement(std::string_view name);
    void endElement();
    void attribute(std::string_view name, QStringView value);
    void attribute(std::string_view name, std::string_view value);
    void attribute(std::string_view name, const char *value) { attribute(name, std::string_view(value)); }
    void attribute(std::string_view name, qint64 value);
    void attribute(std::string_view name, int value) { attribute(name, qint64(value)); }
    void attribute(std::string_view name, double value);
    void boolAttribute(std::string_view name, bool value) { attribute(name, value ? "1" : "0"); }
    void text(QStringView text);
    void text(std::string_view text);
    void number(qint64 value);
    void number(double value);
    // A text element: <name>text</name>, with xml:space="preserve" when preserve is set and
    // the text needs it.
    void textElement(std::string_view name, QStringView text, bool preserve = false);
    // Text written exactly as given (already valid XML), e.g. a fixed block of a part.
    void raw(std::string_view bytes);

    // Whether a text loses characters unless marked xml:space="preserve".
    static bool needsPreserve(QStringView text);
    // The escaped UTF-8 form of a text, as text() writes it.
    static QByteArray escaped(QStringView text);
    // Numbers as the parts write them: whole values in the 32-bit range as integers,
    // others with up to 15 significant digits.
    static QByteArray formatNumber(double value);

private:
    void closeStartTag();
    void put(std::string_view bytes);
    void putEscaped(QStringView text);
    void putEscaped(std::string_view text);
    void flush();
    void reserve(qsizetype bytes)
    {
        if (m_used + bytes > qsizetype(m_buffer.size()))
            flush();
    }
    [[noreturn]] static void internalError();

    QIODevice &m_output;
    std::vector<char> m_buffer;
    qsizetype m_used = 0;
    std::vector<std::string_view> m_open;
    bool m_startTagOpen = false;
};
