// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClipboardData.h"

#include "CsvField.h"
#include "TablePreview.h"

#include <QMimeData>

namespace ClipboardData {

namespace {

// Turns a table of cells into the formats the clipboard offers side by side: plain text, HTML and
// tab-separated text. For a conversion request the columns are chosen first, then the cells are
// made, and both table formats are written from those same rows. The plain text comes ready from
// the caller and is not checked against the rows. This helper escapes one cell for the HTML.
void appendEscaped(QString &out, QStringView cell)
{
    // One pass over the source characters, so the ampersand of an entity just written is not
    // escaped again: "a<b" becomes "a&lt;b".
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell.at(i);
        switch (c.unicode()) {
        case u'&':
            out.append(u"&amp;");
            break;
        case u'<':
            out.append(u"&lt;");
            break;
        case u'>':
            out.append(u"&gt;");
            break;
        case u'"':
            out.append(u"&quot;");
            break;
        case u'\r':
            // CR LF is one line break.
            if (i + 1 < cell.size() && cell.at(i + 1) == u'\n')
                ++i;
            out.append(u"<br>");
            break;
        case u'\n':
            out.append(u"<br>");
            break;
        // A NUL has no place in HTML text, so the replacement character defined for CSV fields
        // stands in for it.
        case u'\0':
            out.append(QChar(CsvField::nulReplacement));
            break;
        default:
            out.append(c);
        }
    }
}

} // namespace

QString htmlTable(const QList<QStringList> &rows)
{
    // The character set stated in the document: some spreadsheet programs read the
    // clipboard's HTML in the system's code page otherwise. Excel takes mso-number-format
    // "\@" as text cells, so that "0049..." keeps its zeros.
    QString html = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                  "charset=utf-8\"><style>td, th { mso-number-format: \"\\@\"; }</style>"
                                  "</head><body><table>\n");
    for (qsizetype row = 0; row < rows.size(); ++row) {
        // Only the first row gets header cells, so callers must pass the header as row 0.
        const QStringView tag = row == 0 ? u"th" : u"td";
        html.append(u"<tr>");
        for (const QString &cell : rows.at(row)) {
            html.append(u'<').append(tag).append(u'>');
            appendEscaped(html, cell);
            html.append(u"</").append(tag).append(u'>');
        }
        html.append(u"</tr>\n");
    }
    html.append(u"</table></body></html>\n");
    return html;
}

QString tabSeparated(const QList<QStringList> &rows)
{
    QString text;
    for (const QStringList &cells : rows) {
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // The tab goes before each cell but the first, so a line has no trailing separator and
            // an empty cell still holds its column.
            if (i > 0)
                text.append(u'\t');
            CsvField::append(text, cells.at(i), u'\t', CsvField::DigitRuns::Bare);
        }
        text.append(u"\r\n");
    }
    return text;
}

QMimeData *make(const QString &text, const QList<QStringList> &rows)
{
    auto *data = new QMimeData;
    data->setText(text);
    data->setHtml(htmlTable(rows));
    // QMimeData takes raw bytes for a type of its own, hence the explicit UTF-8.
    data->setData(QLatin1String(TabSeparatedType), tabSeparated(rows).toUtf8());
    return data;
}

QMimeData *make(const TConversionRequest &request, const QString &text, const TFormatSettings &settings)
{
    // The columns are worked out once from all the contacts, so every row has the same ones.
    const TTableColumns columns = TTableColumns::forContacts(request.layout, request.contacts, request.choices);
    return make(text, Conversion::tableCells(request.contacts, columns, -1, settings, request.guardFormulas));
}

} // namespace ClipboardData
