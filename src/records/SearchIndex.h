#pragma once

#include "records/AcceptRecord.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <vector>

class TdmCmn;

// The search index of the record windows: the customers (number, name, reading, fax, postal
// code, address, mail, notes, and every phone-book number of the customer), the phone book
// (number, representative number, name, reading) and the reception records (subject,
// content, with the period, customer, type, result and staff they are filtered by), held in
// memory in their folded forms (SearchFold), so that a search while typing answers at once.
//
// Texts are kept once each (the same name, address or number in many rows is stored once) in
// one block of characters, rows as numbers of those texts.
//
// Keeping current: load() reads every row. Afterwards the index catches up before a search
// when it has been told that the data changed (markStale(): the refresh requests of this
// workstation and the change messages of the others) or when this workstation wrote through
// its data module since: it reads the rows written since it last looked (by the number of the
// transaction that wrote them, which no clock of any workstation can put wrong) and drops the
// rows that are gone.
class SearchIndex
{
public:
    explicit SearchIndex(TdmCmn& db);
    ~SearchIndex();
    SearchIndex(const SearchIndex&) = delete;
    SearchIndex& operator=(const SearchIndex&) = delete;

    // The index kept for a data module, if one was made (windows find it through here).
    static SearchIndex* of(const TdmCmn& db);

    // Reads every row anew. Throws the database's failure.
    void load();
    // Reads the next part of the rows (one statement of a few thousand rows), so that the
    // event loop runs between the parts; true once everything is read. A failure throws; the
    // next call goes on where it stopped.
    bool loadSome();
    // Whether the index can answer (windows run their statements until it can).
    bool loaded() const { return m_loaded; }
    // The data may have changed: the next search catches up first.
    void markStale() { m_stale = true; }
    // Reads what changed since the last look, when anything may have.
    void catchUp();

    // ---- Customers: items in the order of the customer search window ----
    enum CustomerItem
    {
        CustTel,
        CustName,
        CustKana,
        FaxNo,
        ZipCode,
        Address,
        Email,
        Others,
        CustomerItems
    };
    static bool isNumberItem(CustomerItem item)
    {
        return item == CustTel || item == FaxNo || item == ZipCode;
    }
    // The matching customers as the customer search window lists them: CUST_TEL_NON,
    // CUST_NAME, CUST_KANA, FAX_NO_NON, ZIP_CD, ADDRESS, EMAIL, the first 50 characters of
    // OTHERS and CUST_NO, ordered by the searched column. The number item also finds a
    // customer by any of its phone-book numbers. An empty text finds nothing.
    QList<QStringList> customers(int item, const QString& typed, bool partial);
    // The same customers' CUST_NO in the same order.
    std::vector<int> customerNos(int item, const QString& typed, bool partial);

    // ---- Phone book: items in the order of the phone-book search window ----
    enum PhoneBookItem
    {
        TelNo,
        TelCustTelNon,
        Caller,
        ReadName,
        PhoneBookItems
    };
    // TEL_NO, CUST_TEL_NON, CALLER, READ_NAME of the matching entries, ordered by the
    // searched column.
    QList<QStringList> phoneBook(int item, const QString& typed, bool partial);

    // ---- Reception records ----
    // The records the reception search finds with these conditions, newest first: those of
    // customers that are not deleted, the text folded and found anywhere in the subject or the
    // content as ticked.
    QList<AcceptRecord::ListRow> accepts(const AcceptRecord::SearchFilter& filter);

    // Rows held (customers, phone-book entries, reception records) and bytes of memory.
    qsizetype customerCount() const { return static_cast<qsizetype>(m_customers.size()); }
    qsizetype phoneBookCount() const { return static_cast<qsizetype>(m_tels.size()); }
    qsizetype acceptCount() const { return static_cast<qsizetype>(m_accepts.size()); }
    std::size_t memoryBytes() const;

private:
    // Every text once; text 0 is the empty text.
    class TextPool
    {
    public:
        TextPool();
        std::uint32_t add(QStringView text);
        QStringView at(std::uint32_t id) const
        {
            return QStringView(m_chars.data() + m_starts[id], m_starts[id + 1] - m_starts[id]);
        }
        std::uint32_t size() const { return static_cast<std::uint32_t>(m_starts.size() - 1); }
        void clear();
        void shrink();
        std::size_t memoryBytes() const;

    private:
        void grow();
        std::vector<char16_t> m_chars;
        std::vector<std::uint32_t> m_starts;
        std::vector<std::uint32_t> m_slots; // id + 1, 0 empty
    };

    struct Customer
    {
        int custNo = 0;
        bool deleted = false;
        std::uint32_t shown[CustomerItems]{};
        std::uint32_t folded[CustomerItems]{};
        // CUST_TEL and FAX_NO as typed, folded (they may differ from the _NON columns).
        std::uint32_t telFolded = 0;
        std::uint32_t faxFolded = 0;
    };
    struct Tels
    {
        std::uint32_t shown[PhoneBookItems]{};
        std::uint32_t folded[PhoneBookItems]{};
    };
    struct Accept
    {
        int actNo = 0;
        int custNo = 0;
        qint64 when = 0;     // ms since the epoch, for the period and the order
        QDateTime shownWhen; // as read: making a local time again costs more than the search
        std::uint32_t typeId = 0, resultId = 0, userId = 0;
        std::uint32_t title = 0, content = 0;
        std::uint32_t titleFolded = 0, contentFolded = 0;
    };

    // Which texts match a folded query; each text is compared once per search.
    class Matcher;

    void clearAll();
    void readCustomers(const QString& where);
    void readTels(const QString& where);
    void readAccepts(const QString& where);
    void readMasters();
    void dropMissing();
    void putCustomer(const Customer& c);
    void placeCustomer(std::size_t position);
    const Customer* customerByNo(int custNo) const;
    std::vector<std::uint32_t> matchingCustomers(int item, const QString& typed, bool partial);
    QString oldestActiveMark();

    enum class Phase
    {
        Idle,
        Customers,
        Tels,
        Accepts,
        Finish
    };

    TdmCmn& m_db;
    bool m_loaded = false;
    Phase m_phase = Phase::Idle;
    QString m_after; // the last key read in this phase
    QElapsedTimer m_loadClock;
    bool m_stale = false;
    quint64 m_seenWrites = 0;
    QString m_mark; // the oldest transaction whose rows may not have been read yet
    TextPool m_pool;
    std::vector<Customer> m_customers;
    std::vector<std::int32_t> m_customerAt;   // CUST_NO -> position, -1 none
    QHash<int, std::int32_t> m_customerAtFar; // negative and very large CUST_NO
    std::vector<Tels> m_tels;
    std::vector<Accept> m_accepts;
    // Names of reception types, results and staff by the text number of their ID.
    QHash<std::uint32_t, QString> m_typeNames, m_resultNames, m_userNames;
};
