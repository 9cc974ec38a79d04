/*
 * Turns a database error into a Japanese sentence for the user by testing the error's engine codes
 * in a fixed order: key violations, foreign keys, over-long text, numbers out of range,
 * unconvertible characters or values, lock and update conflicts, then lost connections, with a
 * general sentence when none of them match. A field label from the window is wrapped in corner
 * brackets. When a key violation comes without one, the column is read from the engine's message
 * and looked up in a table of key columns.
 */
#include "data/DbErrorText.h"

#include "data/FbError.h"

#include <QHash>
#include <QRegularExpression>
#include <ibase.h>

namespace {

// True when any of the error's codes equals any wanted code; an error with no codes gives false.
bool hasCode(const FbError& e, std::initializer_list<qint64> codes)
{
    for (const qint64 c : e.errorCodes()) {
        for (const qint64 wanted : codes) {
            if (c == wanted)
                return true;
        }
    }
    return false;
}

// Labels of the key columns the windows store, for a key violation the window did not name.
QString labelOf(const QString& column)
{
    // A column that is not listed gives an empty label, so the caller falls back to the sentence
    // without a field. Several ID columns share one label.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("TEL_NO"), QStringLiteral("電話番号")},
        {QStringLiteral("CUST_TEL_NON"), QStringLiteral("代表電話番号")},
        {QStringLiteral("CUST_NO"), QStringLiteral("顧客番号")},
        {QStringLiteral("IF_NO"), QStringLiteral("外部接続番号")},
        {QStringLiteral("IF_NAME"), QStringLiteral("名称")},
        {QStringLiteral("USERID"), QStringLiteral("ユーザID")},
        {QStringLiteral("TYPE_ID"), QStringLiteral("コード")},
        {QStringLiteral("RESULT_ID"), QStringLiteral("コード")},
        {QStringLiteral("OPTION_ID"), QStringLiteral("項目番号")},
        {QStringLiteral("DID"), QStringLiteral("コード")},
        {QStringLiteral("PORT_NO"), QStringLiteral("ポート番号")},
        {QStringLiteral("ACT_NO"), QStringLiteral("対応番号")},
        {QStringLiteral("LOG_NO"), QStringLiteral("履歴番号")},
    };
    return labels.value(column);
}

// An empty field gives an empty text, so the "%1" in the callers' sentences disappears instead of
// leaving empty brackets.
QString named(const QString& field)
{
    return field.isEmpty() ? QString() : QStringLiteral("「%1」").arg(field);
}

} // namespace

namespace DbErrorText {

QString keyColumn(const QString& engineText)
{
    // Takes the first quoted name of capitals, digits, '_' or '$' after "key value is (". For
    // example, ("IF_NO" = 1) gives IF_NO. A name written any other way does not match and gives an
    // empty text. The expression is static, so it is built only once.
    static const QRegularExpression re(QStringLiteral("key value is \\(\"([A-Z0-9_$]+)\""));
    const QRegularExpressionMatch m = re.match(engineText);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString forUser(const FbError& e, const QString& fieldIn)
{
    QString field = fieldIn;
    // A label given by the window wins. The engine's column is only used when the window passed
    // none.
    if (hasCode(e, {isc_unique_key_violation, isc_no_dup})) {
        if (field.isEmpty())
            field = labelOf(keyColumn(e.message()));
        return field.isEmpty()
                   ? QStringLiteral("同じデータが既に登録されています。")
                   : QStringLiteral("入力された%1は既に登録されています。").arg(named(field));
    }
    if (hasCode(e, {isc_foreign_key}))
        return QStringLiteral(
            "このデータは他のデータから使われているため、削除や変更ができません。");
    if (hasCode(e,
                {isc_string_truncation, isc_dsql_string_byte_length, isc_dsql_string_char_length}))
        return field.isEmpty()
                   ? QStringLiteral("入力された文字が長すぎるため保存できません。")
                   : QStringLiteral("%1の文字数が多すぎるため保存できません。").arg(named(field));
    // With a field the sentence starts with the bracketed label followed by に; without one it
    // starts directly with the message.
    if (hasCode(e, {isc_numeric_out_of_range}) ||
        (hasCode(e, {isc_arith_except}) && !hasCode(e, {isc_string_truncation})))
        return QStringLiteral("%1入力された数値が大きすぎるため保存できません。")
            .arg(field.isEmpty() ? QString() : named(field) + QStringLiteral("に"));
    if (hasCode(e, {isc_convert_error, isc_transliteration_failed, isc_malformed_string}))
        return QStringLiteral("%1保存できない文字または値が含まれています。")
            .arg(field.isEmpty() ? QString() : named(field) + QStringLiteral("に"));
    // The order of these tests decides the result: an error that carries both a key-violation code
    // and a lock code is reported as a key violation.
    if (hasCode(e, {isc_deadlock, isc_lock_conflict, isc_update_conflict}))
        return QStringLiteral("このデータは他の端末で変更中か、変更されました。"
                              "画面を開き直してからもう一度操作してください。");
    if (hasCode(e, {isc_network_error, isc_net_read_err, isc_net_write_err, isc_net_connect_err,
                    isc_lost_db_connection, isc_shutdown, isc_att_shutdown, isc_conn_lost}))
        return QStringLiteral("データベースとの接続が切れました。接続し直してからもう一度操作して"
                              "ください。");
    return QStringLiteral("データベースの処理に失敗しました。");
}

} // namespace DbErrorText
