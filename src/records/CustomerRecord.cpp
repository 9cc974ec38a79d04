/*
 * Applies the rules of a single customer record: input checks, age and caption text, the
 * duplicate-key check, saving, the phone-book follow-up, deletion and a map-search address.
 * Functions that touch the database go through TdmCmn; the rest are pure. save sets the stripped
 * key before checking it, so the duplicate check and the stored key are the same text.
 * syncPhoneBook runs after a save and strips the number the same way.
 */
#include "records/CustomerRecord.h"

#include "app/OpLog.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"

#include <cstring>

namespace CustomerRecord {

Problem validate(const TCust& cust)
{
    // Only text that is blank after trimming counts as missing.
    if (cust.CUST_TEL.trimmed().isEmpty())
        return {Field::Tel, QStringLiteral("代表電話番号を入力してください。")};
    if (cust.CUST_NAME.trimmed().isEmpty())
        return {Field::Name, QStringLiteral("顧客名を入力してください。")};
    return {};
}

int ageOn(const QDate& birth, const QDate& today)
{
    if (!birth.isValid() || !today.isValid())
        return -1;
    int years = today.year() - birth.year();
    // A year is taken off until the birthday within today's year is reached. For example, someone
    // born on day 15 of month 3 is 23 on day 14 of month 3 twenty-four years later, and 24 on day
    // 15.
    if (today.month() < birth.month() ||
        (today.month() == birth.month() && today.day() < birth.day()))
        --years;
    return years;
}

QString tabCaption(const QString& key, bool editing)
{
    QString shown =
        key.isEmpty() ? QStringLiteral(" 新 規") : QString(key).remove(QLatin1Char('-'));
    // Padding and then left(15) gives a fixed 15-character field, so the mode letter is always the
    // 16th character. For example, "12-345" becomes "12345", ten blanks and "E".
    shown = (shown + QString(15, QLatin1Char(' '))).left(15);
    return shown + (editing ? QLatin1Char('E') : QLatin1Char('B'));
}

QString frameKeyFor(TdmCmn& db, const QString& key)
{
    if (key.isEmpty())
        return {};
    TTels tels;
    // A found entry yields its customer key even when that key is empty. A key that is not a
    // phone-book number is taken as a customer key itself.
    if (db.GetTels(key, tels))
        return tels.CUST_TEL_NON;
    return key;
}

bool keyTaken(TdmCmn& db, const QString& custTelNon, int custNo)
{
    QString key = QuoteSql(custTelNon);
    // For a stored customer its own row is excluded, so saving it again with an unchanged number
    // does not count as a duplicate.
    if (custNo >= 0)
        key += QStringLiteral(" and CUST_NO <> ") + QString::number(custNo);
    return db.RecordExists(QStringLiteral("CUSTOMER"), QStringLiteral("CUST_TEL_NON"), key);
}

SaveResult save(TdmCmn& db, TCust& cust)
{
    // The stripped keys are set before the duplicate check, so the check looks up exactly the key
    // that will be written.
    cust.CUST_TEL_NON = withoutSeparators(cust.CUST_TEL);
    cust.FAX_NO_NON = withoutSeparators(cust.FAX_NO);
    const bool isNew = cust.CUST_NO < 0;
    if (keyTaken(db, cust.CUST_TEL_NON, isNew ? -1 : cust.CUST_NO))
        return SaveResult::Duplicate;
    if (isNew) {
        // The new CUST_NO returned by the insert is written into cust, so from then on the caller
        // holds a stored record.
        cust.CUST_NO = db.InsertCustData(cust);
        return SaveResult::Inserted;
    }
    db.UpdateCustData(cust);
    return SaveResult::Updated;
}

bool syncPhoneBook(TdmCmn& db, const TCust& cust)
{
    const QString key = withoutSeparators(cust.CUST_TEL);
    TTels tels;
    // When there is no entry for the number, or the entry already carries this name, the phone
    // book is left untouched.
    if (!db.GetTels(key, tels) || tels.CALLER == cust.CUST_NAME)
        return false;
    tels.TEL_NO = key;
    // The entry is also linked to this customer's key, whatever customer key it held before.
    tels.CUST_TEL_NON = key;
    tels.CALLER = cust.CUST_NAME;
    tels.READ_NAME = cust.CUST_KANA;
    db.UpdateTels(tels);
    return true;
}

void remove(TdmCmn& db, int custNo)
{
    writeLog(QStringLiteral("CustomerRecord.remove CUST_NO=") + QString::number(custNo));
    const QString key = QString::number(custNo);
    db.DeleteRecords(QStringLiteral("CUSTOMER"), QStringLiteral("CUST_NO"), key);
    db.DeleteRecords(QStringLiteral("ACCEPT_T"), QStringLiteral("CUST_NO"), key);
}

QString formEncode(const QString& text)
{
    static const char kept[] = "!$'()*-._@";
    static const char hex[] = "0123456789abcdef";
    QString out;
    const QByteArray bytes = text.toUtf8();
    out.reserve(bytes.size() * 3);
    // Each UTF-8 byte is handled on its own, so a character outside ASCII becomes several %xx
    // groups.
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            (b != 0 && std::strchr(kept, b))) {
            out += QLatin1Char(static_cast<char>(b));
        } else if (b == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}

QString mapSearchUrl(const QString& address)
{
    // Google's Japanese site resolves Japanese postal addresses (prefecture, city, block
    // numbers) directly and shows the map in Japanese.
    return QStringLiteral("https://www.google.co.jp/maps?hl=ja&source=hp&q=") +
           formEncode(address) + QStringLiteral("&lr=&um=1&ie=UTF-8&sa=N&tab=wl");
}

} // namespace CustomerRecord
