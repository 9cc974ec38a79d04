/*
 * Lays out a TotalsReport as printed pages. setUp fixes A4 paper, the margins and an orientation
 * chosen by the report kind. columns and cells give the headings, each column's share of the line
 * and the texts of each row. render walks the rows and starts a new page with a repeated header
 * whenever the next line would pass the page's bottom. savePdf and preview both set up a
 * high-resolution printer and reach render, the first straight into a PDF file and the second
 * through the preview's paint requests, so screen, paper and PDF share one layout.
 */
#include "ui/output/TotalsPrinter.h"

#include "app/Prompter.h"
#include "ui/common/HelpLink.h"
#include "ui/common/RibbotaApplication.h"

#include <QAction>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace {

// Every text of the report uses the application's Japanese family; only size and weight vary: 16
// bold for the title, 10 bold for headings, 10 for the body and 9 for the date line.
QFont reportFont(int points, bool bold = false)
{
    QFont f(RibbotaApplication::japaneseFamily());
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

} // namespace

TotalsPrinter::TotalsPrinter(TotalsReport report, QDateTime printedAt)
    : m_report(std::move(report)), m_printedAt(std::move(printedAt))
{
}

void TotalsPrinter::setUp(QPrinter& printer) const
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The ranking has four columns and fits portrait; the six-column call list gets landscape.
    printer.setPageOrientation(m_report.kind == TotalsReport::Kind::Ranking
                                   ? QPageLayout::Portrait
                                   : QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
    printer.setDocName(m_report.title);
}

// The shares add up to 1.0 in both forms (0.08+0.27+0.45+0.20 and 0.16+0.13+0.20+0.09+0.06+0.36),
// and render turns them into x edges, so a new column needs the other shares lowered.
QList<TotalsPrinter::Column> TotalsPrinter::columns() const
{
    if (m_report.kind == TotalsReport::Kind::Ranking)
        return {{QStringLiteral("NO"), 0.08, true},
                {m_report.noLabel, 0.27, false},
                {m_report.nameLabel, 0.45, false},
                {m_report.valueLabel, 0.20, true}};
    return {
        {QStringLiteral("発着信日時"), 0.16, false}, {QStringLiteral("電話番号"), 0.13, false},
        {QStringLiteral("名前"), 0.20, false},       {QStringLiteral("発着信区分"), 0.09, false},
        {QStringLiteral("ポート"), 0.06, true},      {QStringLiteral("メモ"), 0.36, false}};
}

int TotalsPrinter::rowCount() const
{
    return m_report.kind == TotalsReport::Kind::Ranking ? m_report.ranking.size()
                                                        : m_report.calls.size();
}

// row must be below rowCount(). The list holds one text per column in columns() order, which
// render indexes by column; the ranking's NO is row+1, so row 0 prints as 1.
QStringList TotalsPrinter::cells(int row) const
{
    if (m_report.kind == TotalsReport::Kind::Ranking) {
        const TPrint& p = m_report.ranking[row];
        return {QString::number(row + 1), p.TEL_NO, p.CALLER, QString::number(p.TOTAL)};
    }
    const TotalsCall& c = m_report.calls[row];
    return {c.DT_FROM.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")),
            c.TEL_NO,
            c.CALLER,
            c.TEL_TYPE,
            c.PORT_NO,
            c.TEL_MEMO};
}

// x holds the column edges built by render, one more than there are columns. Each heading stops
// half a line short of the next edge, and the result is the y of the first row below the second
// rule.
int TotalsPrinter::drawHeader(QPainter& p, int width, int page, const QList<int>& x) const
{
    const QList<Column> cols = columns();
    p.setFont(reportFont(16, true));
    const int titleHeight = QFontMetrics(p.font(), p.device()).height();
    p.drawText(QRect(0, 0, width, titleHeight), Qt::AlignHCenter | Qt::AlignVCenter,
               m_report.title);
    p.setFont(reportFont(9));
    const int line = QFontMetrics(p.font(), p.device()).height();
    p.drawText(QRect(0, titleHeight, width, line), Qt::AlignRight | Qt::AlignVCenter,
               m_printedAt.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) +
                   QStringLiteral("    ") + QString::number(page) + QStringLiteral(" ページ"));
    // A third of a line below the date line comes the first rule. The pen grows with the device's
    // dpi so the rule stays visible on a high-resolution printer: 1200 dpi gives 12 pixels, while
    // 96 dpi gives the minimum of 1.
    int y = titleHeight + line + line / 3;
    const int pen = qMax(1, p.device()->logicalDpiY() / 100);
    p.setPen(QPen(Qt::black, pen));
    p.drawLine(0, y, width, y);
    y += line / 4;
    p.setFont(reportFont(10, true));
    // Headings get one and a half times their font height, so they sit with space between the two
    // rules.
    const int head = QFontMetrics(p.font(), p.device()).height() * 3 / 2;
    for (int c = 0; c < cols.size(); ++c)
        p.drawText(QRect(x[c], y, x[c + 1] - x[c] - line / 2, head),
                   (cols[c].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                   cols[c].heading);
    y += head;
    p.drawLine(0, y, width, y);
    return y + line / 4;
}

