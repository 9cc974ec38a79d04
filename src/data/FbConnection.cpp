/*
 * Wraps one Firebird attachment through the engine's object interface. Dpb builds the parameter
 * block for every attach, create and validate. open() first attaches with UTF8, reads the
 * character sets through inspectCharacterSets, and attaches again with the character set the codec
 * needs when the database differs, dropping the first attachment only afterwards. execute and
 * select each run one statement in a FbTransaction of their own. The static createDatabase and
 * validate attach, do their work and detach without touching any instance. Each attach or create
 * is followed by FbEnvironment::reclaimSignals.
 */
#include "data/FbConnection.h"

#include "data/FbEnvironment.h"
#include "data/FbError.h"
#include "data/FbStatus.h"
#include "data/FbTransaction.h"

#include <QFile>
#include <algorithm>
#include <firebird/Interface.h>
#include <ibase.h>
#include <iterator>

using namespace Firebird;

namespace {

// Builds a database parameter block with the settings every attachment of the program uses.
class Dpb
{
public:
    // The status is checked once the builder exists and once after all inserts, so a failure in
    // any insert surfaces at the second check.
    Dpb(FbStatus& st, const QString& user, const QString& password, const char* charset = "UTF8")
        : m_st(st),
          m_builder(FbEnvironment::util()->getXpbBuilder(st.get(), IXpbBuilder::DPB, nullptr, 0))
    {
        st.check();
        m_builder->insertString(st.get(), isc_dpb_user_name, user.toUtf8().constData());
        m_builder->insertString(st.get(), isc_dpb_password, password.toUtf8().constData());
        m_builder->insertString(st.get(), isc_dpb_lc_ctype, charset);
        m_builder->insertInt(st.get(), isc_dpb_sql_dialect, 1);
        // A server that does not answer must not hold the program for good (local files
        // ignore it).
        m_builder->insertInt(st.get(), isc_dpb_connect_timeout,
                             FbConnection::kConnectTimeoutSeconds);
        st.check();
    }
    // Copying is deleted so the builder is disposed exactly once.
    ~Dpb() { m_builder->dispose(); }
    Dpb(const Dpb&) = delete;
    Dpb& operator=(const Dpb&) = delete;

    IXpbBuilder* operator->() const { return m_builder; }
    // length and buffer use the status given at construction and do not check it; the callers
    // check after the attach or create that uses them.
    unsigned length() { return m_builder->getBufferLength(m_st.get()); }
    const unsigned char* buffer() { return m_builder->getBuffer(m_st.get()); }

private:
    FbStatus& m_st;
    IXpbBuilder* m_builder;
};

// The numbers of an information reply: little-endian, of the given length.
int littleEndian(const unsigned char* p, int length)
{
    // Builds the value from the last byte down. For example, bytes 2C 01 with length 2 give 0x012C
    // = 300. Lengths up to 4 fit.
    unsigned value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return static_cast<int>(value);
}

} // namespace

FbConnection::FbConnection() = default;

// close can throw, and an exception leaving a destructor would end the program, so it is swallowed
// here.
FbConnection::~FbConnection()
{
    try {
        close();
    } catch (...) {
        // The attachment is given up either way.
    }
}

IAttachment* FbConnection::attach(const QString& database, const QString& user,
                                  const QString& password, const char* charset,
                                  ForcedWrites forcedWrites)
{
    FbStatus st;
    Dpb dpb(st, user, password, charset);
    // Keep leaves isc_dpb_force_write out of the block, so the write mode stored in the header is
    // unchanged.
    if (forcedWrites != ForcedWrites::Keep)
        dpb->insertInt(st.get(), isc_dpb_force_write, forcedWrites == ForcedWrites::On ? 1 : 0);
    const QByteArray name = QFile::encodeName(database);
    IAttachment* att = FbEnvironment::provider()->attachDatabase(st.get(), name.constData(),
                                                                 dpb.length(), dpb.buffer());
    // Runs before the status is checked, so the program's signal handlers are put back even when
    // the attach failed.
    FbEnvironment::reclaimSignals();
    st.check();
    return att;
}

