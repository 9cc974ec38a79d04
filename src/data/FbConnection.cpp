#include "data/FbConnection.h"

#include "data/FbEnvironment.h"
#include "data/FbError.h"
#include "data/FbStatus.h"
#include "data/FbTransaction.h"

#include <QFile>
#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;

namespace {

// Builds a database parameter block with the settings every attachment of the program uses.
class Dpb
{
public:
    Dpb(FbStatus& st, const QString& user, const QString& password)
        : m_st(st),
          m_builder(FbEnvironment::util()->getXpbBuilder(st.get(), IXpbBuilder::DPB, nullptr, 0))
    {
        st.check();
        m_builder->insertString(st.get(), isc_dpb_user_name, user.toUtf8().constData());
        m_builder->insertString(st.get(), isc_dpb_password, password.toUtf8().constData());
        m_builder->insertString(st.get(), isc_dpb_lc_ctype, "UTF8");
        m_builder->insertInt(st.get(), isc_dpb_sql_dialect, 1);
        st.check();
    }
    ~Dpb() { m_builder->dispose(); }
    Dpb(const Dpb&) = delete;
    Dpb& operator=(const Dpb&) = delete;

    IXpbBuilder* operator->() const { return m_builder; }
    unsigned length() { return m_builder->getBufferLength(m_st.get()); }
    const unsigned char* buffer() { return m_builder->getBuffer(m_st.get()); }

private:
    FbStatus& m_st;
    IXpbBuilder* m_builder;
};

} // namespace

FbConnection::FbConnection() = default;

FbConnection::~FbConnection()
{
    try {
        close();
    } catch (...) {
        // The attachment is given up either way.
    }
}

void FbConnection::open(const QString& database, const QString& user, const QString& password,
                        ForcedWrites forcedWrites)
{
    if (isOpen())
        close();
    FbStatus st;
    Dpb dpb(st, user, password);
    if (forcedWrites != ForcedWrites::Keep)
        dpb->insertInt(st.get(), isc_dpb_force_write, forcedWrites == ForcedWrites::On ? 1 : 0);
    const QByteArray name = QFile::encodeName(database);
    IAttachment* att = FbEnvironment::provider()->attachDatabase(st.get(), name.constData(),
                                                                 dpb.length(), dpb.buffer());
    st.check();
    m_attachment.reset(att);
    m_database = database;
}

void FbConnection::close()
{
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

void FbConnection::createDatabase(const QString& path, const QString& user,
                                  const QString& password, int pageSize)
{
    FbStatus st;
    Dpb dpb(st, user, password);
    dpb->insertInt(st.get(), isc_dpb_page_size, pageSize);
    dpb->insertString(st.get(), isc_dpb_set_db_charset, "UTF8");
    st.check();
    const QByteArray name = QFile::encodeName(path);
    IAttachment* att = FbEnvironment::provider()->createDatabase(st.get(), name.constData(),
                                                                 dpb.length(), dpb.buffer());
    st.check();
    FbRef<IAttachment> ref(att);
    ref->detach(st.get());
    st.check();
    ref.forget();
}

void FbConnection::execute(const QString& sql, const QVariantList& params)
{
    FbTransaction tr(*this);
    tr.execute(sql, params);
    tr.commit();
}

FbResult FbConnection::select(const QString& sql, const QVariantList& params)
{
    FbTransaction tr(*this);
    FbResult r = tr.select(sql, params);
    tr.commit();
    return r;
}
