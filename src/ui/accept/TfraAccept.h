#pragma once

#include "calls/TUpTable.h"
#include "data/Records.h"

#include <QWidget>
#include <functional>

class MasterCache;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QTimeEdit;
class TdmCmn;

// One reception record on a tab of a customer page: shown (browse mode) or being written
// (edit mode). It gathers a TAccept from the inputs and leaves the rules to AcceptRecord; it
// talks to its customer page through signals.
class TfraAccept : public QWidget
{
    Q_OBJECT
public:
    // custNo: the customer's number when it is asked for (-1 while the customer is not
    // stored); actNo -1 for a new record; logNo the call it was opened for (may be empty).
    // The choices come from the master cache as it is now (none without one).
    TfraAccept(TdmCmn& db, const MasterCache* masters, std::function<int()> custNo, int actNo,
               const QString& logNo, bool browse, QWidget* parent = nullptr);

    int actNo() const { return m_actNo; }
    QString logNo() const { return m_logNo; }
    bool editing() const { return m_editing; }
    // Being written with inputs changed since it was opened for writing.
    bool hasUnsavedChanges() const { return m_editing && inputs() != m_savedInputs; }
    QString caption() const;

    // Buttons.
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnCancelClick();

    QDateEdit* DateTimePicker1 = nullptr;
    QTimeEdit* DateTimePicker2 = nullptr;
    QComboBox* cbxTypeName = nullptr;
    QComboBox* cbxResultName = nullptr;
    QComboBox* cbxUserName = nullptr;
    QLineEdit* edtTitle = nullptr;
    QTextEdit* richContent = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnCancel = nullptr;

Q_SIGNALS:
    void captionChanged(const QString& caption);
    // The tab of this record should close (a new record cancelled, the record deleted).
    void closeRequested();
    // "新規": a new record on the same customer page.
    void newRecordRequested();
    // Reception data changed; the lists that show it are refilled.
    void refreshRequested(const TUpTable& request);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillChoices();
    void clearInputs();
    void load();
    void setMode(bool editing);
    void applyMode(bool editing);
    // Every input's value, to tell whether anything was changed.
    QStringList inputs() const;

    TdmCmn& m_db;
    const MasterCache* m_masters;
    std::function<int()> m_custNo;
    int m_actNo;
    QString m_logNo;
    bool m_editing = false;
    QStringList m_savedInputs;
    // The IDs behind the combos' entries, as the cache held them when the frame was made.
    QStringList m_typeIds, m_resultIds, m_userIds;
};
