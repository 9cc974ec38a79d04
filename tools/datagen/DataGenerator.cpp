/*
 * Fills a Firebird database with made-up call-centre data for testing, drawing names, cities,
 * memos and staff from fixed tables and every random choice from one seeded engine. run() calls
 * the steps in a fixed order because each one fills a member list that a later step reads: masters
 * fills m_staff, m_types and m_results; postalCodes fills m_places; customers fills m_customers;
 * phoneBook fills m_numbers; calls fills m_calls, and receptions reads them all. Bulk rows go
 * through Batches, which commits every 20000 rows. After each bulk step the matching database
 * generator is moved past the last number used.
 */
#include "DataGenerator.h"

#include "data/FbConnection.h"
#include "data/FbStatement.h"
#include "data/FbTransaction.h"
#include "records/KanaForms.h"

#include <QElapsedTimer>
#include <algorithm>
#include <memory>

namespace {

// One name as written plus its reading; each table below pairs the two so a generated name and its
// reading always match.
struct Name
{
    const char* kanji;
    const char* reading; // hiragana
};

const Name kFamily[] = {
    {"佐藤", "さとう"},     {"鈴木", "すずき"},   {"高橋", "たかはし"}, {"田中", "たなか"},
    {"伊藤", "いとう"},     {"渡辺", "わたなべ"}, {"山本", "やまもと"}, {"中村", "なかむら"},
    {"小林", "こばやし"},   {"加藤", "かとう"},   {"吉田", "よしだ"},   {"山田", "やまだ"},
    {"佐々木", "ささき"},   {"山口", "やまぐち"}, {"松本", "まつもと"}, {"井上", "いのうえ"},
    {"木村", "きむら"},     {"林", "はやし"},     {"斎藤", "さいとう"}, {"清水", "しみず"},
    {"山崎", "やまざき"},   {"森", "もり"},       {"池田", "いけだ"},   {"橋本", "はしもと"},
    {"阿部", "あべ"},       {"石川", "いしかわ"}, {"山下", "やました"}, {"中島", "なかじま"},
    {"石井", "いしい"},     {"小川", "おがわ"},   {"前田", "まえだ"},   {"岡田", "おかだ"},
    {"長谷川", "はせがわ"}, {"藤田", "ふじた"},   {"後藤", "ごとう"},   {"近藤", "こんどう"},
    {"村上", "むらかみ"},   {"遠藤", "えんどう"}, {"青木", "あおき"},   {"坂本", "さかもと"},
};

const Name kGiven[] = {
    {"太郎", "たろう"},   {"花子", "はなこ"},   {"一郎", "いちろう"}, {"健太", "けんた"},
    {"翔太", "しょうた"}, {"大輔", "だいすけ"}, {"直樹", "なおき"},   {"美咲", "みさき"},
    {"陽子", "ようこ"},   {"恵子", "けいこ"},   {"裕子", "ゆうこ"},   {"由美", "ゆみ"},
    {"誠", "まこと"},     {"浩", "ひろし"},     {"学", "まなぶ"},     {"隆", "たかし"},
    {"明美", "あけみ"},   {"真由美", "まゆみ"}, {"智子", "ともこ"},   {"和也", "かずや"},
    {"拓也", "たくや"},   {"愛", "あい"},       {"結衣", "ゆい"},     {"蓮", "れん"},
    {"陽翔", "はると"},   {"葵", "あおい"},     {"さくら", "さくら"}, {"達也", "たつや"},
};

const Name kBusiness[] = {
    {"商店", "しょうてん"},   {"工務店", "こうむてん"},   {"建設", "けんせつ"},
    {"不動産", "ふどうさん"}, {"歯科医院", "しかいいん"}, {"美容室", "びようしつ"},
    {"自動車", "じどうしゃ"}, {"酒店", "さけてん"},       {"食堂", "しょくどう"},
};

struct City
{
    const char* pref;
    // Two-digit prefecture code, stored as PREF_CD and used as the first two digits of the
    // generated CITY_CD.
    const char* prefCd;
    const char* city;
    // Leading digits of a phone number; its length (two or three digits) decides how customers()
    // splits the rest of the number.
    const char* areaCode;
};

// Fourteen cities; postalCodes() makes twelve places for each of them, one per entry of kAreas, so
// there are 168 places.
const City kCities[] = {
    {"東京都", "13", "千代田区", "03"},        {"東京都", "13", "世田谷区", "03"},
    {"東京都", "13", "新宿区", "03"},          {"大阪府", "27", "大阪市北区", "06"},
    {"大阪府", "27", "堺市堺区", "072"},       {"神奈川県", "14", "横浜市中区", "045"},
    {"神奈川県", "14", "川崎市川崎区", "044"}, {"愛知県", "23", "名古屋市中区", "052"},
    {"福岡県", "40", "福岡市博多区", "092"},   {"北海道", "01", "札幌市中央区", "011"},
    {"宮城県", "04", "仙台市青葉区", "022"},   {"京都府", "26", "京都市中京区", "075"},
    {"兵庫県", "28", "神戸市中央区", "078"},   {"広島県", "34", "広島市中区", "082"},
};

const char* const kAreas[] = {"本町",   "栄町", "緑町", "中央", "旭町", "幸町",
                              "桜木町", "若葉", "東町", "西町", "南町", "北町"};

const char* const kMemos[] = {
    "見積もりの件で折り返し希望",
    "配達日時の変更。来週火曜の午前中に",
    "請求書の宛名について問い合わせ",
    "予約の確認（３名、１９時）",
    "担当者不在のため伝言をお預かり",
    "新規のお問い合わせ。資料送付済み",
    "修理の依頼。明日伺います",
    "O'Brien様より英語でのお問い合わせ",
    "「いつもの」注文。在庫確認のうえ連絡",
    "支払い方法の変更希望",
};

const char* const kTitles[] = {"見積依頼",   "注文",     "苦情",     "予約",
                               "問い合わせ", "修理依頼", "配達変更", "請求関係"};

// Columns are user id, display name and the AUTH value, which masters() parses with toInt.
const char* const kStaff[][3] = {
    {"u01", "佐藤 一郎", "1"}, {"u02", "鈴木 花子", "1"},    {"u03", "田中 健太", "1"},
    {"u04", "山本 美咲", "1"}, {"u05", "中村 誠", "1"},      {"u06", "小林 陽子", "1"},
    {"u07", "加藤 直樹", "1"}, {"u08", "吉田 由美", "9999"},
};

// The tables are UTF-8 literals, so each is converted with fromUtf8 before use.
QString str(const char* s)
{
    return QString::fromUtf8(s);
}

// A number of eight digits taken from i without repeats (i below 10^8).
QString eightDigits(qint64 i, qint64 multiplier)
{
    // The value is reduced modulo 10^8 and zero-padded to eight digits; for example, i = 1 with
    // multiplier 7919 gives 7919 + 12345678 = 12353597, which becomes "12353597".
    const qint64 v = (i * multiplier + 12345678) % 100000000;
    return QStringLiteral("%1").arg(v, 8, 10, QLatin1Char('0'));
}

// Commits every `batch` rows so a large run keeps little undo.
class Batches
{
public:
    // Opens a transaction and prepares the statement on it straight away, so add() can run from
    // the first row; finish() must be the last call because it releases the statement without
    // opening a new one.
    Batches(FbConnection& db, const QString& sql, int batch = 20000)
        : m_db(db), m_sql(sql), m_batch(batch)
    {
        open();
    }
    // Each call binds one row to the prepared statement; the 20000th, 40000th and later rows each
    // trigger a commit.
    void add(const QVariantList& values)
    {
        m_stmt->execute(*m_tr, values);
        if (++m_rows % m_batch == 0) {
            // The statement was prepared on the current transaction, so it is released before that
            // transaction commits and a fresh pair is opened for the next rows.
            m_stmt.reset();
            m_tr->commit();
            open();
        }
    }
    // Commits the rows since the last batch boundary; with no rows it commits an empty
    // transaction.
    void finish()
    {
        m_stmt.reset();
        m_tr->commit();
    }

private:
    void open()
    {
        m_tr = std::make_unique<FbTransaction>(m_db);
        m_stmt = std::make_unique<FbStatement>(*m_tr, m_sql);
    }
    FbConnection& m_db;
    QString m_sql;
    int m_batch;
    // Count of rows added so far across all batches, used only to find batch boundaries.
    qint64 m_rows = 0;
    std::unique_ptr<FbTransaction> m_tr;
    std::unique_ptr<FbStatement> m_stmt;
};

} // namespace