void TotalsPrinter::render(QPrinter* printer) const
{
    QPainter p(printer);
    // The drawable area inside the margins, in device pixels; its height is the limit that
    // triggers a new page.
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    const int width = page.width();
    const QList<Column> cols = columns();
    // Each edge adds a truncated share, so the last edge can fall short of width through rounding;
    // it is set to width so the last column reaches the right margin. Example: width 1000 with the
    // ranking's shares gives edges 0, 80, 350, 800 and 1000.
    QList<int> x{0};
    for (const Column& c : cols)
        x << x.last() + static_cast<int>(c.width * width);
    x.last() = width;

    const QFont body = reportFont(10);
    // Rows are 1.3 times the body font's height; the gap, half the small font's height, keeps each
    // cell's text away from the next column.
    const int rowHeight = QFontMetrics(body, printer).height() * 13 / 10;
    const int gap = QFontMetrics(reportFont(9), printer).height() / 2;
    const bool ranking = m_report.kind == TotalsReport::Kind::Ranking;
    // The ranking draws one line more than it has rows, for the sum; the call list has no sum
    // line.
    const int lines = rowCount() + (ranking ? 1 : 0);
    int pageNo = 1;
    int y = drawHeader(p, width, pageNo, x);
    for (int i = 0; i < lines; ++i) {
        // This is checked before every line, the sum line included, so the sum can open a new page
        // under its own header.
        if (y + rowHeight > page.height()) {
            printer->newPage();
            y = drawHeader(p, width, ++pageNo, x);
        }
        p.setFont(body);
        if (i < rowCount()) {
            const QStringList text = cells(i);
            for (int c = 0; c < cols.size(); ++c) {
                const QRect cell(x[c], y, x[c + 1] - x[c] - gap, rowHeight);
                // Text too wide for its cell is cut with an ellipsis, so long names or memos never
                // run into the next column.
                const QString shown =
                    QFontMetrics(body, printer).elidedText(text[c], Qt::ElideRight, cell.width());
                p.drawText(cell,
                           (cols[c].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                           shown);
            }
        } else {
            // The sum under the totals column.
            p.drawLine(x[cols.size() - 2], y, width, y);
            // The label fills the column before the last (the name column in the ranking), and the
            // sum sits right-aligned under the totals.
            p.drawText(
                QRect(x[cols.size() - 2], y, x[cols.size() - 1] - x[cols.size() - 2], rowHeight),
                Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("合計："));
            p.drawText(QRect(x[cols.size() - 1], y, width - x[cols.size() - 1] - gap, rowHeight),
                       Qt::AlignRight | Qt::AlignVCenter, QString::number(m_report.sum()));
        }
        y += rowHeight;
    }
}

bool TotalsPrinter::savePdf(const QString& path) const
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    setUp(printer);
    render(&printer);
    // Success is judged by the file on disk having content: a path that cannot be written leaves
    // no file, and size() reports 0 for a missing file.
    return QFileInfo(path).size() > 0;
}

void TotalsPrinter::preview(QWidget* parent) const
{
    // dialog.exec() blocks until the preview closes, so the printer and the dialog, both on this
    // frame, outlive every paint request and PDF action.
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    HelpLink::attach(&dialog, QStringLiteral("totals.html"));
    dialog.setWindowTitle(QStringLiteral("印刷プレビュー"));
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this](QPrinter* target) { render(target); });
    // The PDF action is added only when the dialog has a toolbar; without one the preview still
    // prints. The object name lets the action be found with findChild.
    if (auto* bar = dialog.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* pdf = bar->addAction(QStringLiteral("PDFに保存"));
        pdf->setObjectName(QStringLiteral("savePdf"));
        QObject::connect(pdf, &QAction::triggered, &dialog, [this] {
            const QString path = prompter().chooseSaveFile(QStringLiteral("PDFに保存"),
                                                           m_report.title + QStringLiteral(".pdf"),
                                                           QStringLiteral("PDF (*.pdf)"));
            // With no path chosen, nothing is written and no error is shown.
            if (path.isEmpty())
                return;
            if (!savePdf(path))
                prompter().error(QStringLiteral("PDFファイルを保存できませんでした。\n") + path);
        });
    }
    dialog.exec();
}
