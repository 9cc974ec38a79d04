/*
 * Keeps customers, phone-book entries and reception records in memory so that searches need no
 * statement. Every text goes once into a TextPool, an open-addressing hash over one character
 * block, and each row holds pool ids for its shown and folded texts. loadSome() reads the tables
 * in keyed chunks of kChunk rows, phase by phase. catchUp() later rereads the rows whose record
 * version is at or above the saved transaction mark, replaces them by key, and drops rows the
 * tables no longer hold. A search folds the typed text, tests each distinct text once through
 * Matcher, and sorts the hits by the shown column.
 */
#include "records/SearchIndex.h"

#include "app/OpLog.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "records/SearchFold.h"

#include <QElapsedTimer>
#include <QHashFunctions>
#include <QSet>
#include <algorithm>
#include <malloc.h>

namespace {

// Rows read per statement while loading, so that the rows in transit stay small.
constexpr int kChunk = 2000;
// CUST_NO values from 0 up to this are found through a table, others through a hash.
constexpr int kDirectCustNo = 16 * 1024 * 1024;

// One index per data module. The constructor registers itself here, and the destructor removes the
// entry only while it still points to itself. A function-local static is built on first use.
QHash<const TdmCmn*, SearchIndex*>& registry()
{
    static QHash<const TdmCmn*, SearchIndex*> r;
    return r;
}

const QString kCustomerColumns = QStringLiteral(
    "CUST_NO, CUST_TEL_NON, CUST_NAME, CUST_KANA, FAX_NO_NON, ZIP_CD, ADDRESS, EMAIL, OTHERS, "
    "CUST_TEL, FAX_NO, DEL_DT");
// The order must match CustomerItem, because readCustomers indexes these names by item number.
const char* const kCustomerFields[] = {"CUST_TEL_NON", "CUST_NAME", "CUST_KANA", "FAX_NO_NON",
                                       "ZIP_CD",       "ADDRESS",   "EMAIL",     "OTHERS"};
// The order must match PhoneBookItem.
const char* const kTelsFields[] = {"TEL_NO", "CUST_TEL_NON", "CALLER", "READ_NAME"};

// Stored values and typed text both go through this one choice, so folded forms compare like with
// like.
QString foldItem(bool number, const QString& text)
{
    return number ? SearchFold::number(text) : SearchFold::text(text);
}

} // namespace

// ---- TextPool ----

SearchIndex::TextPool::TextPool()
{
    clear();
}

void SearchIndex::TextPool::clear()
{
    m_chars.clear();
    // Offsets {0, 0} make text 0 the empty span [0, 0). Then size() is 1 and real texts get ids
    // from 1.
    m_starts.assign(2, 0); // text 0: empty
    // The slot count must stay a power of two, because the probe start is hash & mask. A slot
    // holds id + 1, so 0 marks an empty slot.
    m_slots.assign(1024, 0);
}

// Doubling changes the mask, so every stored text is placed again. Id 0 is skipped because add
// never puts the empty text in the table.
void SearchIndex::TextPool::grow()
{
    std::vector<std::uint32_t> grown(m_slots.size() * 2, 0);
    const std::size_t mask = grown.size() - 1;
    for (std::uint32_t id = 1; id < size(); ++id) {
        std::size_t i = qHash(at(id)) & mask;
        while (grown[i] != 0)
            i = (i + 1) & mask;
        grown[i] = id + 1;
    }
    m_slots.swap(grown);
}

