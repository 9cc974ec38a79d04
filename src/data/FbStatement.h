#pragma once

#include "data/FbRef.h"
#include "data/FbResult.h"

#include <QString>
#include <QVariantList>
#include <memory>

class FbTransaction;
namespace Firebird {
class IStatement;
class IMessageMetadata;
} // namespace Firebird

// A statement prepared once (SQL dialect 1) and run any number of times, with parameters
// ("?") bound from QVariants: QString (text, or a text blob), QByteArray (binary blob or
// octets), integers, double, QDate / QDateTime, bool; an invalid QVariant binds null.
class FbStatement
{
public:
    FbStatement(FbTransaction& transaction, const QString& sql);
    ~FbStatement();
    FbStatement(const FbStatement&) = delete;
    FbStatement& operator=(const FbStatement&) = delete;

    // Runs the statement; a select's rows are read and dropped.
    void execute(FbTransaction& transaction, const QVariantList& params = {});
    // Runs the statement and returns every row (a statement that is not a select returns
    // its single output row when it has output columns, else no rows).
    FbResult select(FbTransaction& transaction, const QVariantList& params = {});

    bool isSelect() const { return m_isSelect; }
    const QString& sql() const { return m_sql; }

private:
    struct Input;
    void bind(FbTransaction& transaction, const QVariantList& params);

    QString m_sql;
    FbRef<Firebird::IStatement> m_statement;
    FbRef<Firebird::IMessageMetadata> m_nativeInput;
    FbRef<Firebird::IMessageMetadata> m_output;
    bool m_isSelect = false;
    std::unique_ptr<Input> m_input;
};
