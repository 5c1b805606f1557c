// SPDX-License-Identifier: GPL-3.0-or-later
// The pixel side of TPicture: decoding and encoding through Qt's image formats. Kept
// apart so that programs that only carry pictures along (the converter) do not load
// the graphics libraries.
#include "Picture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

static const char *formatHint(TGraphicKind kind)
{
    switch (kind) {
    case TGraphicKind::Bitmap:
        return "bmp";
    case TGraphicKind::Icon:
        return "ico";
    case TGraphicKind::Jpeg:
        return "jpeg";
    case TGraphicKind::Gif:
        return "gif";
    case TGraphicKind::Png:
        return "png";
    case TGraphicKind::Tiff:
        return "tiff";
    default:
        return nullptr;
    }
}

QImage TPicture::image() const
{
    if (isEmpty())
        return {};
    QImage result;
    result.loadFromData(m_data, formatHint(m_kind));
    if (result.isNull())
        result.loadFromData(m_data);
    return result;
}

bool TPicture::canDecode() const
{
    if (isEmpty())
        return false;
    QBuffer buffer;
    buffer.setData(m_data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead();
}

void TPicture::setImage(const QImage &image)
{
    if (image.isNull()) {
        clear();
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    setData(bytes, TGraphicKind::Png);
}