std::uint32_t SearchIndex::TextPool::add(QStringView text)
{
    if (text.isEmpty())
        return 0;
    // This keeps the table at most half full, so a probe always reaches an empty slot. With 1024
    // slots the table grows once size() reaches 512.
    if ((size() + 1) * 2 > m_slots.size())
        grow();
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = qHash(text) & mask;
    // This is linear probing. A text equal to the stored one returns its id, so equal texts always
    // share one id. Matcher, keyMatches and the held maps rely on that.
    while (m_slots[i] != 0) {
        const std::uint32_t id = m_slots[i] - 1;
        if (at(id) == text)
            return id;
        i = (i + 1) & mask;
    }
    // Appending may reallocate m_chars, so views taken from at() before an add must not be used
    // after it.
    const std::uint32_t id = size();
    m_chars.insert(m_chars.end(), text.utf16(), text.utf16() + text.size());
    m_starts.push_back(static_cast<std::uint32_t>(m_chars.size()));
    m_slots[i] = id + 1;
    return id;
}

// m_slots keeps its size, because catch-up still adds texts through it.
void SearchIndex::TextPool::shrink()
{
    m_chars.shrink_to_fit();
    m_starts.shrink_to_fit();
}

// This counts reserved capacity, not used length.
std::size_t SearchIndex::TextPool::memoryBytes() const
{
    return m_chars.capacity() * sizeof(char16_t) + m_starts.capacity() * sizeof(std::uint32_t) +
           m_slots.capacity() * sizeof(std::uint32_t);
}

// ---- Matcher ----

class SearchIndex::Matcher
{
public:
    // m_known has one entry per id existing now, so no text may be added to the pool while a
    // Matcher is in use.
    Matcher(const TextPool& pool, QString folded, bool partial)
        : m_pool(pool), m_needle(std::move(folded)), m_partial(partial),
          m_known(pool.size(), kUnknown)
    {
    }
    // The result is cached per id. If thousands of customers share the empty OTHERS text (id 0),
    // it is compared once. partial means "contains"; otherwise the text must start with the
    // needle.
    bool operator()(std::uint32_t id)
    {
        std::int8_t& k = m_known[id];
        if (k == kUnknown) {
            const QStringView text = m_pool.at(id);
            k = (m_partial ? text.contains(m_needle) : text.startsWith(m_needle)) ? 1 : 0;
        }
        return k == 1;
    }

private:
    static constexpr std::int8_t kUnknown = -1;
    const TextPool& m_pool;
    QString m_needle;
    bool m_partial;
    std::vector<std::int8_t> m_known;
};

// ---- SearchIndex ----

SearchIndex::SearchIndex(TdmCmn& db) : m_db(db)
{
    // A second index for the same module replaces the entry.
    registry().insert(&db, this);
}

SearchIndex::~SearchIndex()
{
    if (registry().value(&m_db) == this)
        registry().remove(&m_db);
}

// Returns null when no index was made for the module.
SearchIndex* SearchIndex::of(const TdmCmn& db)
{
    return registry().value(&db);
}

// The name maps are left as they are here; readMasters clears each map before refilling it.
void SearchIndex::clearAll()
{
    m_pool.clear();
    m_customers.clear();
    m_customerAt.clear();
    m_customerAtFar.clear();
    m_tels.clear();
    m_accepts.clear();
    m_loaded = false;
    m_phase = Phase::Idle;
}

// This is the oldest transaction still active. Rows written by it or any later transaction carry a
// record version at or above this number, so the next catch-up reads them. An empty result gives
// "0", which rereads every row.
QString SearchIndex::oldestActiveMark()
{
    const FbResult r =
        m_db.query(QStringLiteral("select MON$OLDEST_ACTIVE as T from MON$DATABASE"));
    return r.isEmpty() ? QStringLiteral("0") : r.text(0, QStringLiteral("T"));
}

// An exception leaves m_phase as it was, so a later call resumes from the failed chunk.
void SearchIndex::load()
{
    while (!loadSome()) {
    }
}

