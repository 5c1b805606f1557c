// SPDX-License-Identifier: GPL-3.0-or-later
// A contact's photo through Qt's image plugins (JPEG, PNG, GIF, BMP, ICO, SVG and what
// else is installed): the first byte picks the kind the card names, the rest are the
// photo's bytes. Decoding never fails hard; a decoded image survives the PNG the picture
// keeps when an image is set.
#include "FuzzTarget.h"

#include "Picture.h"

#include <QImage>

CARDIMEX_FUZZ_TARGET(picture)
{
    if (size == 0)
        return;
    static constexpr TGraphicKind kinds[] = { TGraphicKind::None, TGraphicKind::Bitmap, TGraphicKind::Icon,
        TGraphicKind::Metafile, TGraphicKind::Jpeg, TGraphicKind::Gif, TGraphicKind::Png, TGraphicKind::Tiff };
    const TPicture picture(fuzz::bytes(data + 1, size - 1), kinds[data[0] % std::size(kinds)]);
    (void)picture.canDecode();
    const QImage image = picture.image();
    FUZZ_CHECK(image.isNull() || !picture.isEmpty(), "an image from an empty picture");
    // The round trip only for images of sensible size: encoding is slow, not the target.
    if (image.isNull() || image.sizeInBytes() > (4 << 20))
        return;
    TPicture copy;
    copy.setImage(image);
    FUZZ_CHECK(copy.kind() == TGraphicKind::Png && !copy.isEmpty(), "a decoded image was not kept");
    const QImage back = copy.image();
    FUZZ_CHECK(back.size() == image.size(),
        "the kept PNG is " + std::to_string(back.width()) + "x" + std::to_string(back.height()) + ", the image "
            + std::to_string(image.width()) + "x" + std::to_string(image.height()));
}