// The engine is seeded from scale.seed, so a given seed repeats the same sequence of choices;
// dates still follow the current clock and numbers follow the generator values.
DataGenerator::DataGenerator(FbConnection& db, const Scale& scale,
                             std::function<void(const QString&)> progress)
    : m_db(db), m_scale(scale), m_progress(std::move(progress)), m_rng(scale.seed)
{
}

// Returns a uniform index from 0 to n - 1 inclusive, so pick(3) gives 0, 1 or 2.
int DataGenerator::pick(int n)
{
    return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(m_rng));
}

bool DataGenerator::chance(double p)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_rng) < p;
}

void DataGenerator::report(const QString& what, qint64 done, qint64 total)
{
    // Sends a message on every 50000th row and on the last one; for example, with total 120000 the
    // messages come at 50000, 100000 and 120000.
    if (m_progress && (done == total || done % 50000 == 0))
        m_progress(QStringLiteral("%1 %2/%3").arg(what).arg(done).arg(total));
}

// Lists, for each of the 40 family names, 28 personal names joined by a full-width space, plus
// each of the 9 business kinds both plain and with the 株式会社 prefix, which share one reading: 40 ×
// (28 + 18) = 1840 pairs.
QList<QPair<QString, QString>> DataGenerator::allNames()
{
    QList<QPair<QString, QString>> out;
    for (const Name& fam : kFamily) {
        for (const Name& giv : kGiven)
            out.append({str(fam.kanji) + QStringLiteral("　") + str(giv.kanji),
                        str(fam.reading) + QStringLiteral("　") + str(giv.reading)});
        for (const Name& kind : kBusiness) {
            out.append({str(fam.kanji) + str(kind.kanji), str(fam.reading) + str(kind.reading)});
            out.append({QStringLiteral("株式会社") + str(fam.kanji) + str(kind.kanji),
                        str(fam.reading) + str(kind.reading)});
        }
    }
    return out;
}