bool SearchIndex::loadSome()
{
    if (m_loaded)
        return true;
    // A fresh load begins only from Idle. The write count and the mark are taken before any row is
    // read, so writes made during the load are caught up later.
    if (m_phase == Phase::Idle) {
        writeLog(QStringLiteral("SearchIndex.load begin"));
        clearAll();
        m_loadClock.start();
        // Rows written from here on are read again by the first catch-up.
        m_seenWrites = m_db.writeCount();
        m_mark = oldestActiveMark();
        m_stale = false;
        m_phase = Phase::Customers;
        m_after.clear();
    }
    // One chunk by key; a chunk shorter than kChunk was the last of its table.
    switch (m_phase) {
    // Keyset paging: each statement reads the rows above the last key read, in key order. The
    // first chunk starts from the fixed lower bound.
    case Phase::Customers: {
        const std::size_t before = m_customers.size();
        readCustomers(QStringLiteral("CUST_NO > %1 order by CUST_NO")
                          .arg(m_after.isEmpty() ? QStringLiteral("-2147483647") : m_after));
        // Example: 4500 customers are read as 2000, 2000 and 500 rows, and the 500 ends the phase.
        // With exactly 4000, a third statement returns 0 rows and ends it.
        if (m_customers.size() - before < static_cast<std::size_t>(kChunk)) {
            m_phase = Phase::Tels;
            m_after.clear();
        } else {
            // Rows come in CUST_NO order, so the last one pushed carries the highest key read so
            // far.
            m_after = QString::number(m_customers.back().custNo);
        }
        return false;
    }
    case Phase::Tels: {
        const std::size_t before = m_tels.size();
        // Phone-book entries are paged by the TEL_NO text, passed as a quoted SQL literal.
        readTels(QStringLiteral("TEL_NO > ") + QuoteSql(m_after) +
                 QStringLiteral(" order by TEL_NO"));
        if (m_tels.size() - before < static_cast<std::size_t>(kChunk)) {
            m_phase = Phase::Accepts;
            m_after.clear();
        } else {
            // The next chunk starts after the TEL_NO shown for the last entry read.
            m_after = m_pool.at(m_tels.back().shown[TelNo]).toString();
        }
        return false;
    }
    case Phase::Accepts: {
        const std::size_t before = m_accepts.size();
        readAccepts(QStringLiteral("a.ACT_NO > %1 order by a.ACT_NO")
                        .arg(m_after.isEmpty() ? QStringLiteral("-2147483647") : m_after));
        if (m_accepts.size() - before < static_cast<std::size_t>(kChunk))
            m_phase = Phase::Finish;
        else
            m_after = QString::number(m_accepts.back().actNo);
        return false;
    }
    // Finish falls through to the closing work. Idle cannot get here, because the Idle block above
    // sets Customers.
    case Phase::Finish:
    case Phase::Idle:
        break;
    }
    // The masters are read once, after all rows. The shrinks then release the spare capacity left
    // by growing vectors.
    readMasters();
    m_pool.shrink();
    m_customers.shrink_to_fit();
    m_tels.shrink_to_fit();
    m_accepts.shrink_to_fit();
    // The rows in transit were many small blocks; give their memory back.
    malloc_trim(0);
    m_loaded = true;
    m_phase = Phase::Idle;
    writeLog(QStringLiteral("SearchIndex.load end customers=%1 tels=%2 accepts=%3 ms=%4")
                 .arg(m_customers.size())
                 .arg(m_tels.size())
                 .arg(m_accepts.size())
                 .arg(m_loadClock.elapsed()));
    return true;
}

// Before the first full load this blocks until everything is read. Afterwards it does nothing
// unless markStale() was called or this module wrote since the last look.
void SearchIndex::catchUp()
{
    if (!m_loaded) {
        load();
        return;
    }
    if (!m_stale && m_seenWrites == m_db.writeCount())
        return;
    writeLog(QStringLiteral("SearchIndex.catchUp since ") + m_mark);
    // The old mark bounds this read. The new mark is taken before reading, so a row committed
    // during the read is read again next time rather than missed.
    const QString since = m_mark;
    m_seenWrites = m_db.writeCount();
    m_mark = oldestActiveMark();
    m_stale = false;
    // For example, a mark of "1200" reads the rows with RDB$RECORD_VERSION >= 1200. There is no
    // "order by", so the read is not chunked.
    const QString changed = QStringLiteral("RDB$RECORD_VERSION >= ") + since;
    readCustomers(changed);
    readTels(changed);
    readAccepts(QStringLiteral("a.") + changed);
    readMasters();
    dropMissing();
}

