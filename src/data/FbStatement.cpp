/*
 * Prepares one SQL statement on a transaction's attachment, binds QVariant parameters into an
 * input message, and runs it. The constructor caches the server's input and output metadata and
 * whether the statement is a select. bind builds its own input layout from the kinds of the values
 * and reuses it while the kinds stay the same and the texts still fit. execute, select and fetch
 * each call bind first, then either discard the output, collect every row into an FbResult, or
 * hand each row to a callback through FbRowView without copying it. Texts cross through the
 * connection's FbTextCodec, and blobs are written and read in the same transaction.
 */
#include "data/FbStatement.h"

#include "data/FbConnection.h"
#include "data/FbEnvironment.h"
#include "data/FbError.h"
#include "data/FbStatus.h"
#include "data/FbTransaction.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <firebird/Interface.h>
#include <ibase.h>
#include <vector>

using namespace Firebird;

namespace {

// Texts in this character set are kept as raw QByteArray on both input and output and never
// decoded.
constexpr unsigned kCharsetOctets = FbTextCodec::kOctets;
// Chunk size for blob writes and reads: 70000 bytes go as 32768, 32768 and 4464.
constexpr unsigned kSegment = 32768;

bool isTextType(unsigned type)
{
    // Callers strip the low nullable bit (type & ~1u) before asking.
    return type == SQL_TEXT || type == SQL_VARYING;
}

ISC_TIMESTAMP encodeTimestamp(const QDateTime& dt)
{
    IUtil* u = FbEnvironment::util();
    const QDate d = dt.date();
    const QTime t = dt.time();
    ISC_TIMESTAMP ts;
    ts.timestamp_date =
        u->encodeDate(static_cast<unsigned>(d.year()), static_cast<unsigned>(d.month()),
                      static_cast<unsigned>(d.day()));
    // The library counts fractions of a second in ten-thousandths, so 250 ms becomes 2500.
    ts.timestamp_time =
        u->encodeTime(static_cast<unsigned>(t.hour()), static_cast<unsigned>(t.minute()),
                      static_cast<unsigned>(t.second()), static_cast<unsigned>(t.msec()) * 10);
    return ts;
}

QDate decodeDate(ISC_DATE date)
{
    unsigned y = 0, m = 0, d = 0;
    FbEnvironment::util()->decodeDate(date, &y, &m, &d);
    return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

QTime decodeTime(ISC_TIME time)
{
    unsigned h = 0, mi = 0, s = 0, f = 0;
    FbEnvironment::util()->decodeTime(time, &h, &mi, &s, &f);
    // Converts ten-thousandths back to milliseconds; 2505 gives 250 ms, and the sub-millisecond
    // part is dropped.
    return QTime(static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s),
                 static_cast<int>(f / 10));
}

ISC_QUAD writeBlob(FbTransaction& tr, const QByteArray& data)
{
    FbStatus st(&tr.connection().codec());
    ISC_QUAD id{};
    // The library fills id with the new blob's id; that id is what the parameter message carries.
    FbRef<IBlob> blob(
        tr.connection().attachment()->createBlob(st.get(), tr.get(), &id, 0, nullptr));
    st.check();
    for (qsizetype pos = 0; pos < data.size(); pos += kSegment) {
        const auto n = static_cast<unsigned>(std::min<qsizetype>(kSegment, data.size() - pos));
        blob->putSegment(st.get(), n, data.constData() + pos);
        st.check();
    }
    blob->close(st.get());
    st.check();
    // A successful close releases the interface. If a check throws before this point, FbRef
    // releases it instead.
    blob.forget();
    return id;
}

QByteArray readBlob(FbTransaction& tr, ISC_QUAD id)
{
    FbStatus st(&tr.connection().codec());
    FbRef<IBlob> blob(tr.connection().attachment()->openBlob(st.get(), tr.get(), &id, 0, nullptr));
    st.check();
    QByteArray data;
    std::vector<char> buffer(kSegment);
    for (;;) {
        unsigned got = 0;
        const int rc =
            blob->getSegment(st.get(), static_cast<unsigned>(buffer.size()), buffer.data(), &got);
        // RESULT_SEGMENT means the buffer held only part of a segment; both results append what
        // arrived and the loop reads on until RESULT_NO_DATA.
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT)
            data.append(buffer.data(), got);
        else if (rc == IStatus::RESULT_NO_DATA)
            break;
        else
            st.check();
    }
    blob->close(st.get());
    st.check();
    blob.forget();
    return data;
}

