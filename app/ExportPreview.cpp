// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExportPreview.h"

#include "ProgramMessages.h"
#include "translator.h"

#include <QAbstractTableModel>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedLayout>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Runs a conversion request through Conversion::preview and shows the result on one of three
// stacked pages: a table, the text of the cards, or a notice that there is nothing to preview.
// showPreview and clear both set m_preview and m_shown first, then fill or empty the two views,
// choose the page, and call showCaption last because it reads those two members. The result stays
// in m_preview, so PostTranslate can rewrite the caption in another language without running the
// preview again.
enum : quint16 {
    ContactsShown = 13201,
    Columns = 13202,
    NothingToPreview = 13203,
    CardsShown = 13204,
};

} // namespace

// The preview's rows as a read-only table: the first row as the column headings, the
// others as the rows; a line break in a cell shows as a return sign (the whole text in
// the tooltip), so that every row keeps one line.
class TPreviewTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes the heading row together with the contact rows. A full model reset is needed because
    // the row count, column count and headings can all change at once.
    void setRows(const QList<QStringList> &rows)
    {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The heading row is not counted: 11 stored rows give 10. The empty list is tested first,
        // or it would give -1; a valid parent is a cell, which has no children.
        return parent.isValid() || m_rows.isEmpty() ? 0 : static_cast<int>(m_rows.size() - 1);
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        // The heading row alone sets the width, so cells beyond it in a longer row are not shown.
        return parent.isValid() || m_rows.isEmpty() ? 0 : static_cast<int>(m_rows.constFirst().size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return {};
        // Skips the heading row: view row 0 is m_rows.at(1).
        const QStringList &row = m_rows.at(index.row() + 1);
        // A row shorter than the headings reads as empty cells here; at() past its end would be
        // out of range.
        const QString cell = index.column() < row.size() ? row.at(index.column()) : QString();
        if (role == Qt::ToolTipRole)
            return cell.isEmpty() ? QVariant() : QVariant(cell);
        QString shown = cell;
        // Line ends are reduced to \n first, so that a \r\n pair becomes one sign and leaves no
        // stray \r in the cell.
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        shown.replace(u'\n', QStringLiteral(" \u21B5 "));
        return shown;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole || m_rows.isEmpty())
            return {};
        if (orientation == Qt::Horizontal)
            return section < m_rows.constFirst().size() ? m_rows.constFirst().at(section) : QString();
        // Rows are numbered from 1, so the first contact row is 1 although its section is 0.
        return section + 1;
    }

private:
    QList<QStringList> m_rows;
};

const TTextTable &TExportPreview::BuiltInTexts()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const TTextTable table {
        { ContactsShown, "Contacts shown: %1 of %2", "above the export preview; %1 and %2: numbers" },
        { Columns, "Columns: %1", "above the export preview; %1: a number" },
        { NothingToPreview, "Nothing to preview: no contact is ticked", "the export preview without contacts" },
        { CardsShown, "Cards shown: %1 of %2", "above the vCard preview; %1 and %2: numbers" },
    };
    return table;
}

TExportPreview::TExportPreview(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("vwExportPreview"));
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("laPreviewCaption"));
    m_caption->setContentsMargins(4, 2, 4, 4);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("laNothingToPreview"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setEnabled(false);
    m_model = new TPreviewTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tvPreview"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_table->setTextElideMode(Qt::ElideRight); // long values from their start
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setDefaultSectionSize(140);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_cards = new QPlainTextEdit(this);
    m_cards->setObjectName(QStringLiteral("edPreviewCards"));
    m_cards->setReadOnly(true);
    m_cards->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_cards->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    m_pages = new QStackedLayout;
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_table);
    m_pages->addWidget(m_cards);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_caption);
    layout->addLayout(m_pages, 1);
    // Comes after the widgets are made: PostTranslate sets texts on m_empty and m_caption, so both
    // must exist before a translation reaches it.
    TranslateQuietly(this);
}

TExportPreview::~TExportPreview()
{
    Translator().RemoveForm(this);
}

QAbstractTableModel *TExportPreview::model() const
{
    return m_model;
}

void TExportPreview::showPreview(const TConversionRequest &request, const TFormatSettings &settings)
{
    m_preview = Conversion::preview(request, RowLimit, settings);
    m_shown = true;
    // The view not in use is emptied, so nothing of an earlier preview stays behind when the
    // output changes between table and cards.
    m_model->setRows(m_preview.isTable ? m_preview.rows : QList<QStringList>());
    m_cards->setPlainText(m_preview.isTable ? QString() : m_preview.text);
    // No contacts outranks the kind of output: even a table that has a heading row gives way to
    // the notice. The cast gives both branches of the conditional one pointer type.
    if (m_preview.contactCount == 0)
        m_pages->setCurrentWidget(m_empty);
    else
        m_pages->setCurrentWidget(m_preview.isTable ? static_cast<QWidget *>(m_table) : m_cards);
    showCaption();
}

void TExportPreview::clear()
{
    m_preview = {};
    m_shown = false;
    m_model->setRows({});
    m_cards->clear();
    m_pages->setCurrentWidget(m_empty);
    showCaption();
}

void TExportPreview::showCaption()
{
    // The caption is hidden before the first preview, after clear, and for a preview without
    // contacts.
    const bool any = m_shown && m_preview.contactCount > 0;
    m_caption->setVisible(any);
    if (!any)
        return;
    const TProgramMessages &messages = TProgramMessages::instance();
    const QString shown = messages.number(m_preview.shownCount);
    const QString all = messages.number(m_preview.contactCount);
    if (!m_preview.isTable) {
        m_caption->setText(FillPlaceholders(m_texts.text(CardsShown), { shown, all }));
        return;
    }
    // Columns are counted on the heading row, as in the model. With 20 of 300 contacts and 14
    // headings the built-in texts give "Contacts shown: 20 of 300 · Columns: 14", with the numbers
    // as messages.number writes them.
    const QString columns = messages.number(m_preview.rows.isEmpty() ? 0 : m_preview.rows.constFirst().size());
    m_caption->setText(FillPlaceholders(m_texts.text(ContactsShown), { shown, all }) + QStringLiteral(" \u00B7 ")
        + FillPlaceholders(m_texts.text(Columns), { columns }));
}

void TExportPreview::PostTranslate()
{
    m_empty->setText(m_texts.text(NothingToPreview));
    showCaption();
}
