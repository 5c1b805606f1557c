// SPDX-License-Identifier: GPL-3.0-or-later
// The small conversions applied to vCard property values: quoted-printable, backslash
// escapes, structured and comma-separated values, dates, decimal numbers, and the photo
// between its base64 text and its picture. All are pure functions of their input, except
// TvContact::DecodePhoto/EncodePhoto (declared in vCard.h, implemented in vCardEncodings.cpp).
#pragma once

#include "CardimexError.h"
#include "DateTime.h"
#include "Picture.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>

// A value that does not convert (a date that does not exist, a number that is not one).
class EConvertError : public EvCardError
{
public:
    using EvCardError::EvCardError;
};

// ---------------------------------------------------------------------------------------
// Quoted-printable

// Replaces "=0D" by CR, "=0A" by LF, "=3D" by "=" (in that order); nothing else.
QString DecodeQuotedPrintable(const QString &text);
// Replaces "=" by "=3D", CR by "=0D", LF by "=0A" (in that order); nothing else.
QString EncodeQuotedPrintable(const QString &text);
// Full decoding of quoted-printable bytes: every "=" and two hex digits (either case) is
// one byte, a soft line break ("=" before CR LF, LF or CR, or "=" at the very end) is
// removed, an "=" not followed by two hex digits stays as it is.
QByteArray DecodeQuotedPrintableBytes(QByteArrayView data);
// The same, written to out (room for data.size() bytes); returns the bytes written.
qsizetype DecodeQuotedPrintableInto(QByteArrayView data, char *out);
// Full encoding: bytes below 32 but TAB (CR and LF too), "=" and bytes above 126 become
// "=XX", and so does a space or tab that ends the value or begins a line (a reader would
// take it for trailing or folding white space), and the "E" of a line beginning with
// "END:VCARD" (it would end the card); other spaces and tabs stay. With maxLineLength
// > 0, soft line breaks ("=" and lineEnd) keep every line at most that long, the "="
// included; firstLineUsed counts characters already on the first line. A UTF-8
// character's bytes may fall either side of a soft break: the bytes are joined before
// they are decoded.
QByteArray EncodeQuotedPrintableBytes(
    QByteArrayView data, int maxLineLength = 0, int firstLineUsed = 0, QByteArrayView lineEnd = "\r\n");

// ---------------------------------------------------------------------------------------
// Backslash escapes and structured values

// Replaces every "," by "\," (nothing else).
QString EscapeComma(const QString &text);
// Text value escaping: "\" -> "\\", "," -> "\,", ";" -> "\;", a line break (CR LF, CR or
// LF) -> "\n".
QString EscapeText(QStringView text);
// Undoes text escaping: "\\" "\," "\;" "\:" give the character, "\n" and "\N" give LF;
// any other backslash is kept as it is.
QString UnescapeText(QStringView text);
// Splits a value at every separator not preceded by an escaping backslash, then unescapes
// each part (N, ADR, ORG with ';'; CATEGORIES with ','). An empty text gives one empty part.
QStringList SplitStructured(QStringView value, QChar separator = u';');
// Escapes each part and joins them with the separator.
QString JoinStructured(const QStringList &parts, QChar separator = u';');

// ---------------------------------------------------------------------------------------
// Comma text (the string list's comma form)

// Reads comma text: items separated by commas or by characters 1..32; an item in double
// quotes runs to the next lone double quote ("" inside is one quote); a comma at the
// very end adds one empty item.
QStringList CommaTextToList(const QString &text);
// Writes comma text: items joined by ","; an item holding a comma, a double quote or a
// character 1..32 is put in double quotes, its quotes doubled. One empty item gives "".
QString ListToCommaText(const QStringList &list);

// ---------------------------------------------------------------------------------------
// Dates and numbers

// YYYYMMDD (characters after the eighth ignored) to a day count; EConvertError if the
// date does not exist.
TDateTime vCardStrToDate(const QString &text);
// A birthday: YYYYMMDD, YYYY-MM-DD, either optionally followed by a time ("T..."), which is
// dropped. A date without a year ("--0517", "--05-17", "---17") gives 0; anything else
// that is not a real date raises EConvertError.
TDateTime vCardStrToBirthDay(const QString &text);
// YYYYMMDDTHHMMSS or YYYY-MM-DDTHH:MM:SS (what follows the seconds is ignored, no zone
// conversion; a date alone is midnight); EConvertError if date or time is invalid.
TDateTime vCardStrToDateTime(const QString &text);
// The decimal text of n with "0" put in front until it is at least width long.
QString ZeroPad(int n, int width);
// "2014-11-19T04:45:29Z": the stored value as is; milliseconds, when there are any, as
// "2014-11-19T04:45:29.057Z".
QString DateTimeTovCardStr(TDateTime value);
// A birthday in the basic form "19800517".
QString DateTovCardStr(TDateTime value);
// A decimal number with "." as the point, optional sign and exponent, spaces around it,
// whatever the user's locale; EConvertError otherwise.
double vCardStrToFloat(QStringView text);
// Up to 15 significant digits, "." as the point, whatever the user's locale.
QString FloatTovCardStr(double value);

// ---------------------------------------------------------------------------------------
// Property names by version

// Whether a vCard version has no property of this name (2.1 has no NICKNAME, CATEGORIES
// or IMPP, 3.0 no BIRTHPLACE, 4.0 no LABEL or CLASS): the writer gives it as "X-" and the
// name there, and the reader of a card of that version takes "X-NAME" back as NAME.
enum TvCardVersion : uint8_t; // vCard.h
bool vCardVersionLacks(TvCardVersion version, QStringView name);
bool vCardVersionLacks(TvCardVersion version, QLatin1StringView name);

// ---------------------------------------------------------------------------------------
// Media types of binary values

// The media type a 2.1 or 3.0 type word names for a binary value (PNG gives image/png,
// X509 application/x509, as ez-vcard has it); empty when it names none.
QString MediaTypeOfWord(QStringView word);

// ---------------------------------------------------------------------------------------
// Pictures

// The kind of image whose file bytes these are, from the first bytes; None for data
// shorter than 44 bytes or of no known kind.
TGraphicKind DetectGraphicClass(QByteArrayView data);
// Fills the picture with all bytes of the stream (from position 0) when their kind is
// known; an empty stream clears the picture; bytes of unknown kind leave it as it was.
// The pixels are not decoded here (TPicture decodes when asked).
void LoadPictureFromStream(QIODevice &stream, TPicture &picture);
