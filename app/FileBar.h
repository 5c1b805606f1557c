// SPDX-License-Identifier: GPL-3.0-or-later
// The bar at the top of the main window (objectName "paTop"): the path of the file
// opened last (edFilename), "Clear before load" (CheckBox1) and Browse (btBrowse).
#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TTextTable;

class TFileBar : public QWidget
{
    Q_OBJECT
public:
    TFileBar(const TTextTable &texts, QWidget *parent = nullptr);

    // The captions in the language of the texts given at construction.
    void retranslate();
    // Whether opening a file replaces the contacts (else it adds its contacts).
    bool clearBeforeLoad() const;
    // The opened file's path as the box shows it (native separators).
    void showPath(const QString &path);
    QString shownPath() const;

signals:
    void browseClicked();
    // Enter in the path box: the path typed (separators as Qt writes them), never empty.
    void pathEntered(const QString &path);

private:
    const TTextTable &m_texts;
    QLineEdit *m_path;
    QCheckBox *m_clearBeforeLoad;
    QPushButton *m_browse;
};
