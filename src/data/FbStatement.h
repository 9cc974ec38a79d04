#pragma once

#include "data/FbRef.h"
#include "data/FbResult.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

class FbTextCodec;
class FbTransaction;
namespace Firebird {
class IStatement;
class IMessageMetadata;
} // namespace Firebird

// One fetched row read in place, without a QVariant per value; valid only inside the callback
// of FbStatement::fetch().
class FbRowView
{
public:
    bool isNull(int column) const;
    // Appends the column's value as text (texts, integers; nothing for null or other types).
    void appendText(int column, QString& out) const;
    // A timestamp or date column's date and time; false for null and other types.
    bool timestamp(int column, QDate& date, QTime& time) const;
    // A numeric column's value (integers with their scale, floating point); false for null and
    // other types.
    bool number(int column, double& value) const;

private:
    friend class FbStatement;
    struct Column
    {
        unsigned type, length, offset, nullOffset, charset;
        int scale;
    };
    const FbTextCodec* m_codec = nullptr;
    const std::vector<Column>* m_columns = nullptr;
    const unsigned char* m_buffer = nullptr;
};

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

    // Runs a select and hands every row to onRow as it is fetched.
    void fetch(FbTransaction& transaction, const QVariantList& params,
               const std::function<void(const FbRowView&)>& onRow);
    // The index of an output column by its alias (case-insensitive), -1 when there is none.
    int columnIndex(const QString& alias) const;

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
