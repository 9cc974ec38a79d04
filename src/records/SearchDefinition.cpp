/*
 * Describes, for each mode of the search window, the table, grid columns, search items, input
 * modes and settings keys, and builds the select statements the window runs. forMode fills a
 * SearchDefinition, then initialSql and searchSql turn it into SQL. searchSql passes the typed
 * value through textCondition. Modes 0 and 1 take their item fields from the column fields after
 * the switch, while modes 2 and 3 fill them inside their case and return early.
 */
#include "records/SearchDefinition.h"

#include "app/Config.h"
#include "data/CustDbLink.h"
#include "data/SqlText.h"

QString textCondition(const QString& column, const QString& typed, bool partial, bool standardSql)
{
    // Firebird's starting with has no wildcards, so this branch only needs quoting.
    if (!partial && !standardSql)
        return column + QStringLiteral(" starting with ") + QuoteSql(typed);
    // The escape character is below 0x40, so it never is the second byte of a Shift-JIS
    // character in a database kept in that code.
    QString escaped;
    escaped.reserve(typed.size() + 4);
    // A ! is put before each !, % and _ so that like takes them literally: typed 10%_off becomes
    // 10!%!_off.
    for (const QChar c : typed) {
        if (c == u'!' || c == u'%' || c == u'_')
            escaped += QLatin1Char('!');
        escaped += c;
    }
    // A trailing % is always added, and a leading one only for partial match: typed ab gives 'ab%'
    // or '%ab%'.
    return column + QStringLiteral(" like ") +
           QuoteSql((partial ? QStringLiteral("%") : QString()) + escaped + QLatin1Char('%')) +
           QStringLiteral(" escape '!'");
}

QString SearchDefinition::kanaCaption(int kanaType)
{
    // Any value other than 1 or 2 falls back to full-width katakana.
    switch (kanaType) {
    case 1:
        return QStringLiteral("顧客かな");
    case 2:
        return QStringLiteral("顧客ｶﾅ");
    default:
        return QStringLiteral("顧客カナ");
    }
}

