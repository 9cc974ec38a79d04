/*
 * Writes export rows either as quoted comma-separated text or as a one-sheet .xlsx workbook, both
 * behind RowSink. TextSink builds each line in m_line, noting each field's start and length in
 * m_fields; writeLine encodes the line into m_buffer with a stateless encoder and hands the buffer
 * to the file once it reaches kChunk. In CP932 the first encoding error rolls that line back, and
 * every later line is only scanned field by field to count and name its unrepresentable values.
 * SheetSink keeps the libxlsxwriter handles in Book, writes the title and headers in its
 * constructor, and keeps only the first library error, which ok or finish report.
 */
#include "output/ExportWriters.h"

#include "app/AnsiText.h"
#include "data/FbStatement.h"

#include <xlsxwriter.h>

namespace {

// The buffer size at which writeLine writes to the file; the constructor reserves 4096 more so
// that the line crossing the limit rarely reallocates.
constexpr qsizetype kChunk = 256 * 1024;

// Writes exactly width digits, zero-padded, lowest digit last: v = 7, width = 2 gives "07". Digits
// beyond width are dropped, and width must not exceed the 8-byte array.
void appendDigits(QString& out, int v, int width)
{
    char d[8];
    for (int i = width - 1; i >= 0; --i) {
        d[i] = static_cast<char>('0' + v % 10);
        v /= 10;
    }
    out.append(QLatin1String(d, width));
}

} // namespace

// The year always takes four digits and every other part two, so each stamp has the same length
// whatever its values.
void appendTimestamp(QString& out, const QDate& date, const QTime& time)
{
    appendDigits(out, date.year(), 4);
    out.append(QLatin1Char('/'));
    appendDigits(out, date.month(), 2);
    out.append(QLatin1Char('/'));
    appendDigits(out, date.day(), 2);
    out.append(QLatin1Char(' '));
    appendDigits(out, time.hour(), 2);
    out.append(QLatin1Char(':'));
    appendDigits(out, time.minute(), 2);
    out.append(QLatin1Char(':'));
    appendDigits(out, time.second(), 2);
}

// ---- Text ----

TextSink::TextSink(QFile& file, bool utf8, const QString& header, int memoColumn, bool delCrlf)
    : m_file(file), m_utf8(utf8), m_memo(memoColumn), m_delCrlf(delCrlf),
      m_titles(header.split(QLatin1Char(',')))
{
    // The encoder must exist before the header goes through writeLine.
    resetEncoder();
    m_buffer.reserve(kChunk + 4096);
    // The byte-order mark goes in as raw bytes ahead of any encoded text, so only a UTF-8 file
    // starts with it.
    if (m_utf8)
        m_buffer.append("\xEF\xBB\xBF");
    // The header is written as it stands, without quotes.
    m_line = header;
    // The whole header counts as one field, so an unrepresentable header character is reported at
    // row 0 under the first title.
    m_fields.append({0, header.size()});
    m_line.append(QLatin1String("\r\n"));
    writeLine();
}