void SearchIndex::readCustomers(const QString& where)
{
    // Load clauses carry "order by" and catch-up clauses do not. Only loads are limited to kChunk
    // rows.
    const bool chunked = where.contains(QLatin1String("order by"));
    const FbResult r =
        m_db.query(QStringLiteral("select ") +
                   (chunked ? QStringLiteral("first %1 ").arg(kChunk) : QString()) +
                   kCustomerColumns + QStringLiteral(" from CUSTOMER where ") + where);
    int at[CustomerItems];
    for (int f = 0; f < CustomerItems; ++f)
        at[f] = r.columnIndex(QLatin1String(kCustomerFields[f]));
    const int no = r.columnIndex(QStringLiteral("CUST_NO"));
    const int tel = r.columnIndex(QStringLiteral("CUST_TEL"));
    const int fax = r.columnIndex(QStringLiteral("FAX_NO"));
    const int del = r.columnIndex(QStringLiteral("DEL_DT"));
    for (int i = 0; i < r.rowCount(); ++i) {
        Customer c;
        c.custNo = r.value(i, no).toInt();
        // Deleted customers stay in the index and are found by customer searches; only accepts()
        // leaves them out.
        c.deleted = !r.value(i, del).isNull();
        for (int f = 0; f < CustomerItems; ++f) {
            const QString text = r.value(i, at[f]).toString();
            const bool number = isNumberItem(static_cast<CustomerItem>(f));
            // Only the first 50 characters of OTHERS are kept for display. The folded form comes
            // from the whole text, so matches beyond 50 characters are still found.
            c.shown[f] = m_pool.add(f == Others ? QStringView(text).left(50) : QStringView(text));
            // When folding changes nothing, the pool returns the shown text's id again and no
            // characters are added.
            c.folded[f] = m_pool.add(foldItem(number, text));
        }
        // CUST_TEL and FAX_NO as written are kept folded beside the _NON columns, so either form
        // is found.
        c.telFolded = m_pool.add(SearchFold::number(r.value(i, tel).toString()));
        c.faxFolded = m_pool.add(SearchFold::number(r.value(i, fax).toString()));
        // An existing CUST_NO is overwritten in place; a new one is appended.
        putCustomer(c);
    }
}

void SearchIndex::readTels(const QString& where)
{
    const bool chunked = where.contains(QLatin1String("order by"));
    const FbResult r = m_db.query(
        QStringLiteral("select ") +
        (chunked ? QStringLiteral("first %1 ").arg(kChunk) : QString()) +
        QStringLiteral("TEL_NO, CUST_TEL_NON, CALLER, READ_NAME from TELS where ") + where);
    int at[PhoneBookItems];
    for (int f = 0; f < PhoneBookItems; ++f)
        at[f] = r.columnIndex(QLatin1String(kTelsFields[f]));
    // Rows written since the index was read replace the entry of the same number.
    QHash<std::uint32_t, std::size_t> held;
    // The map is built only on catch-up, when rows can repeat held ones. It is keyed by the TEL_NO
    // text id, and pool dedup makes equal ids mean equal numbers.
    if (m_loaded && r.rowCount() > 0) {
        for (std::size_t i = 0; i < m_tels.size(); ++i)
            held.insert(m_tels[i].shown[TelNo], i);
    }
    for (int i = 0; i < r.rowCount(); ++i) {
        Tels t;
        for (int f = 0; f < PhoneBookItems; ++f) {
            const QString text = r.value(i, at[f]).toString();
            t.shown[f] = m_pool.add(text);
            t.folded[f] = m_pool.add(foldItem(f == TelNo || f == TelCustTelNon, text));
        }
        // New entries are added to the map too, so a number returned twice replaces rather than
        // duplicates.
        if (const auto old = held.constFind(t.shown[TelNo]); old != held.cend()) {
            m_tels[*old] = t;
        } else {
            held.insert(t.shown[TelNo], m_tels.size());
            m_tels.push_back(t);
        }
    }
}

