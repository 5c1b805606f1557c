// SPDX-License-Identifier: GPL-3.0-or-later
// Many short byte strings kept one after another in large blocks: one allocation per
// block rather than per string, no header per string, and nothing moved as more come.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <vector>

class TByteBlocks
{
public:
    explicit TByteBlocks(qsizetype blockSize)
        : m_blockSize(blockSize)
    { }

    // A copy of the bytes, valid as long as the blocks are (a string larger than a block
    // gets a block of its own).
    QByteArrayView add(QByteArrayView bytes)
    {
        if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < bytes.size()) {
            m_blocks.emplace_back();
            m_blocks.back().reserve(std::max(m_blockSize, bytes.size()));
        }
        QByteArray &block = m_blocks.back();
        const qsizetype at = block.size();
        block.append(bytes); // within the capacity: the strings before stay where they are
        return QByteArrayView(block.constData() + at, bytes.size());
    }
    void clear() { m_blocks.clear(); }

private:
    qsizetype m_blockSize;
    std::vector<QByteArray> m_blocks;
};
