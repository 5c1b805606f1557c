// SPDX-License-Identifier: GPL-3.0-or-later
#include "Picture.h"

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
