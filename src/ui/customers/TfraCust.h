#pragma once

#include "calls/TUpTable.h"
#include "data/Picture.h"
#include "data/Records.h"
#include "records/CustomerOptions.h"

#include <QWidget>

class AcceptTabs;
class LogGridModel;
class MasterCache;
class OptionGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class QTextEdit;
class TdmCmn;

// One customer on a page of the main window: master data, picture, remarks, the phone-book
// numbers linked to it, the twenty option fields, its calls and its reception records. It
// gathers a TCust from the inputs and leaves every rule to CustomerRecord; it talks to its
// owner (the customer pages) through signals.
class TfraCust : public QWidget
{
    Q_OBJECT
public:
    // key: a telephone number or a customer key; empty for a new customer.
    TfraCust(TdmCmn& db, const CustomerLists& lists, const QString& key, QWidget* parent = nullptr);
    ~TfraCust() override;

    QString openedKey() const { return m_key; }
    QString frameKey() const { return m_frameKey; }
    int custNo() const { return m_custNo; }
    bool editing() const { return m_editing; }
    // The cursor to the first field to fill in: the number when it is empty, else the name;
    // on a stored customer shown for reading, the 編集 button.
    void focusFirstField();
    // Being edited with inputs changed since editing began.
    bool hasUnsavedChanges() const { return m_editing && inputs() != m_savedInputs; }
    QString caption() const;

    void Load(const QString& key);
    // Validates the inputs (warning, focus on the input at fault) and fills cust.
    bool gather(TCust& cust);

    // The lists, refilled from the database.
    void MakeTelsGrid();
    void MakeLogGrid();
    void MakeAcceptGrid();
    // Shows the reception list with the row of a record selected (the first row when the
    // record is not listed).
    void showAcceptRow(int actNo);

    // Reception records on tabs of the lower page control (actNo -1: a new one for the call
    // logNo); an open record's tab is brought forward.
    void OpenAcceptTab(int actNo, const QString& logNo, bool browse);
    AcceptTabs* acceptTabs() const { return m_acceptTabs; }
    // The master cache the reception records take their choices from.
    void setMasters(const MasterCache* masters);

    // Buttons.
    void btnAddClick();
    void btnEditClick();
    void btnDeleteClick();
    void btnSearchClick();
    void btnOkClick();
    void btnCancelClick();
    void btnAvaterClick();
    void btnAvaterStrechClick();
    void btnZipSearchClick();
    void BtnMapUrlClick();
    void BtnHpUrlClick();
    void BtnEmailClick();
    void sgdLogDblClick(int row, int column);
    void sgdTelsDblClick(int row);
    // The reception list's buttons and double click.
    void btnActAddClick();
    void btnActEditClick();
    void btnActDeleteClick();
    void sgdAcceptDblClick(int row);

    const Picture& picture() const { return m_picture; }
    LogGridModel* logModel() const { return m_logModel; }
    OptionGrid* optionGrid(int page) const { return page == 0 ? sgdOption10 : sgdOption20; }

    // Widgets the owner and the tests reach.
    QTabWidget* PageCust = nullptr;
    QLineEdit* edtTel = nullptr;
    QLineEdit* edtFax = nullptr;
    QLineEdit* edtCustName = nullptr;
    QLabel* lblCustKana = nullptr;
    QLineEdit* edtCustKana = nullptr;
    QLineEdit* edtZip = nullptr;
    QPushButton* btnZipSearch = nullptr;
    QLineEdit* edtAddress = nullptr;
    QLineEdit* edtEmail = nullptr;
    QPushButton* BtnEmail = nullptr;
    QLineEdit* edtHpUrl = nullptr;
    QPushButton* BtnHpUrl = nullptr;
    QLineEdit* edtMapUrl = nullptr;
    QPushButton* BtnMapUrl = nullptr;
    QComboBox* cbxTantou = nullptr;
    QLabel* imgCustAvater = nullptr;
    QPushButton* btnAvater = nullptr;
    QPushButton* btnAvaterStrech = nullptr;
    QCheckBox* chkCustBirth = nullptr;
    QDateEdit* dtpCustBirth = nullptr;
    QLabel* pnlAge = nullptr;
    QComboBox* cbxSex = nullptr;
    QPlainTextEdit* memOthers = nullptr;
    QLabel* pnlTelsKey = nullptr;
    QTableWidget* sgdTels = nullptr;
    OptionGrid* sgdOption10 = nullptr;
    OptionGrid* sgdOption20 = nullptr;
    QTabWidget* PageHistory = nullptr;
    QWidget* tabLogHistory = nullptr;
    QTableView* sgdLog = nullptr;
    QWidget* tabAcceptHistory = nullptr;
    QTableWidget* sgdAccept = nullptr;
    QTextEdit* richContent = nullptr;
    QPushButton* btnActSearch = nullptr;
    QPushButton* btnActAdd = nullptr;
    QPushButton* btnActEdit = nullptr;
    QPushButton* btnActDelete = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

Q_SIGNALS:
    // The page's caption changed (key and mode letter).
    void captionChanged(const QString& caption);
    // The customer was stored under its key with its name.
    void customerSaved(const QString& key, const QString& name);
    // The customer was deleted, or a new one cancelled: the page should close.
    void closeRequested();
    // Open (or bring forward) the customer of a number; empty for a new customer.
    void openCustomerRequested(const QString& number);
    // The customer search was asked for.
    void searchRequested();
    // Phone book or customer data changed: the owner refreshes and tells the other
    // workstations.
    void refreshRequested(const TUpTable& request);
    // The phone-book entry window for a number (from the related numbers or a call).
    void phoneBookRequested(const QString& telNo);
    // The memo of a call.
    void memoRequested(int logNo, const QString& memo, const QString& custTelNon);
    // The reception search, limited to this customer.
    void actSearchRequested(int custNo);
    // Whether the call history is the shown lower page (the main window's memo button).
    void callHistoryShown(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    // Every text input held to its column's width.
    void limitInputs();
    QWidget* buildBasicTab();
    QWidget* buildTelsTab();
    QWidget* buildHistory();
    void clearForm();
    void show(const TCust& c);
    void setMode(bool editing);
    void applyMode(bool editing);
    // The inputs as a customer record, unchecked.
    TCust collect() const;
    // Every input's value (and the picture's changes), to tell whether anything was changed.
    QStringList inputs() const;
    void setBirthday(const QDate& date);
    void updateAge();
    void birthPickerEvent(QEvent* event);
    void showPicture();
    void showAcceptContent();
    // The ACT_NO of the selected reception row: 0 with no row selected, -1 when the row's
    // number cannot be read.
    int selectedActNo() const;
    // The selected reception record on its tab (a warning or an error when there is none).
    void openSelectedRecord(bool browse);
    bool openUrl(const QUrl& url);
    void fillAddressFromZip();

    TdmCmn& m_db;
    CustomerLists m_lists;
    QString m_key;
    QString m_frameKey;
    int m_custNo = -1;
    bool m_editing = false;
    QStringList m_savedInputs;
    int m_pictureChanges = 0;
    bool m_birthPending = false; // the empty birthday picker shows today to type over
    bool m_acceptShown = false;
    Picture m_picture;
    LogGridModel* m_logModel = nullptr;
    AcceptTabs* m_acceptTabs = nullptr;
    QList<int> m_acceptActNos;
    QStringList m_acceptContents;
};
