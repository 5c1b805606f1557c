// SPDX-License-Identifier: GPL-3.0-or-later
// The one exception family: every library throws a CardimexError (or a type derived from
// it) carrying the text users see; the window and the converter catch it at the top.
#pragma once

#include <QString>
#include <stdexcept>

class CardimexError : public std::runtime_error
{
public:
    explicit CardimexError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    { }

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// Raised by the vCard library (reader, writer, XML form).
class EvCardError : public CardimexError
{
public:
    using CardimexError::CardimexError;
};

// Raised by the workbook library (model, XLSX, XLS, delimited text).
class EXlsError : public CardimexError
{
public:
    using CardimexError::CardimexError;
};

// Raised by the translator and language files.
class ETranslatorError : public CardimexError
{
public:
    using CardimexError::CardimexError;
};
