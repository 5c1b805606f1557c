// SPDX-License-Identifier: GPL-3.0-or-later
// Devices for the package tests: one that fails after a number of bytes, one that records
// the largest single write (what a writer held before handing it on), one that cannot seek.
#pragma once

#include <QBuffer>
#include <algorithm>

// Accepts `limit` bytes, then fails every write, as a full disk does.
class FailingDevice : public QBuffer
{
public:
    explicit FailingDevice(qint64 limit)
        : m_limit(limit)
    { }

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_written + size > m_limit) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        m_written += size;
        return QBuffer::writeData(data, size);
    }

private:
    qint64 m_limit;
    qint64 m_written = 0;
};

// Keeps what is written and records the largest block handed over in one call.
class BlockRecordingDevice : public QBuffer
{
public:
    qint64 largestWrite() const { return m_largest; }
    qint64 totalWritten() const { return m_total; }

protected:
    qint64 writeData(const char *data, qint64 size) override
    {
        m_largest = std::max(m_largest, size);
        m_total += size;
        return QBuffer::writeData(data, size);
    }

private:
    qint64 m_largest = 0;
    qint64 m_total = 0;
};

// A pipe-like device: writable, not seekable.
class SequentialDevice : public QBuffer
{
public:
    bool isSequential() const override { return true; }
};