void SearchIndex::readAccepts(const QString& where)
{
    const bool chunked = where.contains(QLatin1String("order by"));
    const FbResult r = m_db.query(
        QStringLiteral("select ") +
        (chunked ? QStringLiteral("first %1 ").arg(kChunk) : QString()) +
        QStringLiteral("a.ACT_NO, a.CUST_NO, a.ACT_DT, a.TYPE_ID, a.RESULT_ID, a.USERID, "
                       "a.TITLE, a.CONTENT from ACCEPT_T a where ") +
        where);
    const int no = r.columnIndex(QStringLiteral("ACT_NO"));
    const int cust = r.columnIndex(QStringLiteral("CUST_NO"));
    const int dt = r.columnIndex(QStringLiteral("ACT_DT"));
    const int type = r.columnIndex(QStringLiteral("TYPE_ID"));
    const int result = r.columnIndex(QStringLiteral("RESULT_ID"));
    const int user = r.columnIndex(QStringLiteral("USERID"));
    const int title = r.columnIndex(QStringLiteral("TITLE"));
    const int content = r.columnIndex(QStringLiteral("CONTENT"));
    // Records written since the index was read replace the one of the same number.
    QHash<int, std::size_t> held;
    // On catch-up, existing records are found by ACT_NO and replaced.
    if (m_loaded && r.rowCount() > 0) {
        for (std::size_t i = 0; i < m_accepts.size(); ++i)
            held.insert(m_accepts[i].actNo, i);
    }
    for (int i = 0; i < r.rowCount(); ++i) {
        Accept a;
        a.actNo = r.value(i, no).toInt();
        const QVariant c = r.value(i, cust);
        // A null CUST_NO becomes -1.
        a.custNo = c.isNull() ? -1 : c.toInt();
        const QDateTime when = r.value(i, dt).toDateTime();
        // A missing or invalid date becomes 0 ms. Newest-first order then puts it after every
        // record dated after the epoch.
        a.when = when.isValid() ? when.toMSecsSinceEpoch() : 0;
        a.shownWhen = when;
        // IDs are kept as pool ids. The filters compare their text, and the master names are
        // looked up by the id.
        a.typeId = m_pool.add(r.value(i, type).toString());
        a.resultId = m_pool.add(r.value(i, result).toString());
        a.userId = m_pool.add(r.value(i, user).toString());
        const QString t = r.value(i, title).toString();
        const QString text = r.value(i, content).toString();
        a.title = m_pool.add(t);
        a.content = m_pool.add(text);
        // The folded forms exist only for matching; the list shows the texts as read.
        a.titleFolded = m_pool.add(SearchFold::text(t));
        a.contentFolded = m_pool.add(SearchFold::text(text));
        if (const auto old = held.constFind(a.actNo); old != held.cend()) {
            m_accepts[*old] = a;
        } else {
            held.insert(a.actNo, m_accepts.size());
            m_accepts.push_back(a);
        }
    }
}

// Each map is keyed by the pool id of the ID text. Because equal texts share one id, an Accept's
// typeId finds its name without a string compare.
void SearchIndex::readMasters()
{
    // Names of types, results and staff, deleted ones too (the lists join without the filter).
    const auto names = [this](const QString& sql, QHash<std::uint32_t, QString>& out) {
        out.clear();
        const FbResult r = m_db.query(sql);
        for (int i = 0; i < r.rowCount(); ++i)
            out.insert(m_pool.add(r.text(i, QStringLiteral("ID"))),
                       r.text(i, QStringLiteral("NAME")));
    };
    names(QStringLiteral("select TYPE_ID as ID, TYPE_NAME as NAME from ACCEPT_TYPE"), m_typeNames);
    names(QStringLiteral("select RESULT_ID as ID, RESULT_NAME as NAME from ACCEPT_RESULT"),
          m_resultNames);
    names(QStringLiteral("select USERID as ID, USERNM as NAME from USER_M"), m_userNames);
}