// gen_id with an increment of 0 reads the generator's current value without advancing it.
qint64 DataGenerator::generatorValue(const QString& name)
{
    return m_db.select(QStringLiteral("select gen_id(%1, 0) as V from RDB$DATABASE").arg(name))
        .value(0, QStringLiteral("V"))
        .toLongLong();
}

// Sets the generator outright, so rows the application inserts later get numbers after the
// generated ones.
void DataGenerator::setGenerator(const QString& name, qint64 value)
{
    m_db.execute(QStringLiteral("SET GENERATOR %1 TO %2").arg(name).arg(value));
}

// Order matters: each step reads member lists filled by the steps before it.
void DataGenerator::run()
{
    masters();
    postalCodes();
    customers();
    phoneBook();
    calls();
    receptions();
}

// Inserts staff, accept types and results only where their ids are missing, so running it again
// adds no duplicates; it then loads the ids that later steps pick from.
void DataGenerator::masters()
{
    const auto count = [this](const QString& table) {
        return m_db.select(QStringLiteral("select count(*) as N from ") + table).toInt(0, "N");
    };
    // Takes at most scale.staff entries, capped at the eight rows of kStaff; a password like
    // "pass3" and a LISTID like "0003" both come from the position.
    for (int i = 0; i < m_scale.staff && i < static_cast<int>(std::size(kStaff)); ++i) {
        const QString id = str(kStaff[i][0]);
        m_staff << id;
        if (m_db.select(QStringLiteral("select 1 from USER_M where USERID = ?"), {id}).isEmpty()) {
            m_db.execute(QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH, LISTID, "
                                        "UPDT) values (?, ?, ?, ?, ?, CURRENT_TIMESTAMP)"),
                         {id, str(kStaff[i][1]), QStringLiteral("pass") + QString::number(i + 1),
                          str(kStaff[i][2]).toInt(),
                          QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'))});
        }
    }
    // "admin" is always a pick for USERID and staff fields, though it is never inserted here.
    m_staff << QStringLiteral("admin");
    const char* const types[] = {"問い合わせ", "注文", "苦情", "予約"};
    const char* const results[] = {"完了", "折り返し", "保留", "訪問予定"};
    for (int i = 0; i < 4; ++i) {
        // Ids run "0003" to "0006"; the same string is used as the type id, the result id and the
        // LIST_ID.
        const QString id = QStringLiteral("%1").arg(i + 3, 4, 10, QLatin1Char('0'));
        if (m_db.select(QStringLiteral("select 1 from ACCEPT_TYPE where TYPE_ID = ?"), {id})
                .isEmpty())
            m_db.execute(
                QStringLiteral("insert into ACCEPT_TYPE (TYPE_ID, TYPE_NAME, LIST_ID, UPDT) "
                               "values (?, ?, ?, CURRENT_TIMESTAMP)"),
                {id, str(types[i]), id});
        if (m_db.select(QStringLiteral("select 1 from ACCEPT_RESULT where RESULT_ID = ?"), {id})
                .isEmpty())
            m_db.execute(
                QStringLiteral("insert into ACCEPT_RESULT (RESULT_ID, RESULT_NAME, LIST_ID, "
                               "UPDT) values (?, ?, ?, CURRENT_TIMESTAMP)"),
                {id, str(results[i]), id});
    }
    // Reloads every undeleted type and result, including rows that already existed, rather than
    // only the four checked above.
    const FbResult t =
        m_db.select(QStringLiteral("select TYPE_ID from ACCEPT_TYPE where DEL_DT is null"));
    for (int i = 0; i < t.rowCount(); ++i)
        m_types << t.text(i, QStringLiteral("TYPE_ID"));
    const FbResult r =
        m_db.select(QStringLiteral("select RESULT_ID from ACCEPT_RESULT where DEL_DT is null"));
    for (int i = 0; i < r.rowCount(); ++i)
        m_results << r.text(i, QStringLiteral("RESULT_ID"));

    // Options are seeded only into an empty OPTION_M. Options 3 and 7 get choice rows "0001"
    // onward, which customers() writes into OPTION_03 (one of three) and OPTION_07 (one of two).
    if (count(QStringLiteral("OPTION_M")) == 0) {
        const char* const items[][2] = {{"会員番号", "n"},   {"入会日", "d"},   {"ランク", "m"},
                                        {"連絡時間帯", "t"}, {"最終来店", "e"}, {"趣味", "s"},
                                        {"DM送付", "m"},     {"紹介者", "s"}};
        for (int i = 0; i < static_cast<int>(std::size(items)); ++i) {
            m_db.execute(QStringLiteral("insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE, "
                                        "LIST_NO) values (?, ?, ?, ?)"),
                         {i + 1, str(items[i][0]), str(items[i][1]), i + 1});
        }
        const char* const ranks[] = {"ゴールド", "シルバー", "ブロンズ"};
        for (int i = 0; i < 3; ++i)
            m_db.execute(QStringLiteral("insert into OPTION_D_M (OPTION_ID, DID, DNAME, LIST_ID) "
                                        "values (3, ?, ?, ?)"),
                         {QStringLiteral("000%1").arg(i + 1), str(ranks[i]),
                          QStringLiteral("000%1").arg(i + 1)});
        m_db.execute(
            QStringLiteral("insert into OPTION_D_M (OPTION_ID, DID, DNAME, LIST_ID) values "
                           "(7, '0001', '要', '0001')"));
        m_db.execute(
            QStringLiteral("insert into OPTION_D_M (OPTION_ID, DID, DNAME, LIST_ID) values "
                           "(7, '0002', '不要', '0002')"));
    }
}

void DataGenerator::postalCodes()
{
    // One postal code per city and area; the customer addresses use them, so the zip search
    // finds them.
    int n = 0;
    for (const City& c : kCities) {
        ++n;
        int a = 0;
        for (const char* area : kAreas) {
            // The zip is three digits from the city position and four from the area position; for
            // example, the first city and first area give 100 + 37 = 137 and 1000, so "1371000",
            // and the last city and area give "6182221".
            const QString zip = QStringLiteral("%1%2")
                                    .arg(100 + n * 37, 3, 10, QLatin1Char('0'))
                                    .arg(1000 + a * 111, 4, 10, QLatin1Char('0'));
            m_places.append({zip, str(c.pref), str(c.city), str(area), str(c.areaCode)});
            ++a;
        }
    }
    // m_places is filled whatever happens next; the master tables are written only when PREF_M
    // exists and POST_M is still empty.
    const bool haveTables =
        !m_db.select(
                 QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'PREF_M'"))
             .isEmpty();
    if (!haveTables ||
        m_db.select(QStringLiteral("select count(*) as N from POST_M")).toInt(0, "N") > 0)
        return;
    // All prefecture, city and postal rows go in one transaction, committed at the end.
    FbTransaction tr(m_db);
    QStringList prefs, cities;
    int cityNo = 0;
    for (const City& c : kCities) {
        ++cityNo;
        // A prefecture code plus a three-digit city counter, for example "13" and city 1 give
        // "13001".
        const QString cityCd =
            QStringLiteral("%1%2").arg(str(c.prefCd)).arg(cityNo, 3, 10, QLatin1Char('0'));
        if (!prefs.contains(str(c.prefCd))) {
            prefs << str(c.prefCd);
            tr.execute(QStringLiteral("insert into PREF_M (PREF_CD, PREF_NAME) values (?, ?)"),
                       {str(c.prefCd), str(c.pref)});
        }
        tr.execute(QStringLiteral("insert into CITY_M (CITY_CD, CITY_NAME) values (?, ?)"),
                   {cityCd, str(c.city)});
        // Places are matched to this city by city name, so each city gets its twelve area rows.
        for (const Place& p : std::as_const(m_places)) {
            if (p.city == str(c.city)) {
                tr.execute(
                    QStringLiteral("insert into POST_M (POST_NO, AREA_NAME, CITY_CD, PREF_CD) "
                                   "values (?, ?, ?, ?)"),
                    {p.zip, p.area, cityCd, str(c.prefCd)});
            }
        }
    }
    tr.commit();
}

void DataGenerator::customers()
{
    // Numbering starts one past the generator's current value, and the generator is moved to the
    // last number at the end of the step.
    const qint64 first = generatorValue(QStringLiteral("SEQ_CUST_NO")) + 1;
    Batches b(m_db,
              QStringLiteral(
                  "insert into CUSTOMER (CUST_NO, CUST_NAME, CUST_KANA, BIRTH_DT, SEX, CUST_TEL, "
                  "CUST_TEL_NON, "
                  "FAX_NO, FAX_NO_NON, ZIP_CD, ADDRESS, MAP_URL, EMAIL, HP_URL, USERID, OTHERS, "
                  "OPTION_01, "
                  "OPTION_02, OPTION_03, OPTION_04, OPTION_05, OPTION_06, OPTION_07, OPTION_08, "
                  "UPDT) values "
                  "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QDate today = QDate::currentDate();
    const char* const hobbies[] = {"釣り", "ゴルフ", "園芸", "料理", "旅行", "読書", ""};
    for (int i = 0; i < m_scale.customers; ++i) {
        const qint64 no = first + i;
        const Name& fam = kFamily[pick(static_cast<int>(std::size(kFamily)))];
        // A negative kanaForm cycles the reading through forms 0, 1 and 2 by row; any other value
        // uses one form for every row.
        const int form = m_scale.kanaForm >= 0 ? m_scale.kanaForm : i % 3;
        QString name, reading;
        int sex = 0;
        QDateTime birth;
        // About one customer in five is a business, with the 株式会社 prefix half of the time;
        // businesses get no sex and no birth date.
        if (chance(0.2)) {
            const Name& kind = kBusiness[pick(static_cast<int>(std::size(kBusiness)))];
            name = (chance(0.5) ? QStringLiteral("株式会社") : QString()) + str(fam.kanji) +
                   str(kind.kanji);
            reading = str(fam.reading) + str(kind.reading);
        } else {
            const Name& giv = kGiven[pick(static_cast<int>(std::size(kGiven)))];
            name = str(fam.kanji) + QStringLiteral("　") + str(giv.kanji);
            reading = str(fam.reading) + QStringLiteral("　") + str(giv.reading);
            // For people the SEX value is 0, 1 or 2, and about 60% get a birth date from 1940 to
            // 2004; days run only to 28, so every month gives a valid date.
            sex = pick(3);
            if (chance(0.6))
                birth = QDate(1940 + pick(65), 1 + pick(12), 1 + pick(28)).startOfDay();
        }
        const Place& place = m_places.at(pick(static_cast<int>(m_places.size())));
        // The eight digits come from the customer number, so different customers get different
        // numbers within a run.
        const QString digits = eightDigits(no, 7919);
        QString tel;
        // With digits "12353597", area "03" gives "03-1235-3597" and area "072" drops the first
        // digit to give "072-235-3597"; in both cases the number is ten digits long.
        if (place.areaCode.size() == 2)
            tel = place.areaCode + QLatin1Char('-') + digits.left(4) + QLatin1Char('-') +
                  digits.mid(4);
        else
            tel = place.areaCode + QLatin1Char('-') + digits.mid(1, 3) + QLatin1Char('-') +
                  digits.mid(4);
        // The dashless form is stored as CUST_TEL_NON and becomes the customer's key in the phone
        // book.
        const QString key = QString(tel).remove(QLatin1Char('-'));
        // A personal name always contains the full-width space, so a name without one, or with
        // 株式会社, counts as a business.
        const bool business =
            name.contains(QStringLiteral("株式会社")) || !name.contains(QStringLiteral("　"));
        QString fax;
        if (business && chance(0.7)) {
            fax = tel;
            // The fax repeats the phone number with its last digit raised by one, wrapping 9 to 0;
            // for example, ...3597 becomes ...3598. Non-business rows get an empty fax.
            fax[fax.size() - 1] = QChar(u'0' + (fax.at(fax.size() - 1).digitValue() + 1) % 10);
        }
        const QString address =
            place.pref + place.city + place.area +
            QStringLiteral("%1丁目%2番%3号").arg(1 + pick(5)).arg(1 + pick(20)).arg(1 + pick(15));
        // "1371000" is stored as "137-1000".
        const QString zip = place.zip.left(3) + QLatin1Char('-') + place.zip.mid(3);
        const QString others =
            chance(0.3) ? str(kMemos[pick(static_cast<int>(std::size(kMemos)))]) : QString();
        // The order must match the 25 columns of the insert. OPTION_01 to OPTION_08 follow the
        // OPTION_M rows in order, for example "M0000001" for customer 1. The empty hobby entry
        // leaves about one row in seven blank.
        QVariantList v{
            no,
            name,
            KanaForms::inForm(reading, form),
            birth.isValid() ? QVariant(birth) : QVariant(),
            sex,
            tel,
            key,
            fax,
            QString(fax).remove(QLatin1Char('-')),
            zip,
            address,
            QString(),
            chance(0.5) ? QStringLiteral("c%1@example.jp").arg(no) : QString(),
            business && chance(0.4) ? QStringLiteral("https://example.jp/%1/").arg(no) : QString(),
            m_staff.at(pick(static_cast<int>(m_staff.size()))),
            others,
            QStringLiteral("M%1").arg(no, 7, 10, QLatin1Char('0')),
            today.addDays(-pick(365 * 10)).toString(QStringLiteral("yyyy/MM/dd")),
            QStringLiteral("000%1").arg(1 + pick(3)),
            QStringLiteral("%1:00").arg(9 + pick(9), 2, 10, QLatin1Char('0')),
            today.addDays(-pick(700)).toString(QStringLiteral("yyyy/MM/dd")) +
                QStringLiteral(" %1:%2").arg(10 + pick(9)).arg(pick(60), 2, 10, QLatin1Char('0')),
            str(hobbies[pick(static_cast<int>(std::size(hobbies)))]),
            QStringLiteral("000%1").arg(1 + pick(2)),
            chance(0.1) ? QString(str(kFamily[pick(static_cast<int>(std::size(kFamily)))].kanji) +
                                  QStringLiteral("様"))
                        : QString(),
            QDateTime::currentDateTime()};
        b.add(v);
        // The list keeps the reading in form 1 whatever form went into CUSTOMER; phoneBook() uses
        // it by index.
        m_customers.append({static_cast<int>(no), key, name, KanaForms::inForm(reading, 1)});
        report(QStringLiteral("顧客"), i + 1, m_scale.customers);
    }
    b.finish();
    // With no customers the generator is left as it was, which already equals first - 1.
    if (m_scale.customers > 0)
        setGenerator(QStringLiteral("SEQ_CUST_NO"), first + m_scale.customers - 1);
}

void DataGenerator::phoneBook()
{
    Batches b(m_db,
              QStringLiteral("insert into TELS (TEL_NO, CUST_TEL_NON, CALLER, READ_NAME, UPDT) "
                             "values (?, ?, ?, ?, CURRENT_TIMESTAMP)"));
    // About 90% of the entries are customer landlines, limited by the number of customers. For
    // example, tels = 1000 with 500 customers gives owned = min(500, 900) = 500, rest = 500 and
    // mobiles = 333.
    const int owned = std::min<int>(static_cast<int>(m_customers.size()),
                                    static_cast<int>(m_scale.tels * 0.9 + 0.5));
    const int rest = m_scale.tels - owned;
    const int mobiles = rest * 2 / 3;
    int done = 0;
    // The current log generator value varies the mobile numbers between runs on the same database.
    const qint64 salt = generatorValue(QStringLiteral("SEQ_LOG_NO"));
    // Landlines are appended to m_numbers first, so the low indices that calls() favours belong to
    // customers.
    for (int i = 0; i < owned; ++i) {
        const Customer& c = m_customers.at(i);
        b.add({c.key, c.key, c.name, c.reading});
        m_numbers.append({c.key, i});
        report(QStringLiteral("電話帳"), ++done, m_scale.tels);
    }
    const char* const prefixes[] = {"090", "080", "070"};
    for (int i = 0; i < rest; ++i) {
        // The prefix cycles 090, 080, 070 by position; the eight digits come from the salt and
        // position.
        const QString tel = str(prefixes[i % 3]) + eightDigits(salt + i + 1, 104729);
        // The first two thirds of the mobiles belong to random customers; the rest, and all of
        // them when there are no customers, have no owner and record -1.
        if (i < mobiles && !m_customers.isEmpty()) {
            const int owner = pick(static_cast<int>(m_customers.size()));
            const Customer& c = m_customers.at(owner);
            b.add({tel, c.key, c.name + QStringLiteral("（携帯）"), c.reading});
            m_numbers.append({tel, owner});
        } else {
            // An unowned number gets a family name plus さん as both caller and reading.
            const Name& fam = kFamily[pick(static_cast<int>(std::size(kFamily)))];
            b.add({tel, QString(), str(fam.kanji) + QStringLiteral("さん"),
                   str(fam.reading) + QStringLiteral("さん")});
            m_numbers.append({tel, -1});
        }
        report(QStringLiteral("電話帳"), ++done, m_scale.tels);
    }
    b.finish();
}

void DataGenerator::calls()
{
    if (m_scale.calls <= 0)
        return;
    // Times first, in order, so the call numbers follow the clock as they do in use.
    const QDateTime end = QDateTime::currentDateTime();
    const QDateTime start = end.addYears(-m_scale.years);
    const qint64 span = start.secsTo(end);
    QList<QDateTime> times;
    times.reserve(m_scale.calls);
    // Relative weights for hours 0 to 23: none before 7 or after 21, with the peak at 10.
    std::discrete_distribution<int> hours(
        {0, 0, 0, 0, 0, 0, 0, 1, 3, 10, 14, 13, 8, 11, 13, 12, 10, 7, 4, 2, 1, 1, 0, 0});
    while (times.size() < m_scale.calls) {
        // A random moment in the span supplies the date, and the time of day is then replaced.
        QDateTime t = start.addSecs(std::uniform_int_distribution<qint64>(0, span)(m_rng));
        const int dow = t.date().dayOfWeek();
        // Qt numbers Sunday 7 and Saturday 6; Sundays are kept 20% of the time and Saturdays 50%,
        // so weekend calls are rarer.
        if (dow == 7 && !chance(0.2))
            continue;
        if (dow == 6 && !chance(0.5))
            continue;
        t.setTime(QTime(hours(m_rng), pick(60), pick(60)));
        // Replacing the time can put today's draw after now, so such draws are skipped.
        if (t > end)
            continue;
        times.append(t);
    }
    // Sorting lets LOG_NO, given in loop order, rise with the call time.
    std::sort(times.begin(), times.end());

    const qint64 first = generatorValue(QStringLiteral("SEQ_LOG_NO")) + 1;
    Batches b(m_db, QStringLiteral("insert into LOG (LOG_NO, DT_FROM, TEL_NO, TEL_TYPE, DT_TO, "
                                   "TEL_TERM, TEL_MEMO, TEL_TIME, PORT_NO) values (?, ?, ?, ?, "
                                   "null, '0:00:00', ?, 0, ?)"));
    // A few regular callers make most of the calls.
    const int numbers = static_cast<int>(m_numbers.size());
    // With p = min(0.5, 50 / numbers), 1000 numbers give p = 0.05 and a mean index of 19, so a few
    // low-index numbers get many calls.
    std::geometric_distribution<int> regular(numbers > 0 ? std::min(0.5, 50.0 / numbers) : 0.5);
    QStringList unknown;
    // Two hundred mobile numbers not in the phone book, built with their own offset and
    // multiplier; calls to them record number -1.
    for (int i = 0; i < 200; ++i)
        unknown << QStringLiteral("090") + eightDigits(first + 500000 + i, 15485863);
    const int ports[] = {5678, 1234};
    m_calls.reserve(m_scale.calls);
    for (int i = 0; i < m_scale.calls; ++i) {
        int number = -1;
        QString tel;
        if (numbers > 0 && chance(0.85)) {
            // For 85% of calls a known number is used, half from the geometric draw clamped to the
            // last index and half uniform.
            number = chance(0.5) ? std::min(regular(m_rng), numbers - 1) : pick(numbers);
            tel = m_numbers.at(number).telNo;
        } else {
            tel = unknown.at(pick(static_cast<int>(unknown.size())));
        }
        // About 88% of calls are incoming; the rest are outgoing.
        const bool incoming = chance(0.88);
        QString memo;
        if (chance(0.15))
            memo = str(kMemos[pick(static_cast<int>(std::size(kMemos)))]);
        const qint64 logNo = first + i;
        b.add({logNo, times.at(i), tel, incoming ? QStringLiteral("着信") : QStringLiteral("発信"),
               memo, ports[pick(2)]});
        // m_calls keeps the number index, so receptions() can find the customer behind a call.
        m_calls.append({static_cast<int>(logNo), times.at(i), number});
        report(QStringLiteral("通話履歴"), i + 1, m_scale.calls);
    }
    b.finish();
    // The LOG generator is moved past the last call number.
    setGenerator(QStringLiteral("SEQ_LOG_NO"), first + m_scale.calls - 1);
}

void DataGenerator::receptions()
{
    if (m_scale.accepts <= 0 || m_calls.isEmpty())
        return;
    const qint64 first = generatorValue(QStringLiteral("SEQ_ACCEPT_NO")) + 1;
    Batches b(m_db,
              QStringLiteral("insert into ACCEPT_T (ACT_NO, ACT_DT, USERID, TYPE_ID, RESULT_ID, "
                             "TITLE, CONTENT, LOG_NO, CUST_NO, UPUSERID, UPDT) values (?, ?, ?, "
                             "?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < m_scale.accepts; ++i) {
        // Each reception refers to a random call, so one call can have several receptions or none.
        const Call& call = m_calls.at(pick(static_cast<int>(m_calls.size())));
        // The reception time is 60 to 1859 seconds after the call started.
        const QDateTime when = call.from.addSecs(60 + pick(1800));
        QVariant custNo;
        // CUST_NO is filled only when the call came from a phone-book number with an owner;
        // otherwise the empty QVariant stores null.
        if (call.number >= 0 && m_numbers.at(call.number).customer >= 0)
            custNo = m_customers.at(m_numbers.at(call.number).customer).no;
        const QString staff = m_staff.at(pick(static_cast<int>(m_staff.size())));
        const QString title = str(kTitles[pick(static_cast<int>(std::size(kTitles)))]);
        // The same staff id goes into USERID and UPUSERID, and CONTENT is the title, a full-width
        // colon and a memo.
        b.add(
            {first + i, when, staff, m_types.at(pick(static_cast<int>(m_types.size()))),
             m_results.at(pick(static_cast<int>(m_results.size()))), title,
             title + QStringLiteral("：") + str(kMemos[pick(static_cast<int>(std::size(kMemos)))]),
             call.logNo, custNo, staff, when});
        report(QStringLiteral("対応履歴"), i + 1, m_scale.accepts);
    }
    b.finish();
    // The accept generator is moved past the last ACT_NO used.
    setGenerator(QStringLiteral("SEQ_ACCEPT_NO"), first + m_scale.accepts - 1);
}
