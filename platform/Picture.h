// SPDX-License-Identifier: GPL-3.0-or-later
// A picture kept as its encoded file bytes plus the kind of graphic they are.
// Pixels are decoded only when asked (image()), so a model with many photos holds
// only their compressed bytes. Saving gives the same bytes back.
#pragma once

#include "Persistent.h"

#include <QByteArray>
#include <QIODevice>

class QImage;

enum class TGraphicKind { None, Bitmap, Icon, Metafile, Jpeg, Gif, Png, Tiff };

class TPicture : public TPersistent
{
public:
    TPicture() = default;
    TPicture(QByteArray data, TGraphicKind kind)
        : m_data(std::move(data))
        , m_kind(kind)
    { }

    void Assign(const TPersistent *source) override;
    void clear();

    bool isEmpty() const { return m_kind == TGraphicKind::None || m_data.isEmpty(); }
    TGraphicKind kind() const { return m_kind; }
    const QByteArray &data() const { return m_data; }

    // Takes encoded bytes of the given kind (no decoding happens here).
    void setData(const QByteArray &data, TGraphicKind kind);
    // Writes the encoded bytes, in the graphic's own file format.
    void saveToStream(QIODevice &device) const;

    // Pixels: defined in PictureImage.cpp, part of cardimex_platform_image.

    // Decodes the bytes; a null image when empty or undecodable. Not cached.
    QImage image() const;
    // Whether the bytes decode to an image.
    bool canDecode() const;

    // Encodes an image as PNG and holds it.
    void setImage(const QImage &image);

private:
    QByteArray m_data;
    TGraphicKind m_kind = TGraphicKind::None;
};
