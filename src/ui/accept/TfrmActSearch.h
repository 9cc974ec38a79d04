#pragma once

#include "records/AcceptRecord.h"

#include <QDialog>
#include <functional>
#include <optional>

class AcceptListModel;
class CheckedDateEdit;
class MasterCache;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class TdmCmn;

// The reception search "対応履歴検索": reception records by period, customer, text in the
// subject or the content, type, result and staff member. It stays open beside the main window
// (not modal); a double click opens the record's customer on its reception list.
class TfrmActSearch : public QDialog
{
    Q_OBJECT
public:
    // A customer picked for the restriction: CUST_NO and name.
    struct Customer
    {
        int custNo = -1;
        QString name;
    };
    // The customer chooser of the 顧客名 button (the customer search window); tests replace it.
    using CustomerPicker = std::function<std::optional<Customer>(QWidget* parent)>;

    TfrmActSearch(TdmCmn& db, const MasterCache* masters, QWidget* parent = nullptr);

    // Empties every field (no customer restriction, both dates today, the history reloaded).
    void resetFields();
    // Limits the search to one customer (from a customer page).
    void setCustomer(int custNo, const QString& name);
    int customerNo() const { return m_custNo; }

    // The conditions of the fields.
    AcceptRecord::SearchFilter filter() const;

    void btnOkClick();
    // How long typing rests before the search runs (the index answers at once; the
    // statement on a database without it is not sent per key).
    static constexpr int kIndexPause = 0;
    static constexpr int kStatementPause = 250;
    void btnCustClick();
    // Opens the record of a result row on its customer's page.
    void OpenLogTab(int row);
    void btnNextClick();
    void btnPrevClick();

    AcceptListModel* model() const { return m_model; }
    CustomerPicker pickCustomer;

    QComboBox* cbxSearch = nullptr;
    QCheckBox* chkTitle = nullptr;
    QCheckBox* chkContent = nullptr;
    QComboBox* cbxUser = nullptr;
    QComboBox* cbxType = nullptr;
    QComboBox* cbxResult = nullptr;
    CheckedDateEdit* dtpFrom = nullptr;
    CheckedDateEdit* dtpTo = nullptr;
    QLabel* pnlCustName = nullptr;
    QPushButton* btnCust = nullptr;
    QTableView* lstResult = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;

Q_SIGNALS:
    // Show the record on its customer's page.
    void openRequested(const QString& custTelNon, int actNo);
    // A customer was chosen with the button (the main window empties its call line).
    void customerChosen();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int currentRow() const;
    // Runs the search of the fields; from the button (or Enter) it also keeps the text in the
    // history and explains a period that ends before it starts.
    void runSearch(bool fromButton);
    void typed();
    void selectRow(int row);

    TdmCmn& m_db;
    const MasterCache* m_masters;
    AcceptListModel* m_model = nullptr;
    int m_custNo = -1;
    QStringList m_typeIds, m_resultIds, m_userIds;
    QTimer* m_typing = nullptr;
};