void FbConnection::open(const QString& database, const QString& user, const QString& password,
                        ForcedWrites forcedWrites)
{
    // Opening an open connection first detaches the old attachment.
    if (isOpen())
        close();
    m_attachment.reset(attach(database, user, password, "UTF8", forcedWrites));
    m_database = database;
    // The codec starts at its default, and inspectCharacterSets runs its queries with it. The
    // result is compared with that default's kind to decide whether a second attachment is needed.
    m_codec = FbTextCodec();
    try {
        const FbTextCodec needed = inspectCharacterSets();
        if (needed.kind() != m_codec.kind()) {
            // Attached anew before the first attachment goes, so that the embedded engine
            // keeps the database open in between.
            FbRef<IAttachment> other(
                attach(database, user, password, needed.connectionCharset(), ForcedWrites::Keep));
            close();
            m_attachment = std::move(other);
            m_database = database;
            m_codec = needed;
        }
    } catch (...) {
        try {
            close();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
}

FbTextCodec FbConnection::inspectCharacterSets()
{
    const FbResult db = select(QStringLiteral(
        "SELECT TRIM(COALESCE(RDB$CHARACTER_SET_NAME, 'NONE')) AS CS FROM RDB$DATABASE"));
    // An empty result counts as NONE, so such a database is treated as legacy.
    m_characterSet = db.isEmpty() ? QStringLiteral("NONE") : db.text(0, QStringLiteral("CS"));
    const bool legacy =
        m_characterSet == QLatin1String("NONE") || m_characterSet == QLatin1String("ASCII");

    // The text columns of the database's own tables and views (CHAR, VARCHAR, text blobs).
    const FbResult cols = select(QStringLiteral(
        "SELECT TRIM(rf.RDB$RELATION_NAME) AS TBL, TRIM(rf.RDB$FIELD_NAME) AS COL, "
        "TRIM(COALESCE(cs.RDB$CHARACTER_SET_NAME, 'NONE')) AS CS FROM RDB$RELATION_FIELDS rf "
        "JOIN RDB$RELATIONS r ON r.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
        "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
        "LEFT JOIN RDB$CHARACTER_SETS cs ON cs.RDB$CHARACTER_SET_ID = f.RDB$CHARACTER_SET_ID "
        "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND (f.RDB$FIELD_TYPE IN (14, 37) OR "
        "(f.RDB$FIELD_TYPE = 261 AND f.RDB$FIELD_SUB_TYPE = 1)) "
        "ORDER BY rf.RDB$RELATION_NAME, rf.RDB$FIELD_POSITION"));
    // A legacy database is served for texts in NONE (and ASCII-only values); a UTF8 one for
    // every character set the engine converts, which is all but NONE.
    QStringList misfits;
    for (int i = 0; i < cols.rowCount(); ++i) {
        const QString cs = cols.text(i, QStringLiteral("CS"));
        // OCTETS columns hold bytes without a character set and fit either kind.
        if (cs == QLatin1String("OCTETS"))
            continue;
        // For example, a NONE database with a UTF8 column is a misfit; a UTF8 database with a NONE
        // column is a misfit; a UTF8 database with a WIN1252 column fits.
        const bool fits = legacy ? (cs == QLatin1String("NONE") || cs == QLatin1String("ASCII"))
                                 : cs != QLatin1String("NONE");
        if (!fits) {
            misfits << QStringLiteral("表 %1 の列 %2 (%3)")
                           .arg(cols.text(i, QStringLiteral("TBL")),
                                cols.text(i, QStringLiteral("COL")), cs);
        }
    }
    if (!misfits.isEmpty()) {
        // Only the first ten columns are named. With 13 misfits, ten lines are listed followed by
        // one line counting the other 3.
        constexpr int kNamed = 10;
        QString list = misfits.mid(0, kNamed).join(QLatin1Char('\n'));
        if (misfits.size() > kNamed)
            list += QStringLiteral("\nほか %1 列").arg(misfits.size() - kNamed);
        // Thrown before anything is written; open()'s handler then closes the attachment.
        throw FbError(
            QStringLiteral("データベースの文字コード (%1) と異なる文字コードの列があります。\n%2\n"
                           "文字コードが混在するため、文字化けを防ぐためにこのデータベースには"
                           "何も書き込まずに終了します。")
                .arg(m_characterSet, list));
    }
    // Legacy databases carry Shift-JIS bytes, so their texts travel as CP932.
    return FbTextCodec(legacy ? FbTextCodec::Kind::Cp932 : FbTextCodec::Kind::Utf8);
}

void FbConnection::close()
{
    // Closing a closed connection does nothing.
    if (!m_attachment)
        return;
    FbStatus st;
    m_attachment->detach(st.get());
    if (st.failed()) {
        // The server may be gone: give the attachment up so that a new one can be made.
        m_attachment.reset();
        st.check();
    }
    m_attachment.forget();
}

void FbConnection::createDatabase(const QString& path, const QString& user, const QString& password,
                                  int pageSize, const QString& characterSet)
{
    FbStatus st;
    Dpb dpb(st, user, password);
    dpb->insertInt(st.get(), isc_dpb_page_size, pageSize);
    // Character set names are plain ASCII, so Latin-1 carries them unchanged.
    dpb->insertString(st.get(), isc_dpb_set_db_charset, characterSet.toLatin1().constData());
    st.check();
    const QByteArray name = QFile::encodeName(path);
    IAttachment* att = FbEnvironment::provider()->createDatabase(st.get(), name.constData(),
                                                                 dpb.length(), dpb.buffer());
    FbEnvironment::reclaimSignals();
    st.check();
    // The new database is detached at once, so createDatabase leaves it closed.
    FbRef<IAttachment> ref(att);
    ref->detach(st.get());
    st.check();
    ref.forget();
}

FbConnection::Validation FbConnection::validate(const QString& path, const QString& user,
                                                const QString& password)
{
    FbStatus st;
    Dpb dpb(st, user, password);
    // With pages and records requested, the engine validates while attaching, so this attach can
    // take as long as a full check of the file.
    dpb->insertInt(st.get(), isc_dpb_verify, isc_dpb_pages | isc_dpb_records);
    st.check();
    const QByteArray name = QFile::encodeName(path);
    FbRef<IAttachment> att(FbEnvironment::provider()->attachDatabase(st.get(), name.constData(),
                                                                     dpb.length(), dpb.buffer()));
    FbEnvironment::reclaimSignals();
    st.check();
    // The counts of the validation, by kind of page.
    const unsigned char errorItems[] = {
        isc_info_page_errors,  isc_info_record_errors, isc_info_bpage_errors, isc_info_dpage_errors,
        isc_info_ipage_errors, isc_info_ppage_errors,  isc_info_tpage_errors, fb_info_pip_errors};
    const unsigned char warningItems[] = {
        fb_info_page_warns,  fb_info_record_warns, fb_info_bpage_warns, fb_info_dpage_warns,
        fb_info_ipage_warns, fb_info_ppage_warns,  fb_info_tpage_warns, fb_info_pip_warns};
    // The request is the 8 error items, the 8 warning items and isc_info_end: 17 bytes.
    QByteArray items(reinterpret_cast<const char*>(errorItems), sizeof errorItems);
    items.append(reinterpret_cast<const char*>(warningItems), sizeof warningItems);
    items.append(static_cast<char>(isc_info_end));
    unsigned char buffer[512] = {};
    att->getInfo(st.get(), static_cast<unsigned>(items.size()),
                 reinterpret_cast<const unsigned char*>(items.constData()), sizeof buffer, buffer);
    st.check();
    Validation v;
    // Each reply entry is one item byte, a 2-byte length and a value of that length. For example,
    // an entry with length 04 00 and value 03 00 00 00 adds 3. It goes to errors when the item is
    // one of errorItems, else to warnings. A truncated reply or an entry that would run past the
    // buffer ends the loop, keeping the counts read so far.
    for (const unsigned char* p = buffer; p < buffer + sizeof buffer && *p != isc_info_end;) {
        const unsigned char item = *p++;
        if (item == isc_info_truncated || p + 2 > buffer + sizeof buffer)
            break;
        const int len = littleEndian(p, 2);
        p += 2;
        if (p + len > buffer + sizeof buffer)
            break;
        const int value = littleEndian(p, len);
        p += len;
        if (std::find(std::begin(errorItems), std::end(errorItems), item) != std::end(errorItems))
            v.errors += value;
        else
            v.warnings += value;
    }
    att->detach(st.get());
    st.check();
    att.forget();
    return v;
}

void FbConnection::execute(const QString& sql, const QVariantList& params)
{
    // commit is reached only when execute returns; an exception skips it.
    FbTransaction tr(*this);
    tr.execute(sql, params);
    tr.commit();
}

FbResult FbConnection::select(const QString& sql, const QVariantList& params, bool readOnly)
{
    // Read-only by default; a statement that takes a generator value needs readOnly false.
    FbTransaction tr(*this,
                     readOnly ? FbTransaction::Access::ReadOnly : FbTransaction::Access::ReadWrite);
    FbResult r = tr.select(sql, params);
    tr.commit();
    return r;
}
