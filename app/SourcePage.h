// SPDX-License-Identifier: GPL-3.0-or-later
// The "Source" page of the main window (objectName "tsSource"): the opened file's text
// (meSource), decoded as the reader decodes it, selectable and never typed into.
//
// Files up to 16 MB keep their bytes, which the page then shows as they were opened and
// the reader reads from (a file is not read twice). A larger file is read again when the
// page is first shown: holding a 66 MB address book's bytes beside its contacts all the
// time would take more memory than the contacts themselves, for a page rarely opened.
#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class QFile;
class QPlainTextEdit;

class TSourcePage : public QWidget
{
    Q_OBJECT
public:
    explicit TSourcePage(QWidget *parent = nullptr);

    // Takes the file as the one opened: its bytes kept when small, the text shown when
    // the page is next shown. A file that cannot be opened throws, and the page keeps
    // what it had.
    void takeFile(const QString &fileName);
    // Shows the file's text unless it already shows (a file gone since it was opened
    // throws, and is tried again the next time).
    void showText();
    // The bytes kept of the file given to takeFile, null when it was too large.
    const QByteArray &keptBytes() const { return m_bytes; }
    // The file given to takeFile, absolute; empty before the first.
    QString fileName() const { return m_fileName; }

private:
    QPlainTextEdit *m_text;
    QByteArray m_bytes;
    QString m_fileName;
    bool m_shown = true;
};

// Opens the file for reading, only a regular one (a device or a FIFO is refused, never
// read without end); an error names the file and the reason.
void OpenSourceForReading(QFile &file);