bool isInteger(int kind)
{
    return kind == QMetaType::Int || kind == QMetaType::UInt || kind == QMetaType::LongLong ||
           kind == QMetaType::ULongLong || kind == QMetaType::Short || kind == QMetaType::UShort ||
           kind == QMetaType::Long || kind == QMetaType::ULong;
}

// Kinds of values bound as a number, time or flag; every other kind but a text or bytes
// goes as its text.
bool bindsAsItself(int kind)
{
    return isInteger(kind) || kind == QMetaType::Double || kind == QMetaType::Float ||
           kind == QMetaType::QDateTime || kind == QMetaType::QDate || kind == QMetaType::Bool;
}

template <class T> T load(const unsigned char* p)
{
    // Copied byte-wise because offsets inside a message need not be aligned for T.
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void store(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

QVariant scaled(qint64 v, int scale)
{
    // A negative scale is a count of decimal places: 12345 with scale -2 gives 123.45 as a double.
    // A scale of zero or more keeps the qint64 as it is.
    if (scale < 0)
        return static_cast<double>(v) / std::pow(10.0, -scale);
    return QVariant::fromValue(v);
}

} // namespace

// The input message of the last execution: its metadata is rebuilt only when the kinds of
// the values bound change.
struct FbStatement::Input
{
    // One entry per parameter, holding the meta type or -1 for null, from the binding that built
    // meta.
    QList<int> kinds;
    FbRef<IMessageMetadata> meta;
    // Sized to meta's message length; holds every null flag and value of the last binding.
    std::vector<unsigned char> buffer;
};

FbStatement::FbStatement(FbTransaction& transaction, const QString& sql) : m_sql(sql)
{
    FbStatus st(&transaction.connection().codec());
    const QByteArray text = transaction.connection().codec().encodeStatement(sql);
    // Prepared in dialect 1, with the metadata requested as part of the prepare.
    m_statement.reset(transaction.connection().attachment()->prepare(
        st.get(), transaction.get(), static_cast<unsigned>(text.size()), text.constData(),
        /*dialect*/ 1, IStatement::PREPARE_PREFETCH_METADATA));
    st.check();
    const unsigned type = m_statement->getType(st.get());
    st.check();
    // Only these two statement types count as selects. Any other statement that has outputs goes
    // through the single-row branch of select.
    m_isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    // The server's own description of the parameters; bind builds its own layout from it and never
    // sends this one directly.
    m_nativeInput.reset(m_statement->getInputMetadata(st.get()));
    st.check();
    m_output.reset(m_statement->getOutputMetadata(st.get()));
    st.check();
}

FbStatement::~FbStatement()
{
    // Uses a status without a codec. When free fails, the pointer stays in FbRef, whose destructor
    // then releases it.
    if (m_statement) {
        FbStatus st;
        m_statement->free(st.get());
        if (!st.failed())
            m_statement.forget();
    }
}

void FbStatement::bind(FbTransaction& tr, const QVariantList& params)
{
    FbStatus st(&tr.connection().codec());
    const unsigned count = m_nativeInput->getCount(st.get());
    st.check();
    // A count mismatch throws before the cached layout is touched, so that layout stays usable.
    if (static_cast<unsigned>(params.size()) != count) {
        throw FbError(QStringLiteral("Statement expects %1 parameters, %2 given")
                          .arg(count)
                          .arg(params.size()));
    }
    if (!m_input)
        m_input = std::make_unique<Input>();

    // Kind of each value: its meta type, or -1 for null.
    QList<int> kinds;
    for (const QVariant& v : params)
        kinds << (v.isValid() && !v.isNull() ? v.typeId() : -1);

    // Texts are sized to the value, so the metadata is rebuilt when a text grows. A text
    // goes in the character set of the column it meets (of the connection where the
    // statement expects no text).
    const FbTextCodec& codec = tr.connection().codec();
    const auto charsetFor = [&](unsigned i) {
        // A text or blob parameter takes its own character set; any other one, such as a string
        // meeting an INTEGER, takes the connection's, and the server converts it.
        const unsigned native = m_nativeInput->getType(st.get(), i) & ~1u;
        return isTextType(native) || native == SQL_BLOB ? m_nativeInput->getCharSet(st.get(), i)
                                                        : codec.textCharset();
    };
    // Encoded bytes for each text or bytes value; the entries for nulls, numbers, times and flags
    // stay empty.
    QList<QByteArray> texts(params.size());
    for (unsigned i = 0; i < count; ++i) {
        const QVariant& v = params.at(i);
        if (kinds[i] == QMetaType::QString)
            texts[i] = codec.encode(v.toString(), charsetFor(i));
        else if (kinds[i] == QMetaType::QByteArray)
            texts[i] = v.toByteArray();
        else if (kinds[i] != -1 && !bindsAsItself(kinds[i]))
            texts[i] = codec.encode(v.toString(), codec.textCharset());
    }

    // The layout is built again when there is none yet, when any kind changed, or, checked next,
    // when a text outgrows the length reserved for it.
    bool rebuild = !m_input->meta || m_input->kinds != kinds;
    if (!rebuild) {
        for (unsigned i = 0; i < count && !rebuild; ++i) {
            // This length is the one setText reserved with room to spare, not the size of the
            // previous value.
            const unsigned t = m_input->meta->getType(st.get(), i) & ~1u;
            if (isTextType(t) &&
                static_cast<unsigned>(texts[i].size()) > m_input->meta->getLength(st.get(), i))
                rebuild = true;
        }
    }

    if (rebuild) {
        FbRef<IMetadataBuilder> b(m_nativeInput->getBuilder(st.get()));
        st.check();
        for (unsigned i = 0; i < count; ++i) {
            const unsigned native = m_nativeInput->getType(st.get(), i) & ~1u;
            const unsigned nativeCs = m_nativeInput->getCharSet(st.get(), i);
            const int kind = kinds[i];
            const auto setText = [&](unsigned charset) {
                b->setType(st.get(), i, SQL_VARYING | 1);
                // Room for the value and some more, so that the next values of a prepared
                // statement usually fit the same layout.
                const auto size = static_cast<unsigned>(texts[i].size());
                // Reserves twice the size, kept between 32 and 32765, but never less than the
                // value: 5 bytes reserve 32, 100 reserve 200, 20000 reserve 32765.
                b->setLength(st.get(), i, std::max(size, std::clamp(size * 2, 32u, 32765u)));
                b->setCharSet(st.get(), i, charset);
                b->setSubType(st.get(), i, 0);
                b->setScale(st.get(), i, 0);
            };
            const auto setFixed = [&](unsigned type, unsigned length) {
                b->setType(st.get(), i, type | 1);
                b->setLength(st.get(), i, length);
                b->setScale(st.get(), i, 0);
                b->setSubType(st.get(), i, 0);
            };
            if (kind == -1) {
                // A null keeps the server's type with the nullable bit; the null flag written
                // below marks it.
                b->setType(st.get(), i, native | 1);
            } else if (native == SQL_BLOB &&
                       (kind == QMetaType::QString || kind == QMetaType::QByteArray)) {
                // A string or bytes meeting a blob column binds as a blob; the value is written
                // with writeBlob when the buffer is filled.
                b->setType(st.get(), i, SQL_BLOB | 1);
            } else if (kind == QMetaType::QString) {
                // A string into a text column uses the column's character set; anywhere else it
                // uses the connection's.
                setText(isTextType(native) ? nativeCs : codec.textCharset());
            } else if (kind == QMetaType::QByteArray) {
                // Bytes travel as VARCHAR in the octets character set, so they reach the server
                // unconverted.
                setText(kCharsetOctets);
            } else if (isInteger(kind)) {
                // Every integer kind widens to 64 bits; the server converts it to the column's
                // type.
                setFixed(SQL_INT64, 8);
            } else if (kind == QMetaType::Double || kind == QMetaType::Float) {
                setFixed(SQL_DOUBLE, 8);
            } else if (kind == QMetaType::QDateTime || kind == QMetaType::QDate) {
                // A QDate is sent as a timestamp at the start of that day.
                setFixed(SQL_TIMESTAMP, 8);
            } else if (kind == QMetaType::Bool) {
                // A bool is sent as BOOLEAN only when the column is boolean; otherwise it is a
                // SMALLINT 1 or 0.
                if (native == SQL_BOOLEAN)
                    setFixed(SQL_BOOLEAN, 1);
                else
                    setFixed(SQL_SHORT, 2);
            } else {
                // Anything else goes as its text.
                setText(codec.textCharset());
            }
            // A single check per parameter covers all the builder calls made for it.
            st.check();
        }
        m_input->meta.reset(b->getMetadata(st.get()));
        st.check();
        m_input->kinds = kinds;
        // Zeroed only on a rebuild; when the layout is reused, each null flag and each non-null
        // value is written again below.
        m_input->buffer.assign(m_input->meta->getMessageLength(st.get()), 0);
        st.check();
    }

    IMessageMetadata* meta = m_input->meta.get();
    unsigned char* buf = m_input->buffer.data();
    for (unsigned i = 0; i < count; ++i) {
        const unsigned off = meta->getOffset(st.get(), i);
        const unsigned nullOff = meta->getNullOffset(st.get(), i);
        const unsigned type = meta->getType(st.get(), i) & ~1u;
        st.check();
        const QVariant& v = params.at(i);
        const int kind = kinds[i];
        // The null indicator is a short: -1 for null, 0 for a value.
        store<short>(buf + nullOff, kind == -1 ? -1 : 0);
        if (kind == -1)
            continue;
        switch (type) {
        case SQL_VARYING: {
            const QByteArray& t = texts[i];
            // VARYING layout is a 2-byte length followed by the bytes; the rebuild check
            // guarantees they fit the reserved length.
            store<unsigned short>(buf + off, static_cast<unsigned short>(t.size()));
            std::memcpy(buf + off + 2, t.constData(), static_cast<size_t>(t.size()));
            break;
        }
        case SQL_BLOB:
            // The blob is created in this transaction before the statement runs; only its id goes
            // into the message.
            store<ISC_QUAD>(buf + off, writeBlob(tr, texts[i]));
            break;
        case SQL_INT64:
            store<qint64>(buf + off, v.toLongLong());
            break;
        case SQL_DOUBLE:
            store<double>(buf + off, v.toDouble());
            break;
        case SQL_TIMESTAMP:
            store<ISC_TIMESTAMP>(buf + off,
                                 encodeTimestamp(kind == QMetaType::QDate ? v.toDate().startOfDay()
                                                                          : v.toDateTime()));
            break;
        case SQL_BOOLEAN:
            store<unsigned char>(buf + off, v.toBool() ? 1 : 0);
            break;
        case SQL_SHORT:
            store<short>(buf + off, v.toBool() ? 1 : 0);
            break;
        default:
            throw FbError(QStringLiteral("Unsupported parameter type %1").arg(type));
        }
    }
}

void FbStatement::execute(FbTransaction& transaction, const QVariantList& params)
{
    // Select-type statements run through select and their rows are dropped.
    if (m_isSelect) {
        select(transaction, params);
        return;
    }
    bind(transaction, params);
    FbStatus st(&transaction.connection().codec());
    std::vector<unsigned char> out;
    const unsigned outCount = m_output->getCount(st.get());
    // Statements that are not selects but have outputs get a buffer to receive them; the values
    // are not read.
    if (outCount > 0)
        out.assign(m_output->getMessageLength(st.get()), 0);
    m_statement->execute(st.get(), transaction.get(), m_input->meta.get(), m_input->buffer.data(),
                         outCount > 0 ? m_output.get() : nullptr,
                         outCount > 0 ? out.data() : nullptr);
    st.check();
}

FbResult FbStatement::select(FbTransaction& transaction, const QVariantList& params)
{
    bind(transaction, params);
    FbStatus st(&transaction.connection().codec());
    IMessageMetadata* meta = m_output.get();
    const unsigned count = meta->getCount(st.get());
    st.check();
    QStringList names;
    struct Column
    {
        unsigned type, length, offset, nullOffset, charset;
        int scale, subType;
    };
    std::vector<Column> cols;
    for (unsigned i = 0; i < count; ++i) {
        // Aliases become FbResult's column names, read as UTF-8.
        names << QString::fromUtf8(meta->getAlias(st.get(), i));
        Column c{};
        c.type = meta->getType(st.get(), i) & ~1u;
        c.length = meta->getLength(st.get(), i);
        c.offset = meta->getOffset(st.get(), i);
        c.nullOffset = meta->getNullOffset(st.get(), i);
        c.charset = meta->getCharSet(st.get(), i);
        c.scale = meta->getScale(st.get(), i);
        c.subType = meta->getSubType(st.get(), i);
        st.check();
        cols.push_back(c);
    }
    FbResult result(names);
    std::vector<unsigned char> buf(meta->getMessageLength(st.get()), 0);
    st.check();
    const FbTextCodec& codec = transaction.connection().codec();

    const auto decodeRow = [&]() {
        QVariantList row;
        row.reserve(static_cast<qsizetype>(cols.size()));
        for (const Column& c : cols) {
            const unsigned char* p = buf.data() + c.offset;
            // A non-zero null indicator means SQL NULL.
            if (load<short>(buf.data() + c.nullOffset) != 0) {
                row << QVariant();
                continue;
            }
            switch (c.type) {
            case SQL_TEXT: {
                // CHAR is fixed length and padded with spaces; for every set but octets the
                // padding is cut after decoding, so 'AB   ' gives "AB".
                const QByteArray raw(reinterpret_cast<const char*>(p), c.length);
                if (c.charset == kCharsetOctets) {
                    row << raw;
                } else {
                    QString s = codec.decode(raw, c.charset);
                    qsizetype n = s.size();
                    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
                        --n;
                    s.truncate(n);
                    row << s;
                }
                break;
            }
            case SQL_VARYING: {
                const auto n = load<unsigned short>(p);
                const QByteArray raw(reinterpret_cast<const char*>(p + 2), n);
                if (c.charset == kCharsetOctets)
                    row << raw;
                else
                    row << codec.decode(raw, c.charset);
                break;
            }
            case SQL_SHORT: {
                const qint64 v = load<short>(p);
                // A scaled SMALLINT or INTEGER becomes a double (stored 1234 with scale -2 gives
                // 12.34); an unscaled one becomes an int.
                row << (c.scale < 0 ? scaled(v, c.scale) : QVariant(static_cast<int>(v)));
                break;
            }
            case SQL_LONG: {
                const qint64 v = load<qint32>(p);
                row << (c.scale < 0 ? scaled(v, c.scale) : QVariant(static_cast<int>(v)));
                break;
            }
            case SQL_INT64:
                // Unscaled INT64 stays a qint64; a scaled one becomes a double.
                row << scaled(load<qint64>(p), c.scale);
                break;
            case SQL_FLOAT:
                row << static_cast<double>(load<float>(p));
                break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                row << load<double>(p);
                break;
            case SQL_TIMESTAMP: {
                const auto ts = load<ISC_TIMESTAMP>(p);
                row << QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
                break;
            }
            case SQL_TYPE_DATE:
                row << decodeDate(load<ISC_DATE>(p));
                break;
            case SQL_TYPE_TIME:
                row << decodeTime(load<ISC_TIME>(p));
                break;
            case SQL_BLOB: {
                // The blob is read in the same transaction while the cursor is open. Subtype 1 is
                // text and is decoded; every other subtype stays bytes.
                const QByteArray data = readBlob(transaction, load<ISC_QUAD>(p));
                if (c.subType == 1)
                    row << codec.decode(data, c.charset);
                else
                    row << data;
                break;
            }
            case SQL_BOOLEAN:
                row << (load<unsigned char>(p) != 0);
                break;
            default:
                // Any type not listed above reads as null.
                row << QVariant();
                break;
            }
        }
        result.appendRow(std::move(row));
    };

    if (!m_isSelect) {
        // A non-select statement yields at most one row, taken straight from execute's output
        // message.
        m_statement->execute(st.get(), transaction.get(), m_input->meta.get(),
                             m_input->buffer.data(), count > 0 ? meta : nullptr,
                             count > 0 ? buf.data() : nullptr);
        st.check();
        if (count > 0)
            decodeRow();
        return result;
    }

    FbRef<IResultSet> rs(m_statement->openCursor(st.get(), transaction.get(), m_input->meta.get(),
                                                 m_input->buffer.data(), meta, 0));
    st.check();
    for (;;) {
        const int rc = rs->fetchNext(st.get(), buf.data());
        st.check();
        // Any result other than RESULT_OK ends the loop, including RESULT_NO_DATA after the last
        // row.
        if (rc != IStatus::RESULT_OK)
            break;
        decodeRow();
    }
    rs->close(st.get());
    st.check();
    rs.forget();
    return result;
}

// ---- rows read in place

bool FbRowView::isNull(int column) const
{
    // The column table and buffer belong to fetch, so a view is valid only during its onRow call;
    // the next fetchNext overwrites the buffer.
    const Column& c = (*m_columns)[static_cast<size_t>(column)];
    return load<short>(m_buffer + c.nullOffset) != 0;
}

namespace {

void appendNumber(QString& out, qint64 v)
{
    char digits[24];
    int n = 0;
    const bool negative = v < 0;
    // The magnitude is taken in unsigned arithmetic, so even the smallest qint64 has a
    // representable value.
    quint64 u = negative ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
    // Digits come out least significant first; 24 places hold the at most 20 digits.
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative)
        out.append(QLatin1Char('-'));
    // Appended in reverse, so -305 is stored as "503" and written as "-305".
    while (n > 0)
        out.append(QLatin1Char(digits[--n]));
}

} // namespace