SearchDefinition SearchDefinition::forMode(int mode, const Config& config)
{
    SearchDefinition d;
    d.mode = mode;
    d.selectList = QStringLiteral("*");
    const QString kana = kanaCaption(config.kanaType);
    using I = SearchInput;
    switch (mode) {
    case kPhoneBook:
        d.caption = QStringLiteral("電話帳検索");
        d.table = QStringLiteral("TELS");
        // searchSql picks a field by item index, so items, itemFields and itemInput must keep the
        // same order and length.
        d.columns = {{QStringLiteral("電話番号"), QStringLiteral("TEL_NO"), 111},
                     {QStringLiteral("代表電話番号"), QStringLiteral("CUST_TEL_NON"), 116},
                     {QStringLiteral("名前"), QStringLiteral("CALLER"), 161},
                     {QStringLiteral("読み上げ名"), QStringLiteral("READ_NAME"), 161}};
        d.items = {QStringLiteral("電話番号"), QStringLiteral("代表電話番号"),
                   QStringLiteral("名前"), QStringLiteral("読み上げ名")};
        d.itemInput = {I::Off, I::Off, I::Hiragana, I::Off};
        d.initialFilter = QStringLiteral("TEL_NO = '-999'");
        d.initialOrder = QStringLiteral("TEL_NO");
        d.indexKey = QStringLiteral("TEL_INDEX");
        d.indexDefault = QStringLiteral("0");
        d.partKey = QStringLiteral("TEL_PART_INDEX");
        d.widthKey = QStringLiteral("COL_WIDTH_TEL");
        break;
    case kInterfaces:
        d.caption = QStringLiteral("外部接続検索");
        d.table = QStringLiteral("INTERFACE");
        d.columns = {{QStringLiteral("番号"), QStringLiteral("IF_NO"), 40},
                     {QStringLiteral("外部接続名"), QStringLiteral("IF_NAME"), 210},
                     {QStringLiteral("タイプ"), QStringLiteral("IF_TYPE"), 50},
                     {QStringLiteral("起動プログラム"), QStringLiteral("EXEC_PATH"), 250}};
        // Here the item captions differ from the column headers, so items is written out while the
        // fields still come from the columns.
        d.items = {QStringLiteral("外部接続番号"), QStringLiteral("外部接続名"),
                   QStringLiteral("タイプ"), QStringLiteral("起動プログラム")};
        d.itemInput = {I::Off, I::Hiragana, I::Off, I::Off};
        d.initialOrder = QStringLiteral("IF_NO");
        d.indexKey = QStringLiteral("IF_INDEX");
        d.indexDefault = QStringLiteral("0");
        d.partKey = QStringLiteral("IF_PART_INDEX");
        d.widthKey = QStringLiteral("COL_WIDTH_IF");
        break;
    case kCustomers:
        d.caption = QStringLiteral("顧客情報検索");
        d.table = QStringLiteral("CUSTOMER");
        // The alias keeps the field name OTHERS so the grid column still matches, while left()
        // cuts the remark to fifty characters.
        d.selectList = QStringLiteral("CUST_TEL_NON, CUST_NAME, CUST_KANA, FAX_NO_NON, ZIP_CD, "
                                      "ADDRESS, EMAIL, left(OTHERS,50) OTHERS, CUST_NO");
        d.columns = {{QStringLiteral("代表電話番号"), QStringLiteral("CUST_TEL_NON"), 111},
                     {QStringLiteral("顧客名"), QStringLiteral("CUST_NAME"), 161},
                     {kana, QStringLiteral("CUST_KANA"), 161},
                     {QStringLiteral("FAX番号"), QStringLiteral("FAX_NO_NON"), 111},
                     {QStringLiteral("郵便番号"), QStringLiteral("ZIP_CD"), 70},
                     {QStringLiteral("住所"), QStringLiteral("ADDRESS"), 180},
                     {QStringLiteral("メール"), QStringLiteral("EMAIL"), 100},
                     {QStringLiteral("備考"), QStringLiteral("OTHERS"), 200},
                     {QString(), QStringLiteral("CUST_NO"), 0}};
        // Only the first eight columns become search items, so the hidden CUST_NO cannot be
        // searched. The early return skips the loop after the switch, which would otherwise append
        // the fields a second time.
        for (int c = 0; c < 8; ++c) {
            d.items << d.columns.at(c).header;
            d.itemFields << d.columns.at(c).field;
        }
        d.itemInput = {I::Off, I::Hiragana, I::Kana, I::Off,
                       I::Off, I::Hiragana, I::Off,  I::Hiragana};
        d.initialFilter = QStringLiteral("CUST_NO = -999");
        d.initialOrder = QStringLiteral("CUST_TEL_NON");
        d.indexKey = QStringLiteral("IN_CUST_INDEX");
        d.indexDefault = QStringLiteral("2");
        d.partKey = QStringLiteral("IN_PART_INDEX");
        d.widthKey = QStringLiteral("COL_WIDTH_INCUST");
        return d;
    case kLinkedCustomers: {
        const QString q = config.linkQuoteStr;
        d.caption = QStringLiteral("顧客情報検索");
        // The table and item fields are quoted with the configured quote string, but the grid
        // columns keep the plain field names.
        d.table = CustDbLink::quoteName(config.linkTableName, q);
        d.columns = {{QStringLiteral("電話番号"), config.linkCustTelFname, 100},
                     {QStringLiteral("顧客名"), config.linkCustNameFname, 220},
                     {kana, config.linkCustKanaFname, 230}};
        for (const SearchColumn& c : d.columns) {
            d.items << c.header;
            d.itemFields << CustDbLink::quoteName(c.field, q);
        }
        d.itemInput = {I::Off, I::Hiragana, I::Kana};
        // This mode has no initial filter, so the initial statement has no where clause and is
        // ordered by the quoted telephone field.
        d.initialOrder = d.itemFields.at(0);
        d.indexKey = QStringLiteral("OUT_CUST_INDEX");
        d.indexDefault = QStringLiteral("2");
        d.partKey = QStringLiteral("OUT_PART_INDEX");
        d.widthKey = QStringLiteral("COL_WIDTH_OUTCUST");
        return d;
    }
    default:
        // An unknown mode gets the phone book definition, whose mode is then 0.
        return forMode(kPhoneBook, config);
    }
    for (const SearchColumn& c : d.columns)
        d.itemFields << c.field;
    return d;
}

QString SearchDefinition::initialSql() const
{
    QString sql = QStringLiteral("select ") + selectList + QStringLiteral(" from ") + table;
    if (!initialFilter.isEmpty())
        sql += QStringLiteral(" where ") + initialFilter;
    return sql + QStringLiteral(" order by ") + initialOrder;
}

QString SearchDefinition::searchSql(int item, const QString& typed, bool partial) const
{
    // An item index outside itemFields, such as -1, also gives the initial statement.
    if (typed.trimmed().isEmpty() || item < 0 || item >= itemFields.size())
        return initialSql();
    const QString& column = itemFields.at(item);
    // Results are ordered by the searched column rather than initialOrder. Only mode 3 asks for
    // standard SQL, so mode 0, item 2, typed 山 with left match gives "where CALLER starting with
    // '山' order by CALLER".
    return QStringLiteral("select ") + selectList + QStringLiteral(" from ") + table +
           QStringLiteral(" where ") +
           textCondition(column, typed, partial, mode == kLinkedCustomers) +
           QStringLiteral(" order by ") + column;
}