// This runs after the changed rows were read, so additions are already held and any deletion
// leaves the index larger than the table. The full key list is read only when the counts differ.
void SearchIndex::dropMissing()
{
    // Rows deleted elsewhere: the counts differ from the tables'; then the keys tell which.
    const auto count = [this](const QString& table) {
        return m_db.query(QStringLiteral("select count(*) as N from ") + table)
            .toInt(0, QStringLiteral("N"));
    };
    if (count(QStringLiteral("CUSTOMER")) != static_cast<int>(m_customers.size())) {
        const FbResult r = m_db.query(QStringLiteral("select CUST_NO from CUSTOMER"));
        QSet<int> live;
        for (int i = 0; i < r.rowCount(); ++i)
            live.insert(r.value(i, 0).toInt());
        // Erasing shifts positions, so both CUST_NO maps are rebuilt from scratch.
        std::erase_if(m_customers, [&](const Customer& c) { return !live.contains(c.custNo); });
        m_customerAt.clear();
        m_customerAtFar.clear();
        for (std::size_t i = 0; i < m_customers.size(); ++i)
            placeCustomer(i);
    }
    // Phone-book entries have no position map, so erasing them is enough.
    if (count(QStringLiteral("TELS")) != static_cast<int>(m_tels.size())) {
        const FbResult r = m_db.query(QStringLiteral("select TEL_NO from TELS"));
        QSet<QString> live;
        for (int i = 0; i < r.rowCount(); ++i)
            live.insert(r.value(i, 0).toString());
        std::erase_if(m_tels, [&](const Tels& t) {
            return !live.contains(m_pool.at(t.shown[TelNo]).toString());
        });
    }
    if (count(QStringLiteral("ACCEPT_T")) != static_cast<int>(m_accepts.size())) {
        const FbResult r = m_db.query(QStringLiteral("select ACT_NO from ACCEPT_T"));
        QSet<int> live;
        for (int i = 0; i < r.rowCount(); ++i)
            live.insert(r.value(i, 0).toInt());
        std::erase_if(m_accepts, [&](const Accept& a) { return !live.contains(a.actNo); });
    }
}

// CUST_NO from 0 to below kDirectCustNo uses the vector, where a number past its end is not found;
// any other number uses the hash. The pointer returned becomes invalid once m_customers grows.
const SearchIndex::Customer* SearchIndex::customerByNo(int custNo) const
{
    std::int32_t at = -1;
    if (custNo >= 0 && custNo < kDirectCustNo) {
        if (static_cast<std::size_t>(custNo) < m_customerAt.size())
            at = m_customerAt[static_cast<std::size_t>(custNo)];
    } else {
        at = m_customerAtFar.value(custNo, -1);
    }
    return at >= 0 ? &m_customers[static_cast<std::size_t>(at)] : nullptr;
}

// Resizing fills the gaps with -1. Placing CUST_NO 5 in an empty table gives six entries, with 0
// to 4 at -1. The vector reaches the highest direct CUST_NO, at 4 bytes each.
void SearchIndex::placeCustomer(std::size_t position)
{
    const int no = m_customers[position].custNo;
    const auto at = static_cast<std::int32_t>(position);
    if (no >= 0 && no < kDirectCustNo) {
        if (static_cast<std::size_t>(no) >= m_customerAt.size())
            m_customerAt.resize(static_cast<std::size_t>(no) + 1, -1);
        m_customerAt[static_cast<std::size_t>(no)] = at;
    } else {
        m_customerAtFar.insert(no, at);
    }
}