void FbRowView::appendText(int column, QString& out) const
{
    const Column& c = (*m_columns)[static_cast<size_t>(column)];
    const unsigned char* p = m_buffer + c.offset;
    // A null appends nothing, which reads the same as empty text.
    if (load<short>(m_buffer + c.nullOffset) != 0)
        return;
    switch (c.type) {
    case SQL_TEXT: {
        qsizetype n = c.length;
        // Unlike select, the padding is cut from the raw bytes before decoding.
        while (n > 0 && p[n - 1] == ' ')
            --n;
        m_codec->appendDecoded(out, QByteArrayView(p, n), c.charset);
        break;
    }
    case SQL_VARYING:
        m_codec->appendDecoded(out, QByteArrayView(p + 2, load<unsigned short>(p)), c.charset);
        break;
    case SQL_SHORT:
        // Only unscaled integers and texts produce output; scaled numbers, times and other types
        // append nothing.
        if (c.scale == 0)
            appendNumber(out, load<short>(p));
        break;
    case SQL_LONG:
        if (c.scale == 0)
            appendNumber(out, load<qint32>(p));
        break;
    case SQL_INT64:
        if (c.scale == 0)
            appendNumber(out, load<qint64>(p));
        break;
    default:
        break;
    }
}

bool FbRowView::timestamp(int column, QDate& date, QTime& time) const
{
    const Column& c = (*m_columns)[static_cast<size_t>(column)];
    const unsigned char* p = m_buffer + c.offset;
    if (load<short>(m_buffer + c.nullOffset) != 0)
        return false;
    if (c.type == SQL_TIMESTAMP) {
        const auto ts = load<ISC_TIMESTAMP>(p);
        date = decodeDate(ts.timestamp_date);
        time = decodeTime(ts.timestamp_time);
        return true;
    }
    if (c.type == SQL_TYPE_DATE) {
        date = decodeDate(load<ISC_DATE>(p));
        // A date-only column gives midnight.
        time = QTime(0, 0);
        return true;
    }
    // For other types, date and time are left untouched.
    return false;
}

