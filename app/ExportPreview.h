// SPDX-License-Identifier: GPL-3.0-or-later
// The preview of an export: the table as the output will hold it, before anything is
// written: the header and the first contacts' rows in the chosen layout and columns, each
// cell as written (formula-guarded where the output is text), with how many contacts and
// columns the whole output has. A vCard output shows its first cards as text, in a
// fixed-width font. Nothing is written: the cells come from the conversion core's own
// row builder (Conversion::preview), the one the outputs use.
#pragma once

#include "ConversionRequest.h"
#include "ITranslatable.h"
#include "TablePreview.h"
#include "TextTable.h"

#include <QWidget>

class QAbstractTableModel;
class QLabel;
class QPlainTextEdit;
class QStackedLayout;
class QTableView;
class TPreviewTableModel;

class TExportPreview : public QWidget, public ITranslatable
{
    Q_OBJECT
    Q_INTERFACES(ITranslatable)
public:
    // The most contacts the preview shows.
    static constexpr qsizetype RowLimit = 100;

    explicit TExportPreview(QWidget *parent = nullptr);
    ~TExportPreview() override;

    // Shows what the request would write (its target is not touched).
    void showPreview(const TConversionRequest &request, const TFormatSettings &settings = RegionalSettings::current());
    // Shows nothing (no contact, or no output chosen).
    void clear();

    // What is shown, and the parts that show it (for tests).
    const Conversion::TOutputPreview &preview() const { return m_preview; }
    QTableView *table() const { return m_table; }
    QAbstractTableModel *model() const;
    QPlainTextEdit *cardText() const { return m_cards; }
    QLabel *caption() const { return m_caption; }

    // Section "TExportPreview", keys 13201 to 13299.
    void PreTranslate() override { m_texts.restoreBuiltIn(); }
    void Translate(quint16 iKey, const QString &value) override { m_texts.apply(iKey, value); }
    QString GetTranslateSectionName() const override { return QStringLiteral("TExportPreview"); }
    void PostTranslate() override;
    static const TTextTable &BuiltInTexts();

private:
    void showCaption();

    TTextTable m_texts = BuiltInTexts();
    Conversion::TOutputPreview m_preview;
    bool m_shown = false;
    QLabel *m_caption = nullptr;
    QStackedLayout *m_pages = nullptr;
    QLabel *m_empty = nullptr;
    QTableView *m_table = nullptr;
    TPreviewTableModel *m_model = nullptr;
    QPlainTextEdit *m_cards = nullptr;
};
