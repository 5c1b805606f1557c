// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileBar.h"

#include "mainform_texts.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TFileBar::TFileBar(const TTextTable &texts, QWidget *parent)
    : QWidget(parent)
    , m_texts(texts)
    , m_path(new QLineEdit)
    , m_clearBeforeLoad(new QCheckBox)
    , m_browse(new QPushButton)
{
    setObjectName(QStringLiteral("paTop"));
    m_path->setObjectName(QStringLiteral("edFilename"));
    m_clearBeforeLoad->setObjectName(QStringLiteral("CheckBox1"));
    m_clearBeforeLoad->setChecked(true);
    m_browse->setObjectName(QStringLiteral("btBrowse"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_path, 1);
    layout->addWidget(m_clearBeforeLoad);
    layout->addWidget(m_browse);
    connect(m_browse, &QPushButton::clicked, this, &TFileBar::browseClicked);
    // Enter opens the typed path as the Open dialog would; it names no output.
    connect(m_path, &QLineEdit::returnPressed, this, [this] {
        const QString path = QDir::fromNativeSeparators(m_path->text().trimmed());
        if (!path.isEmpty())
            emit pathEntered(path);
    });
    retranslate();
}

void TFileBar::retranslate()
{
    m_clearBeforeLoad->setText(m_texts.text(MainText::ClearBeforeLoad));
    m_browse->setText(m_texts.text(MainText::Browse));
}

bool TFileBar::clearBeforeLoad() const
{
    return m_clearBeforeLoad->isChecked();
}

void TFileBar::showPath(const QString &path)
{
    m_path->setText(QDir::toNativeSeparators(path));
}

QString TFileBar::shownPath() const
{
    return m_path->text();
}
