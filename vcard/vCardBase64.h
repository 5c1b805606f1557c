// SPDX-License-Identifier: GPL-3.0-or-later
// Base64 with the standard alphabet ("A".."Z", "a".."z", "0".."9", "+", "/") and "="
// filling the last group, as inline vCard photos carry it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Four characters per three bytes, "=" filling a short last group, no line breaks.
QString Base64Encode(QByteArrayView bytes);
// Decodes characters in order until the first one outside the alphabet ("=", a space, a
// line break, anything else); bits left over at the end are dropped. Never fails.
QByteArray Base64Decode(QStringView text);
// The same for base64 held as bytes.
QByteArray Base64Decode(QByteArrayView text);
// One group: 1 to 3 bytes (missing bytes taken as zero) to four characters, "=" filling.
QString EncodeGroup(QByteArrayView group);