void TextSink::resetEncoder()
{
    // A converter that met an error is not to be trusted with the next text. A new one is
    // made in place: one moved into an existing encoder no longer reports errors (Qt 6.4).
    if (m_utf8)
        m_encoder.emplace(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    else
        m_encoder.emplace("windows-31j", QStringConverter::Flag::Stateless);
}

// A value a"b comes out as "a""b"; CR and LF are skipped only when dropLineBreaks is set, so other
// fields keep their line breaks inside the quotes.
void TextSink::appendField(QString& line, QStringView value, bool dropLineBreaks)
{
    line.append(QLatin1Char('"'));
    for (QChar c : value) {
        if (dropLineBreaks && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            continue;
        if (c == QLatin1Char('"'))
            line.append(QLatin1Char('"'));
        line.append(c);
    }
    line.append(QLatin1Char('"'));
}

// Each call rebuilds m_line and m_fields; m_row counts data lines from 1, matching
// UnrepresentableValue's row numbering.
void TextSink::row(const FbRowView& row, int columns)
{
    m_line.clear();
    m_fields.clear();
    QDate d;
    QTime t;
    for (int c = 0; c < columns; ++c) {
        if (c > 0)
            m_line.append(QLatin1Char(','));
        m_value.clear();
        if (row.timestamp(c, d, t))
            appendTimestamp(m_value, d, t);
        else
            row.appendText(c, m_value);
        // The recorded span starts at the opening quote and ends after the closing one, so
        // countUnrepresentable encodes the field as it was written.
        const qsizetype start = m_line.size();
        appendField(m_line, m_value, m_delCrlf && c == m_memo);
        m_fields.append({start, m_line.size() - start});
    }
    m_line.append(QLatin1String("\r\n"));
    ++m_row;
    writeLine();
}

void TextSink::writeLine()
{
    if (!m_utf8)
        AnsiText::toWindowsForms(m_line);
    // Once any value has failed this file will not be kept, so later lines are only counted and
    // never reach the buffer.
    if (!m_utf8 && m_unrepresentable > 0) {
        countUnrepresentable(); // this run's file will not be kept
        return;
    }
    // requiredSpace gives an upper bound: the buffer is grown by it, the line is encoded in place,
    // and the buffer is then cut back to the real end.
    const qsizetype used = m_buffer.size();
    m_buffer.resize(used + m_encoder->requiredSpace(m_line.size()));
    char* end = m_encoder->appendToBuffer(m_buffer.data() + used, m_line);
    m_buffer.resize(end - m_buffer.data());
    // A failed line is removed by cutting back to used, so the buffer holds only whole lines; the
    // encoder is replaced before the per-field scan.
    if (!m_utf8 && m_encoder->hasError()) {
        m_buffer.resize(used);
        resetEncoder();
        countUnrepresentable();
        return;
    }
    if (m_buffer.size() >= kChunk)
        flush();
}

void TextSink::countUnrepresentable()
{
    // Every field is encoded alone to find which ones fail, with a fresh encoder after each
    // failure; all failures are counted, but only the first kNamed keep their row, title and
    // character.
    for (qsizetype f = 0; f < m_fields.size(); ++f) {
        const auto [start, length] = m_fields.at(f);
        const QStringView field = QStringView(m_line).sliced(start, length);
        // encode() converts only when its result is taken.
        const QByteArray bytes = m_encoder->encode(field);
        if (!m_encoder->hasError())
            continue;
        resetEncoder();
        if (m_first.size() < kNamed) {
            UnrepresentableValue v;
            v.row = m_row;
            // With fewer header titles than fields, the 1-based field number stands in for the
            // title.
            v.field = f < m_titles.size() ? m_titles.at(f) : QString::number(f + 1);
            QByteArray unused;
            AnsiText::encodeStrict(field.toString(), unused, &v.character);
            m_first.append(v);
        }
        ++m_unrepresentable;
    }
}

bool TextSink::flush()
{
    // A short write sets the sticky m_writeFailed; the buffer is dropped either way, so every
    // later flush also returns false.
    if (!m_buffer.isEmpty() && m_file.write(m_buffer) != m_buffer.size())
        m_writeFailed = true;
    m_buffer.clear();
    return !m_writeFailed;
}

bool TextSink::finish(QString* error)
{
    if (!flush() || !m_file.flush()) {
        *error = m_file.errorString();
        return false;
    }
    return true;
}

// ---- Workbook ----

struct SheetSink::Book
{
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_format* text = nullptr;
    lxw_format* stamp = nullptr;
    QList<lxw_format*> columnFormat; // per 0-based column: text or none
    // Zero-based row index: 3 is the sheet's fourth row, below the title (0), the empty row (1)
    // and the headers (2).
    lxw_row_t next = 3;
    QString value;
    QString error;
    bool closed = false;

    // Keeps the first error's text; later errors are ignored, so the message names the first
    // failure.
    void fail(lxw_error e)
    {
        if (e != LXW_NO_ERROR && error.isEmpty())
            error = QString::fromUtf8(lxw_strerror(e));
    }
    ~Book()
    {
        // Closes a workbook that finish never closed, so a run that stops early still releases it.
        if (workbook && !closed)
            workbook_close(workbook);
    }
};

SheetSink::SheetSink(const QString& fileName, const SheetLayout& layout)
    : m_book(std::make_unique<Book>())
{
    Book& b = *m_book;
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter writes each row as the next one starts, so rows must
    // arrive in increasing order, as next provides.
    options.constant_memory = LXW_TRUE;
    const QByteArray name = QFile::encodeName(fileName);
    b.workbook = workbook_new_opt(name.constData(), &options);
    if (!b.workbook) {
        // A non-empty error makes ok() false and row() return at once, so the null sheet and
        // formats are never used.
        b.error = QStringLiteral("workbook");
        return;
    }
    b.sheet = workbook_add_worksheet(b.workbook, nullptr);
    b.text = workbook_add_format(b.workbook);
    format_set_num_format(b.text, "@");
    b.stamp = workbook_add_format(b.workbook);
    format_set_num_format(b.stamp, "yyyy/mm/dd hh:mm:ss");
    b.columnFormat.fill(nullptr, layout.headers.size());
    for (int c : layout.textColumns) {
        if (c >= 1 && c <= b.columnFormat.size())
            b.columnFormat[c - 1] = b.text;
    }
    // Widths and text formats, one column at a time.
    for (int c = 0; c < b.columnFormat.size(); ++c) {
        // A column gets a set_column call only when it has a text format or a width; when several
        // widths name the same column, the last one wins.
        double width = LXW_DEF_COL_WIDTH;
        bool set = b.columnFormat[c] != nullptr;
        for (const auto& [col, w] : layout.widths) {
            if (col == c + 1) {
                width = w;
                set = true;
            }
        }
        if (set)
            b.fail(worksheet_set_column(b.sheet, static_cast<lxw_col_t>(c),
                                        static_cast<lxw_col_t>(c), width, b.columnFormat[c]));
    }
    b.fail(worksheet_write_string(b.sheet, 0, 0, layout.title.toUtf8().constData(), nullptr));
    for (int c = 0; c < layout.headers.size(); ++c)
        b.fail(worksheet_write_string(b.sheet, 2, static_cast<lxw_col_t>(c),
                                      layout.headers.at(c).toUtf8().constData(), nullptr));
}

SheetSink::~SheetSink() = default;

bool SheetSink::ok(QString* error) const
{
    if (m_book->error.isEmpty())
        return true;
    *error = m_book->error;
    return false;
}

void SheetSink::row(const FbRowView& row, int columns)
{
    Book& b = *m_book;
    if (!b.error.isEmpty())
        return;
    QDate d;
    QTime t;
    double number = 0;
    for (int c = 0; c < columns; ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        lxw_format* f = c < b.columnFormat.size() ? b.columnFormat[c] : nullptr;
        // A time stamp is tried first, then a number; a null or empty text writes nothing, leaving
        // the cell empty.
        if (row.timestamp(c, d, t)) {
            lxw_datetime dt{d.year(), d.month(),  d.day(),
                            t.hour(), t.minute(), static_cast<double>(t.second())};
            b.fail(worksheet_write_datetime(b.sheet, b.next, col, &dt, b.stamp));
        } else if (row.number(c, number)) {
            b.fail(worksheet_write_number(b.sheet, b.next, col, number, f));
        } else if (!row.isNull(c)) {
            b.value.clear();
            row.appendText(c, b.value);
            if (!b.value.isEmpty())
                b.fail(
                    worksheet_write_string(b.sheet, b.next, col, b.value.toUtf8().constData(), f));
        }
    }
    // next advances even when no cell of the row was written, so data rows keep their places.
    ++b.next;
}

bool SheetSink::finish(QString* error)
{
    Book& b = *m_book;
    // Set before closing, so the destructor never closes the workbook a second time, even when the
    // close fails.
    b.closed = true;
    b.fail(workbook_close(b.workbook));
    if (!b.error.isEmpty()) {
        *error = b.error;
        return false;
    }
    return true;
}
