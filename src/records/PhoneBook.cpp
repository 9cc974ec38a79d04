/*
 * Widget-free helpers for the phone book entry window. They clean the typed numbers, check that
 * the entry can be saved, decide whether to offer a customer and look that customer up, build the
 * customer, and store the entry as an insert or an update keyed on TEL_NO.
 */
#include "records/PhoneBook.h"

#include "app/Config.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"

namespace PhoneBook {

TTels cleaned(const TTels& typed)
{
    TTels t = typed;
    t.TEL_NO = withoutSeparators(typed.TEL_NO);
    t.CUST_TEL_NON = withoutSeparators(typed.CUST_TEL_NON);
    return t;
}

QString refusal(const TTels& entry)
{
    if (entry.TEL_NO.trimmed().isEmpty())
        return QStringLiteral("電話番号を入力してください。");
    return {};
}

bool mayOfferCustomer(const TTels& entry, const Config& config)
{
    // A representative number equal to the entry's own number counts as none: TEL_NO 123 with
    // CUST_TEL_NON 123 may still offer a customer.
    return !config.custDbLink && !entry.TEL_NO.isEmpty() &&
           (entry.CUST_TEL_NON.isEmpty() || entry.CUST_TEL_NON == entry.TEL_NO) &&
           entry.CALLER != config.unknownName;
}

bool customerExists(TdmCmn& db, const Config& config, const QString& telNo)
{
    const QString sql = QStringLiteral("select * from ") + config.linkTableName +
                        QStringLiteral(" where ") + config.linkCustTelFname +
                        QStringLiteral(" = ") + QuoteSql(telNo);
    // Any matching row counts; only whether the result is empty is tested.
    return !db.query(sql).isEmpty();
}

TCust customerFor(const TTels& entry)
{
    TCust c;
    c.CUST_TEL = entry.TEL_NO;
    c.CUST_TEL_NON = entry.TEL_NO;
    c.CUST_NAME = entry.CALLER;
    // Every field other than the number and name keeps TCust's defaults.
    c.SEX = -1;
    return c;
}

void save(TdmCmn& db, const TTels& entry)
{
    if (db.RecordExists(QStringLiteral("TELS"), QStringLiteral("TEL_NO"), QuoteSql(entry.TEL_NO)))
        db.UpdateTels(entry);
    else
        db.InsertTels(entry);
}

QString childName(const QString& customerName)
{
    return customerName + QStringLiteral(" (子番号)");
}

} // namespace PhoneBook
