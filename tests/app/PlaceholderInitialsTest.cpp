// SPDX-License-Identifier: GPL-3.0-or-later
// The photo placeholder's letters: the given and the family name's first letters in the
// order the name is written, family name first where the display name or the script
// puts it first.
#include "PhotoView.h"
#include "vCard.h"

#include <gtest/gtest.h>

namespace {

// Fills a contact's names directly and asks TPhotoView::initialsOf for the letters, with no window
// involved. The display name decides the order of the given and family letters. Without a display
// name the script decides, so 김 and 민준 give 김민 while Novák and Zoë give ZN.
TEST(PlaceholderInitials, followTheOrderTheNameIsWrittenIn)
{
    struct Case
    {
        const char *label;
        QString fullName, family, given;
        QString initials;
    };
    // The name fields alone do not settle the order: "Xiaoming Wang" gives XW, whereas "Nagy
    // Péter" starts with its family name and gives NP. A comma marks a sorted name, so "Smith,
    // John" still gives JS. One CJK word without name fields gives a single letter, as nothing
    // shows where the family name ends.
    const Case cases[] = {
        { "given name first", u"Zoë Novák"_qs, u"Novák"_qs, u"zoë"_qs, u"ZN"_qs },
        { "Korean, family name first", u"박서연"_qs, u"박"_qs, u"서연"_qs, u"박서"_qs },
        { "Chinese, family name first", u"王小明"_qs, u"王"_qs, u"小明"_qs, u"王小"_qs },
        { "Japanese with a space", u"山田 太郎"_qs, u"山田"_qs, u"太郎"_qs, u"山太"_qs },
        { "Hungarian, family name first", u"Nagy Péter"_qs, u"Nagy"_qs, u"Péter"_qs, u"NP"_qs },
        { "a sorted display name", u"Smith, John"_qs, u"Smith"_qs, u"John"_qs, u"JS"_qs },
        { "a Chinese name written given first", u"Xiaoming Wang"_qs, u"Wang"_qs, u"Xiaoming"_qs, u"XW"_qs },
        { "no display name, Korean", QString(), u"김"_qs, u"민준"_qs, u"김민"_qs },
        { "no display name, Latin", QString(), u"Novák"_qs, u"Zoë"_qs, u"ZN"_qs },
        { "family name alone", u"박"_qs, u"박"_qs, QString(), u"박"_qs },
        { "given name equal to the family name", u"Ann Ann"_qs, u"Ann"_qs, u"Ann"_qs, u"AA"_qs },
        { "display name only", u"mary ann smith"_qs, QString(), QString(), u"MS"_qs },
        { "display name only, one CJK word", u"박서연"_qs, QString(), QString(), u"박"_qs },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        TvContact contact;
        contact.SetFullName(c.fullName);
        contact.SetLastName(c.family);
        contact.SetFirstName(c.given);
        EXPECT_EQ(TPhotoView::initialsOf(contact), c.initials) << c.initials.toStdString();
    }
}

} // namespace