// Replacing in place keeps the position, so neither map needs a change.
void SearchIndex::putCustomer(const Customer& c)
{
    if (const Customer* old = customerByNo(c.custNo)) {
        m_customers[static_cast<std::size_t>(old - m_customers.data())] = c;
        return;
    }
    m_customers.push_back(c);
    placeCustomer(m_customers.size() - 1);
}

// Returns positions in m_customers. An out-of-range item, or text that is blank or folds to
// nothing, finds nothing. Catch-up runs before the needle is matched against the pool.
std::vector<std::uint32_t> SearchIndex::matchingCustomers(int item, const QString& typed,
                                                          bool partial)
{
    std::vector<std::uint32_t> found;
    if (item < 0 || item >= CustomerItems || typed.trimmed().isEmpty())
        return found;
    catchUp();
    const bool number = isNumberItem(static_cast<CustomerItem>(item));
    const QString needle = foldItem(number, typed);
    if (needle.isEmpty())
        return found;
    Matcher match(m_pool, needle, partial);
    // The number item: also the customers one of whose phone-book numbers matches.
    std::vector<bool> keyMatches;
    // Each phone-book entry whose folded TEL_NO matches marks the id of its folded representative
    // number. A customer whose folded CUST_TEL_NON has that id then counts as a hit. The vector is
    // indexed by pool id, which is valid because nothing is added during the search.
    if (item == CustTel) {
        keyMatches.assign(m_pool.size(), false);
        for (const Tels& t : m_tels) {
            if (t.folded[TelCustTelNon] != 0 && match(t.folded[TelNo]))
                keyMatches[t.folded[TelCustTelNon]] = true;
        }
    }
    for (std::size_t i = 0; i < m_customers.size(); ++i) {
        const Customer& c = m_customers[i];
        bool hit = match(c.folded[item]);
        if (!hit && item == CustTel)
            hit = match(c.telFolded) || keyMatches[c.folded[CustTel]];
        if (!hit && item == FaxNo)
            hit = match(c.faxFolded);
        if (hit)
            found.push_back(static_cast<std::uint32_t>(i));
    }
    // In the order of the searched column, as the statement orders them.
    std::sort(found.begin(), found.end(), [&](std::uint32_t a, std::uint32_t b) {
        const Customer& x = m_customers[a];
        const Customer& y = m_customers[b];
        const int c = m_pool.at(x.shown[item]).compare(m_pool.at(y.shown[item]));
        return c != 0 ? c < 0 : x.custNo < y.custNo;
    });
    return found;
}

// Each row lists the items in CustomerItem order, with CUST_NO last.
QList<QStringList> SearchIndex::customers(int item, const QString& typed, bool partial)
{
    QList<QStringList> rows;
    const std::vector<std::uint32_t> found = matchingCustomers(item, typed, partial);
    rows.reserve(static_cast<qsizetype>(found.size()));
    for (const std::uint32_t i : found) {
        const Customer& c = m_customers[i];
        QStringList row;
        row.reserve(CustomerItems + 1);
        for (int f = 0; f < CustomerItems; ++f)
            row << m_pool.at(c.shown[f]).toString();
        row << QString::number(c.custNo);
        rows << row;
    }
    return rows;
}

std::vector<int> SearchIndex::customerNos(int item, const QString& typed, bool partial)
{
    std::vector<int> out;
    for (const std::uint32_t i : matchingCustomers(item, typed, partial))
        out.push_back(m_customers[i].custNo);
    return out;
}

