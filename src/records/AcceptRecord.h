#pragma once

#include "data/Records.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

class FbTextCodec;
class TdmCmn;

// The rules of reception records (ACCEPT_T) without any widget: the record a reception frame
// saves, the day list of the main window and the reception search with its history.
namespace AcceptRecord {

// Longest subject and content ACCEPT_T holds (TITLE VARCHAR(100), CONTENT VARCHAR(400)).
constexpr int kTitleLength = 100;
constexpr int kContentLength = 400;
// Search texts kept in the history.
constexpr int kHistorySize = 20;

inline const QString kLoadFailed =
    QStringLiteral("対応履歴の読み込みに失敗しました。対応履歴を再読み込みしてください。");
inline const QString kSelectRow = QStringLiteral("対応履歴を選択してください。");

// The time of a record: the date of the date picker with the time of day (seconds included)
// of the time picker.
QDateTime actDateTime(const QDate& date, const QTime& time);

// The frame's caption of a record: the first 15 characters of "No." + ACT_NO (" 新 規" for a
// new record, actNo < 0), padded with blanks, then 'B' (browse) or 'E' (edit).
QString caption(int actNo, bool editing);

enum class SaveResult
{
    Saved,
    NoCustomer, // the customer is not stored yet
    TooLong,    // subject or content longer than the table holds
    Gone        // the record was deleted meanwhile (on another page or workstation)
};

// The message of a refused save.
QString refusal(SaveResult result);

// Stores a record of the customer custNo (-1: not stored). A new record (ACT_NO < 0) takes
// the call number it was opened for when that is a whole number, and gets its ACT_NO; an
// existing one is updated (its LOG_NO stays) while it still exists. The staff member who writes is
// the logged-in user (UPUSERID).
SaveResult save(TdmCmn& db, TAccept& accept, int custNo, const QString& logNo);

// Deletes a record.
void remove(TdmCmn& db, int actNo);

// A reception record as the main window's day list and the search window show it.
struct ListRow
{
    QDateTime when;
    QString custName;
    QString title;
    QString type;
    QString result;
    QString staff;
    int actNo = 0;
    int custNo = 0;
    QString custTelNon;
    QString content;

    // ACT_DT as the lists show it, "yyyy/mm/dd hh:nn".
    QString whenText() const;
};

// The records of one day whose customer is not deleted, newest first.
QString daySql(const QDate& day);
QList<ListRow> loadDay(TdmCmn& db, const QDate& day);

// The conditions of the search window.
struct SearchFilter
{
    std::optional<QDate> from;
    std::optional<QDate> to; // inclusive: records up to the end of that day
    int custNo = -1;         // -1: every customer
    QString text;            // taken literally, "%" and "_" included
    bool inTitle = true;
    bool inContent = true;
    QString typeId;
    QString resultId;
    QString userId;
};

// The search statement (customers that are not deleted, newest first).
QString searchSql(const SearchFilter& filter, const FbTextCodec& codec);
QList<ListRow> search(TdmCmn& db, const SearchFilter& filter);

// The search-text history: a non-empty text not yet in it is added at the end, and only the
// newest kHistorySize entries are kept.
QStringList pushHistory(QStringList history, const QString& text);
// The history as the configuration keeps it (SEARCH / CONENT_STRING, comma text).
QStringList readHistory();
void writeHistory(const QStringList& history);
// Comma text: items with blanks, commas or quotes in double quotes (quotes doubled).
QString joinCommaText(const QStringList& items);

} // namespace AcceptRecord
