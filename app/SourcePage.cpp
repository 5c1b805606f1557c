// SPDX-License-Identifier: GPL-3.0-or-later
#include "SourcePage.h"

#include "CardimexError.h"
#include "InputFile.h"
#include "ProgramMessages.h"
#include "vCardTextEncoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr qint64 keptSourceLimit = 16 << 20;

} // namespace

void OpenSourceForReading(QFile &file)
{
    if (const QString reason = InputFile::openRegular(file); !reason.isEmpty())
        throw EvCardError(TProgramMessages::withDetail(
            Msg(TProgramMessages::CannotOpenFile, QDir::toNativeSeparators(file.fileName())), reason));
}

TSourcePage::TSourcePage(QWidget *parent)
    : QWidget(parent)
    , m_text(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("tsSource"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text->setObjectName(QStringLiteral("meSource"));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The file as read: selectable and copyable, never typed into (nothing reads it back).
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_text);
}

void TSourcePage::takeFile(const QString &fileName)
{
    QFile file(fileName);
    OpenSourceForReading(file);
    // The last file's bytes go before this one's are read: a large file is not held twice.
    m_bytes = QByteArray();
    m_fileName = QFileInfo(fileName).absoluteFilePath();
    if (file.size() <= keptSourceLimit)
        m_bytes = file.readAll();
    m_shown = false;
}

void TSourcePage::showText()
{
    if (m_shown)
        return;
    QByteArray bytes = m_bytes;
    if (bytes.isNull() && !m_fileName.isEmpty()) {
        QFile file(m_fileName);
        OpenSourceForReading(file);
        bytes = file.readAll();
    }
    // As the reader decodes it: a UTF-8 file without a byte-order mark ("N:Müller" as
    // phones write it) would otherwise show as "MÃ¼ller".
    m_text->setPlainText(DecodeVCardFileText(bytes));
    m_shown = true;
}
