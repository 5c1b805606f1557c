// SPDX-License-Identifier: GPL-3.0-or-later
// The XML form of the e-mail, telephone and address collections: any text either loads
// or fails with the library's error, and what loaded writes out as XML that loads back
// into the same items.
#include "FuzzTarget.h"

#include "CardimexError.h"
#include "vCard.h"

namespace {

template <typename Collection> void roundTrip(const QString &xml, const char *what)
{
    TvContact owner;
    Collection first(&owner);
    try {
        first.LoadFromXml(xml);
    } catch (const EvCardError &) {
        return;
    }
    const QString written = first.ToXml();
    Collection second(&owner);
    try {
        second.LoadFromXml(written);
    } catch (const EvCardError &e) {
        FUZZ_CHECK(false, std::string(what) + ": our own XML is refused: " + e.message().toStdString());
    }
    FUZZ_CHECK(second.ToXml() == written,
        std::string(what) + ": the items changed on the way through XML\n" + written.toStdString());
}

} // namespace

CARDIMEX_FUZZ_TARGET(vcard_xml)
{
    const QString xml = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    roundTrip<TvEmailCollection>(xml, "e-mails");
    roundTrip<TvPhoneCollection>(xml, "telephones");
    roundTrip<TvAddressCollection>(xml, "addresses");
}