// This mirrors matchingCustomers without the number cross-match. Ties in the searched column are
// ordered by TEL_NO.
QList<QStringList> SearchIndex::phoneBook(int item, const QString& typed, bool partial)
{
    QList<QStringList> rows;
    if (item < 0 || item >= PhoneBookItems || typed.trimmed().isEmpty())
        return rows;
    catchUp();
    const QString needle = foldItem(item == TelNo || item == TelCustTelNon, typed);
    if (needle.isEmpty())
        return rows;
    Matcher match(m_pool, needle, partial);
    std::vector<std::uint32_t> found;
    for (std::size_t i = 0; i < m_tels.size(); ++i) {
        if (match(m_tels[i].folded[item]))
            found.push_back(static_cast<std::uint32_t>(i));
    }
    std::sort(found.begin(), found.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = m_pool.at(m_tels[a].shown[item]).compare(m_pool.at(m_tels[b].shown[item]));
        return c != 0 ? c < 0
                      : m_pool.at(m_tels[a].shown[TelNo]) < m_pool.at(m_tels[b].shown[TelNo]);
    });
    for (const std::uint32_t i : found) {
        QStringList row;
        for (int f = 0; f < PhoneBookItems; ++f)
            row << m_pool.at(m_tels[i].shown[f]).toString();
        rows << row;
    }
    return rows;
}

QList<AcceptRecord::ListRow> SearchIndex::accepts(const AcceptRecord::SearchFilter& f)
{
    catchUp();
    // With an empty text, or neither box ticked, the Matcher is built but never used.
    const bool byText = !f.text.isEmpty() && (f.inTitle || f.inContent);
    Matcher match(m_pool, SearchFold::text(f.text), true);
    // from is inclusive at its start of day, and to is exclusive at the start of the following
    // day. The same date for both selects that whole day.
    const qint64 from = f.from ? f.from->startOfDay().toMSecsSinceEpoch() : 0;
    const qint64 to = f.to ? f.to->addDays(1).startOfDay().toMSecsSinceEpoch() : 0;
    std::vector<const Accept*> found;
    for (const Accept& a : m_accepts) {
        if ((f.from && a.when < from) || (f.to && a.when >= to))
            continue;
        if (f.custNo >= 0 && a.custNo != f.custNo)
            continue;
        if (!f.typeId.isEmpty() && m_pool.at(a.typeId) != f.typeId)
            continue;
        if (!f.resultId.isEmpty() && m_pool.at(a.resultId) != f.resultId)
            continue;
        if (!f.userId.isEmpty() && m_pool.at(a.userId) != f.userId)
            continue;
        if (byText &&
            !((f.inTitle && match(a.titleFolded)) || (f.inContent && match(a.contentFolded))))
            continue;
        // Records whose customer is missing or deleted are skipped, so the second lookup below
        // never yields null.
        const Customer* c = customerByNo(a.custNo);
        if (!c || c->deleted)
            continue;
        found.push_back(&a);
    }
    // Newest first; records with equal times go by the higher ACT_NO first.
    std::sort(found.begin(), found.end(), [](const Accept* a, const Accept* b) {
        return a->when != b->when ? a->when > b->when : a->actNo > b->actNo;
    });
    QList<AcceptRecord::ListRow> rows;
    rows.reserve(static_cast<qsizetype>(found.size()));
    for (const Accept* a : found) {
        const Customer* c = customerByNo(a->custNo);
        AcceptRecord::ListRow row;
        row.when = a->shownWhen;
        row.custName = m_pool.at(c->shown[CustName]).toString();
        row.title = m_pool.at(a->title).toString();
        row.type = m_typeNames.value(a->typeId);
        row.result = m_resultNames.value(a->resultId);
        row.staff = m_userNames.value(a->userId);
        row.actNo = a->actNo;
        row.custNo = a->custNo;
        row.custTelNon = m_pool.at(c->shown[CustTel]).toString();
        row.content = m_pool.at(a->content).toString();
        rows << row;
    }
    return rows;
}

std::size_t SearchIndex::memoryBytes() const
{
    // Adds the reserved capacity of the pool, the row vectors and the direct CUST_NO table.
    return m_pool.memoryBytes() + m_customers.capacity() * sizeof(Customer) +
           m_customerAt.capacity() * sizeof(std::int32_t) + m_tels.capacity() * sizeof(Tels) +
           m_accepts.capacity() * sizeof(Accept);
}
