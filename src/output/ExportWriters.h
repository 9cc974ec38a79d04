#pragma once

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringEncoder>
#include <QStringList>
#include <memory>
#include <optional>

class FbRowView;

// Where the rows of an export go: a text file or a workbook. Each row is one fetched row of the
// data statement, its columns in the statement's order.
class RowSink
{
public:
    virtual ~RowSink() = default;
    virtual void row(const FbRowView& row, int columns) = 0;
    // Writes what is still held; false with *error set when the file could not be written.
    virtual bool finish(QString* error) = 0;
};

// A value of an export that has no CP932 form: its row (1 = the first row below the header),
// its field's title and its first character without a CP932 form.
struct UnrepresentableValue
{
    qint64 row = 0;
    QString field;
    QString character;
    bool operator==(const UnrepresentableValue&) const = default;
};

// Comma-separated text: the header line as it stands, then every field in double quotes
// (a double quote inside doubled), lines ended by CR LF. In CP932 the JIS forms of characters
// the code page has in their Microsoft form are written with the code page's bytes; the values
// that still have no CP932 form are counted, the first of them kept, and nothing more is
// written once one is met (the run is then repeated in UTF-8 or given up); in UTF-8 the file
// begins with a byte-order mark.
class TextSink : public RowSink
{
public:
    // How many of the values without a CP932 form are kept with their place.
    static constexpr int kNamed = 3;

    // memoColumn: the field whose line breaks are removed when delCrlf is on (-1: none).
    TextSink(QFile& file, bool utf8, const QString& header, int memoColumn, bool delCrlf);
    void row(const FbRowView& row, int columns) override;
    bool finish(QString* error) override;
    qint64 unrepresentable() const { return m_unrepresentable; }
    const QList<UnrepresentableValue>& firstUnrepresentable() const { return m_first; }

    // One field as written: quoted, quotes doubled, line breaks removed when asked.
    static void appendField(QString& line, QStringView value, bool dropLineBreaks);

private:
    void writeLine();
    void countUnrepresentable();
    void resetEncoder();
    bool flush();

    QFile& m_file;
    bool m_utf8;
    int m_memo;
    bool m_delCrlf;
    std::optional<QStringEncoder> m_encoder;
    QString m_line;
    QString m_value;
    QList<QPair<qsizetype, qsizetype>> m_fields; // start and length of each field of the line
    QByteArray m_buffer;
    QStringList m_titles; // of the header's fields
    qint64 m_row = 0;     // of the line being written (0: the header)
    qint64 m_unrepresentable = 0;
    QList<UnrepresentableValue> m_first;
    bool m_writeFailed = false;
};

struct SheetLayout
{
    QString title;
    QStringList headers;
    QList<int> textColumns;           // 1-based columns formatted as text ("@")
    QList<QPair<int, double>> widths; // 1-based column and its width
};

// An .xlsx workbook of one sheet: the title in A1, row 2 empty, the headers in row 3, the data
// from row 4: texts as texts, numbers as numbers, time stamps as date values; a null leaves its
// cell empty. Rows are written as they come (libxlsxwriter's constant-memory mode).
class SheetSink : public RowSink
{
public:
    SheetSink(const QString& fileName, const SheetLayout& layout);
    ~SheetSink() override;
    // False when the workbook could not be started (*error set).
    bool ok(QString* error) const;
    void row(const FbRowView& row, int columns) override;
    bool finish(QString* error) override;
    // The rows the data may take below the three rows above it, for a sheet of `sheetRows`.
    static qint64 dataRows(int sheetRows) { return sheetRows - 3; }

private:
    struct Book;
    std::unique_ptr<Book> m_book;
};

// "yyyy/mm/dd hh:nn:ss"
void appendTimestamp(QString& out, const QDate& date, const QTime& time);
