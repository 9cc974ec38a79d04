#pragma once

#include "output/CallTotals.h"

#include <QDateTime>
#include <QString>

class QPainter;
class QPrinter;
class QWidget;

// The two report forms of the call totals, drawn page by page: the ranking (A4 portrait) and
// the call list (A4 landscape). Every page repeats the title, the print date and time, the page
// number and the column headings; the ranking ends with "合計：" and the sum of its totals.
class TotalsPrinter
{
public:
    explicit TotalsPrinter(TotalsReport report, QDateTime printedAt = QDateTime::currentDateTime());

    // Paper and orientation of the report.
    void setUp(QPrinter& printer) const;
    // Draws every page on the printer (set up by setUp).
    void render(QPrinter* printer) const;
    // Writes the report as a PDF file; false when the file cannot be written.
    bool savePdf(const QString& path) const;
    // The preview ("印刷プレビュー") with printing and "PDFに保存", modal.
    void preview(QWidget* parent) const;

    const TotalsReport& report() const { return m_report; }

private:
    struct Column
    {
        QString heading;
        double width; // share of the line
        bool right;
    };
    QList<Column> columns() const;
    QStringList cells(int row) const;
    int rowCount() const;
    // Draws one page's header; returns the y where the rows start.
    int drawHeader(QPainter& p, int width, int page, const QList<int>& x) const;

    TotalsReport m_report;
    QDateTime m_printedAt;
};
