/*
 * Starts a transaction on an open connection from a parameter block built through the util
 * interface, and ends it by commit or rollback. After either, isActive() becomes false. The
 * destructor rolls back anything not committed and ignores errors. execute() and select() prepare
 * a new statement for each call.
 */
#include "data/FbTransaction.h"

#include "data/FbConnection.h"
#include "data/FbEnvironment.h"
#include "data/FbError.h"
#include "data/FbStatement.h"
#include "data/FbStatus.h"

#include <firebird/Interface.h>
#include <ibase.h>

using namespace Firebird;

FbTransaction::FbTransaction(FbConnection& connection, Access access) : m_connection(connection)
{
    if (!connection.isOpen())
        throw FbError(QStringLiteral("Database not connected"));
    FbStatus st;
    IXpbBuilder* tpb = FbEnvironment::util()->getXpbBuilder(st.get(), IXpbBuilder::TPB, nullptr, 0);
    st.check();
    tpb->insertTag(st.get(), access == Access::ReadOnly ? isc_tpb_read : isc_tpb_write);
    tpb->insertTag(st.get(), isc_tpb_read_committed);
    tpb->insertTag(st.get(), isc_tpb_rec_version);
    tpb->insertTag(st.get(), isc_tpb_wait);
    tpb->insertInt(st.get(), isc_tpb_lock_timeout, 10);
    ITransaction* tra = nullptr;
    // Errors from insertTag collect in st, so the transaction starts only if building the block
    // succeeded. The builder is disposed either way before check() can throw.
    if (!st.failed()) {
        tra = connection.attachment()->startTransaction(st.get(), tpb->getBufferLength(st.get()),
                                                        tpb->getBuffer(st.get()));
    }
    tpb->dispose();
    st.check();
    m_transaction.reset(tra);
}

FbTransaction::~FbTransaction()
{
    if (m_transaction) {
        try {
            rollback();
        } catch (...) {
            // Nothing more can be done; the reference is dropped by rollback().
        }
    }
}

void FbTransaction::commit()
{
    if (!m_transaction)
        throw FbError(QStringLiteral("Transaction is not active"));
    // Commit errors can quote data, so the connection's codec reads them. Rollback uses no codec.
    FbStatus st(&m_connection.codec());
    m_transaction->commit(st.get());
    // A failed commit throws here, so the transaction stays active and can still be rolled back.
    st.check();
    m_transaction.forget();
}

void FbTransaction::rollback()
{
    if (!m_transaction)
        return;
    FbStatus st;
    m_transaction->rollback(st.get());
    if (st.failed()) {
        // The reference is dropped before throwing, so isActive() is false and the destructor does
        // not try the rollback again.
        m_transaction.reset();
        st.check();
    }
    m_transaction.forget();
}

void FbTransaction::execute(const QString& sql, const QVariantList& params)
{
    // The statement is prepared for this call only and freed when it returns.
    FbStatement stmt(*this, sql);
    stmt.execute(*this, params);
}

FbResult FbTransaction::select(const QString& sql, const QVariantList& params)
{
    FbStatement stmt(*this, sql);
    return stmt.select(*this, params);
}
