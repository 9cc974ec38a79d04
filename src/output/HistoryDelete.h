#pragma once

#include <QDate>
#include <QString>
#include <functional>

class TdmCmn;

// Deletion of the call history (LOG rows) of a range of whole months.
class HistoryDelete
{
public:
    // The four fields of the window as typed.
    struct Range
    {
        QString fromYear;
        QString fromMonth;
        QString toYear;
        QString toMonth;
    };

    // The field that holds a wrong value.
    enum class Field
    {
        None,
        FromYear,
        ToYear
    };

    // The statement for a range: the bounds found (a null date where the range is open) and
    // the statement text, or the field to correct with its message.
    struct Plan
    {
        Field badField = Field::None;
        QString message;
        QDate from;    // first day deleted; null when there is no lower bound
        QDate before;  // first day kept after the range; null when there is no upper bound
        QString sql;   // "delete from log" with its conditions, lines ended by CR LF
        QString where; // the conditions alone
        bool ok() const { return badField == Field::None; }
    };

    enum class Outcome
    {
        Declined, // the question was answered No
        Refused,  // a field was wrong (warned, nothing deleted)
        Deleted
    };

    // Progress of a deletion: rows deleted so far of the rows the range held.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    static inline const QString kQuestion =
        QStringLiteral("指定された期間の発着信履歴データを削除してもよろしいですか？");
    static inline const QString kBadFrom = QStringLiteral("開始期間を正しく入力してください。");
    static inline const QString kBadTo = QStringLiteral("終了期間を正しく入力してください。");
    static inline const QString kDone = QStringLiteral("発着信履歴データを削除しました。");

    // Rows deleted per transaction: a large range is deleted in steps, each committed, so the
    // window can show its progress and no transaction grows without bound.
    static constexpr int kChunkRows = 20000;
    void setChunkRows(int rows) { m_chunkRows = rows; }
    // Called after a deletion, before the message that it is done (the main window's refresh).
    void setOnDeleted(std::function<void()> f) { m_onDeleted = std::move(f); }

    explicit HistoryDelete(TdmCmn& db);

    // The statement for the range, without asking or deleting anything.
    static Plan plan(const Range& range);

    // The delete button: the question, the checks (a warning names the wrong field), the
    // deletion, then the message that it is done. Progress is called between steps.
    Outcome run(const Range& range, const Progress& progress = {}, Field* badField = nullptr);

    // Rows deleted by the last run.
    qint64 deletedRows() const { return m_deleted; }

private:
    TdmCmn& m_db;
    qint64 m_deleted = 0;
    int m_chunkRows = kChunkRows;
    std::function<void()> m_onDeleted;
};
