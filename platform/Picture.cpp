#include "Picture.h"

#include <QBuffer>
#include <QImageReader>

void TPicture::Assign(const TPersistent *source)
{
    if (!source) {
        clear();
        return;
    }
    if (const auto *other = dynamic_cast<const TPicture *>(source)) {
        m_data = other->m_data;
        m_kind = other->m_kind;
    }
}

void TPicture::clear()
{
    m_data.clear();
    m_kind = TGraphicKind::None;
}

void TPicture::setData(const QByteArray &data, TGraphicKind kind)
{
    m_data = data;
    m_kind = data.isEmpty() ? TGraphicKind::None : kind;
}

void TPicture::saveToStream(QIODevice &device) const
{
    if (!m_data.isEmpty())
        device.write(m_data);
}

static const char *formatHint(TGraphicKind kind)
{
    switch (kind) {
    case TGraphicKind::Bitmap: return "bmp";
    case TGraphicKind::Icon: return "ico";
    case TGraphicKind::Jpeg: return "jpeg";
    case TGraphicKind::Gif: return "gif";
    case TGraphicKind::Png: return "png";
    case TGraphicKind::Tiff: return "tiff";
    default: return nullptr;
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
