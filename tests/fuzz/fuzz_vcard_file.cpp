// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's file entry: the input is written to a file and read through the mapping
// and its guard (TvCard::InsertFromFile), into a card that already holds a contact. It
// must give what reading the same bytes in memory gives, or the same refusal, and a
// refused file leaves the contact before it as it was.
#include "FuzzTarget.h"

#include "CardimexError.h"
#include "vCard.h"

#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

QString summary(const TvContact &v)
{
    QString text = v.FullName() + u'|' + v.FirstName() + u'|' + v.LastName() + u'|' + v.Company() + u'|'
        + v.Note().join(u'\n') + u'|' + v.Categories().join(u',');
    for (const TvEmail *email : v.Emails())
        text += u"|E:"_s + email->EmailAddress;
    for (const TvPhone *phone : v.PhoneNumbers())
        text += u"|T:"_s + phone->PhoneNumber;
    text += QStringLiteral("|P:%1:%2").arg(v.PhotoStr().size()).arg(v.Photo().data().size());
    return text;
}

// Reads into a card holding one contact first; the error, or empty.
std::string readInto(TvCard &card, const std::function<void(TvCard &)> &read)
{
    card.vContacts().Add()->SetFullName(u"Before"_s);
    try {
        read(card);
    } catch (const EvCardError &e) {
        return e.message().isEmpty() ? std::string("an error without a message") : std::string("refused");
    }
    return {};
}

} // namespace

CARDIMEX_FUZZ_TARGET(vcard_file)
{
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid(), "no temporary folder");
    const QString path = dir.filePath(u"input.vcf"_s);
    const QByteArray bytes = fuzz::bytes(data, size);
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input file");
        FUZZ_CHECK(file.write(bytes) == bytes.size(), "cannot write the input file");
    }
    TvCard fromFile, fromBytes;
    const std::string fileError = readInto(fromFile, [&](TvCard &card) { card.InsertFromFile(path); });
    const std::string bytesError = readInto(fromBytes, [&](TvCard &card) { card.InsertFromBytes(bytes, path); });
    FUZZ_CHECK(fileError == bytesError,
        "the file: " + (fileError.empty() ? "read" : fileError)
            + "; its bytes: " + (bytesError.empty() ? "read" : bytesError));
    FUZZ_CHECK(fromFile.vContacts().Count() >= 1 && fromFile.vContacts()[0]->FullName() == u"Before"_s,
        "the contact before the file was changed");
    if (!fileError.empty()) {
        FUZZ_CHECK(fromFile.vContacts().Count() == 1, "a refused file left contacts");
        return;
    }
    FUZZ_CHECK(fromFile.vContacts().Count() == fromBytes.vContacts().Count(),
        std::to_string(fromFile.vContacts().Count()) + " contacts from the file, "
            + std::to_string(fromBytes.vContacts().Count()) + " from its bytes");
    for (int i = 0; i < fromFile.vContacts().Count(); ++i) {
        const QString a = summary(*fromFile.vContacts()[i]);
        const QString b = summary(*fromBytes.vContacts()[i]);
        FUZZ_CHECK(a == b, "contact " + std::to_string(i) + " differs: " + a.toStdString() + " / " + b.toStdString());
    }
}
