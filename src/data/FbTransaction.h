#pragma once

#include "data/FbRef.h"
#include "data/FbResult.h"

#include <QString>
#include <QVariantList>

class FbConnection;
namespace Firebird {
class ITransaction;
}

// A read-committed transaction that waits up to ten seconds for a record lock. Rolled back
// when it goes without having been committed.
//
// A read-only one costs the database nothing to start and to commit (a read-write transaction
// writes the transaction inventory at its commit, which is a synchronous disk write when the
// database has forced writes on), so reads use one.
class FbTransaction
{
public:
    enum class Access
    {
        ReadWrite,
        ReadOnly
    };

    explicit FbTransaction(FbConnection& connection, Access access = Access::ReadWrite);
    ~FbTransaction();
    FbTransaction(const FbTransaction&) = delete;
    FbTransaction& operator=(const FbTransaction&) = delete;

    void commit();
    void rollback();
    bool isActive() const { return static_cast<bool>(m_transaction); }

    // Prepare and run one statement inside this transaction.
    void execute(const QString& sql, const QVariantList& params = {});
    FbResult select(const QString& sql, const QVariantList& params = {});

    FbConnection& connection() const { return m_connection; }
    Firebird::ITransaction* get() const { return m_transaction.get(); }

private:
    FbConnection& m_connection;
    FbRef<Firebird::ITransaction> m_transaction;
};