bool FbRowView::number(int column, double& value) const
{
    const Column& c = (*m_columns)[static_cast<size_t>(column)];
    const unsigned char* p = m_buffer + c.offset;
    if (load<short>(m_buffer + c.nullOffset) != 0)
        return false;
    qint64 whole = 0;
    switch (c.type) {
    case SQL_SHORT:
        whole = load<short>(p);
        break;
    case SQL_LONG:
        whole = load<qint32>(p);
        break;
    case SQL_INT64:
        whole = load<qint64>(p);
        break;
    case SQL_FLOAT:
        value = load<float>(p);
        return true;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        value = load<double>(p);
        return true;
    default:
        return false;
    }
    value = static_cast<double>(whole);
    // Divides once per decimal place: 12345 with scale -3 gives 12.345.
    for (int s = c.scale; s < 0; ++s)
        value /= 10.0;
    return true;
}

int FbStatement::columnIndex(const QString& alias) const
{
    FbStatus st;
    const unsigned count = m_output->getCount(st.get());
    st.check();
    // Indexes follow the output metadata order, the same order fetch uses to build FbRowView's
    // columns.
    for (unsigned i = 0; i < count; ++i) {
        if (QString::fromUtf8(m_output->getAlias(st.get(), i))
                .compare(alias, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void FbStatement::fetch(FbTransaction& transaction, const QVariantList& params,
                        const std::function<void(const FbRowView&)>& onRow)
{
    bind(transaction, params);
    FbStatus st(&transaction.connection().codec());
    IMessageMetadata* meta = m_output.get();
    const unsigned count = meta->getCount(st.get());
    st.check();
    std::vector<FbRowView::Column> cols;
    cols.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        FbRowView::Column c{};
        c.type = meta->getType(st.get(), i) & ~1u;
        c.length = meta->getLength(st.get(), i);
        c.offset = meta->getOffset(st.get(), i);
        c.nullOffset = meta->getNullOffset(st.get(), i);
        c.charset = meta->getCharSet(st.get(), i);
        c.scale = meta->getScale(st.get(), i);
        st.check();
        cols.push_back(c);
    }
    std::vector<unsigned char> buf(meta->getMessageLength(st.get()), 0);
    st.check();
    FbRowView view;
    // The view points at locals of this call, and the same view object is handed to every onRow
    // call.
    view.m_codec = &transaction.connection().codec();
    view.m_columns = &cols;
    view.m_buffer = buf.data();
    FbRef<IResultSet> rs(m_statement->openCursor(st.get(), transaction.get(), m_input->meta.get(),
                                                 m_input->buffer.data(), meta, 0));
    st.check();
    for (;;) {
        const int rc = rs->fetchNext(st.get(), buf.data());
        st.check();
        if (rc != IStatus::RESULT_OK)
            break;
        // Each call sees the buffer just filled by fetchNext; fields are decoded only when onRow
        // asks for them.
        onRow(view);
    }
    rs->close(st.get());
    st.check();
    rs.forget();
}
