/*
 * Non-modal search window over reception records. Text, the code combos, a checked date period and
 * an optional customer build an AcceptRecord::SearchFilter. runSearch answers it from the loaded
 * SearchIndex, or from AcceptRecord::search until the index is loaded, and fills the list model.
 * Edits start a single-shot timer so results follow typing, while the search button also checks
 * the period and records the text in the history. Double-clicks and the prev/next buttons emit
 * openRequested for a row; the window opens no record itself.
 */
#include "ui/accept/TfrmActSearch.h"
#include "ui/common/DateColumn.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "records/MasterCache.h"
#include "records/SearchDefinition.h"
#include "records/SearchIndex.h"
#include "ui/accept/AcceptListModel.h"
#include "ui/accept/CodeCombo.h"
#include "ui/common/CheckedDateEdit.h"
#include "ui/common/EnterAction.h"
#include "ui/common/HelpLink.h"
#include "ui/common/InputModes.h"
#include "ui/devices/EnterFocusFilter.h"
#include "ui/phonebook/TfrmSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Starting and minimum size of the window.
constexpr int kDesignWidth = 780;
constexpr int kDesignHeight = 480;

std::optional<TfrmActSearch::Customer> customerSearch(TdmCmn& db, QWidget* parent)
{
    TfrmSearch search(SearchDefinition::kCustomers, db, parent);
    if (search.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList row = search.currentRow();
    bool ok = false;
    // Column 8 of the chosen row is read as the customer number and column 1 as the name; a
    // non-numeric number gives no customer.
    const int custNo = row.value(8).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return TfrmActSearch::Customer{custNo, row.value(1)};
}

} // namespace

TfrmActSearch::TfrmActSearch(TdmCmn& db, const MasterCache* masters, QWidget* parent)
    : QDialog(parent), m_db(db), m_masters(masters)
{
    HelpLink::attach(this, QStringLiteral("reception.html"));
    setObjectName(QStringLiteral("frmActSearch"));
    setWindowTitle(QStringLiteral("対応履歴検索"));
    setModal(false);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(kDesignWidth, kDesignHeight);
    resize(kDesignWidth, kDesignHeight);
    // Kept in a member so the picker can be replaced; btnCustClick does nothing when it is empty.
    pickCustomer = [this](QWidget* p) { return customerSearch(m_db, p); };

    auto* v = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    cbxSearch = new QComboBox(this);
    cbxSearch->setEditable(true);
    cbxSearch->setInsertPolicy(QComboBox::NoInsert);
    applyInputMode(cbxSearch, SearchInput::Hiragana, gConfig.kanaType);
    chkTitle = new QCheckBox(QStringLiteral("件名"), this);
    chkContent = new QCheckBox(QStringLiteral("内容"), this);
    cbxUser = new QComboBox(this);
    cbxType = new QComboBox(this);
    cbxResult = new QComboBox(this);
    dtpFrom = new CheckedDateEdit(this);
    dtpTo = new CheckedDateEdit(this);
    for (CheckedDateEdit* d : {dtpFrom, dtpTo})
        d->edit->setMinimumWidth(120);
    pnlCustName = new QLabel(this);
    pnlCustName->setFrameShape(QFrame::Panel);
    pnlCustName->setFrameShadow(QFrame::Sunken);
    pnlCustName->setMinimumWidth(200);
    btnCust = new QPushButton(QStringLiteral("..."), this);
    btnCust->setToolTip(QStringLiteral("顧客を選択します。"));
    btnCust->setAutoDefault(false);
    btnCust->setFixedWidth(40);

    auto* textRow = new QHBoxLayout;
    textRow->addWidget(cbxSearch, 1);
    textRow->addWidget(chkTitle);
    textRow->addWidget(chkContent);
    grid->addWidget(new QLabel(QStringLiteral("検索文字列"), this), 0, 0);
    grid->addLayout(textRow, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("対応者"), this), 1, 0);
    grid->addWidget(cbxUser, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("対応区分"), this), 1, 2);
    grid->addWidget(cbxType, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("対応結果"), this), 2, 2);
    grid->addWidget(cbxResult, 2, 3);
    auto* period = new QHBoxLayout;
    period->addWidget(dtpFrom);
    period->addWidget(new QLabel(QStringLiteral("～"), this));
    period->addWidget(dtpTo);
    period->addStretch();
    grid->addWidget(new QLabel(QStringLiteral("期間"), this), 2, 0);
    grid->addLayout(period, 2, 1);
    auto* cust = new QHBoxLayout;
    cust->addWidget(pnlCustName, 1);
    cust->addWidget(btnCust);
    grid->addWidget(new QLabel(QStringLiteral("顧客名"), this), 3, 0);
    grid->addLayout(cust, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    v->addLayout(grid);

    lstResult = new QTableView(this);
    m_model = new AcceptListModel({QStringLiteral("日時"), QStringLiteral("顧客名"),
                                   QStringLiteral("件名"), QStringLiteral("対応区分"),
                                   QStringLiteral("対応結果"), QStringLiteral("対応者")},
                                  this);
    lstResult->setModel(m_model);
    lstResult->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstResult->setSelectionMode(QAbstractItemView::SingleSelection);
    lstResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstResult->verticalHeader()->hide();
    lstResult->verticalHeader()->setDefaultSectionSize(21);
    static const int widths[] = {150, 100, 195, 100, 100, 100};
    for (int c = 0; c < 6; ++c)
        lstResult->setColumnWidth(c, widths[c]);
    // The date column is widened when the font needs more than 150 pixels for a date.
    lstResult->setColumnWidth(0, std::max(widths[0], DateColumn::width(lstResult->font())));
    v->addWidget(lstResult, 1);

    auto* buttons = new QHBoxLayout;
    btnPrev = new QPushButton(QStringLiteral("<"), this);
    btnNext = new QPushButton(QStringLiteral(">"), this);
    btnPrev->setToolTip(QStringLiteral("前の対応履歴を開きます。"));
    btnNext->setToolTip(QStringLiteral("次の対応履歴を開きます。"));
    btnOk = new QPushButton(QStringLiteral("検索(&S)"), this);
    btnClose = new QPushButton(QStringLiteral("閉じる(&X)"), this);
    for (QPushButton* b : {btnPrev, btnNext, btnClose})
        b->setAutoDefault(false);
    btnOk->setDefault(true);
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnNext);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    v->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TfrmActSearch::btnOkClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btnCust, &QPushButton::clicked, this, &TfrmActSearch::btnCustClick);
    connect(btnNext, &QPushButton::clicked, this, &TfrmActSearch::btnNextClick);
    connect(btnPrev, &QPushButton::clicked, this, &TfrmActSearch::btnPrevClick);
    connect(lstResult, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { OpenLogTab(i.row()); });
    EnterFocusFilter::install(this);
    // Results while typing; Enter in the text searches as the button does.
    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    // A timeout runs the same search as the button, but without the period warning or the history
    // update.
    connect(m_typing, &QTimer::timeout, this, [this] { runSearch(false); });
    connect(cbxSearch, &QComboBox::editTextChanged, this, &TfrmActSearch::typed);
    for (QCheckBox* c : {chkTitle, chkContent})
        connect(c, &QCheckBox::toggled, this, &TfrmActSearch::typed);
    for (QComboBox* c : {cbxUser, cbxType, cbxResult})
        connect(c, &QComboBox::currentIndexChanged, this, &TfrmActSearch::typed);
    installEnterAction(cbxSearch, [this] { btnOkClick(); });

    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Places the window at the top right of the available area. right() is left + width - 1,
        // hence the + 1; for example, an area spanning 0 to 1919 and a frame 800 wide give x =
        // 1120.
        move(area.right() - frameGeometry().width() + 1, area.top());
    }
    // Also run by showEvent each time the program shows the window.
    resetFields();
}

void TfrmActSearch::resetFields()
{
    cbxSearch->clear();
    // The history is reread, so texts saved since the last show appear.
    cbxSearch->addItems(AcceptRecord::readHistory());
    cbxSearch->setCurrentIndex(-1);
    cbxSearch->setEditText(QString());
    chkTitle->setChecked(true);
    chkContent->setChecked(true);
    // Refilling leaves each combo on its first entry, the empty one, so no code limits the search.
    CodeCombo::fill(cbxUser, m_masters ? &m_masters->staff() : nullptr, m_userIds);
    CodeCombo::fill(cbxType, m_masters ? &m_masters->actTypes() : nullptr, m_typeIds);
    CodeCombo::fill(cbxResult, m_masters ? &m_masters->actResults() : nullptr, m_resultIds);
    // Both dates start on today; whether they limit the search depends on their check state, read
    // in filter.
    dtpFrom->setDate(QDate::currentDate());
    dtpTo->setDate(QDate::currentDate());
    // -1 clears the customer and its shown name.
    setCustomer(-1, QString());
    m_model->setRows({});
    // Emptying the fields is no search.
    m_typing->stop();
}

void TfrmActSearch::typed()
{
    // Each change restarts the timer, so the search runs only once input pauses; the pause length
    // follows the source that runSearch will use.
    const SearchIndex* index = SearchIndex::of(m_db);
    m_typing->start(index && index->loaded() ? kIndexPause : kStatementPause);
}

void TfrmActSearch::setCustomer(int custNo, const QString& name)
{
    m_custNo = custNo;
    // A negative number shows no name, whatever name is passed.
    pnlCustName->setText(custNo >= 0 ? name : QString());
}

AcceptRecord::SearchFilter TfrmActSearch::filter() const
{
    AcceptRecord::SearchFilter f;
    // An unchecked date leaves that end of the period open.
    if (dtpFrom->isChecked())
        f.from = dtpFrom->date();
    if (dtpTo->isChecked())
        f.to = dtpTo->date();
    f.custNo = m_custNo;
    f.text = cbxSearch->currentText();
    f.inTitle = chkTitle->isChecked();
    f.inContent = chkContent->isChecked();
    f.typeId = CodeCombo::idOf(cbxType, m_typeIds);
    f.resultId = CodeCombo::idOf(cbxResult, m_resultIds);
    f.userId = CodeCombo::idOf(cbxUser, m_userIds);
    return f;
}

void TfrmActSearch::btnOkClick()
{
    writeLog(QStringLiteral("TfrmLogSearch.btnOkClick begin"));
    runSearch(true);
}

void TfrmActSearch::runSearch(bool fromButton)
{
    // Stopping the timer keeps a pending typing search from running again after this one.
    m_typing->stop();
    const AcceptRecord::SearchFilter f = filter();
    // Checked only when both ends are set: from the 10th to the 9th is refused, while the 10th to
    // the 10th passes.
    if (f.from && f.to && *f.to < *f.from) {
        // While typing the period is left for the button to explain.
        if (fromButton) {
            prompter().warn(QStringLiteral("終了期間より開始期間の方が大きい日付になっています。"));
            dtpFrom->edit->setFocus();
        }
        return;
    }
    if (fromButton) {
        const QStringList before = AcceptRecord::readHistory();
        // The file and the combo are rewritten only when adding the text changed the history list.
        const QStringList history = AcceptRecord::pushHistory(before, f.text);
        if (history != before) {
            AcceptRecord::writeHistory(history);
            // Blocked so that rebuilding the combo does not fire editTextChanged and start another
            // typing search.
            const QSignalBlocker quiet(cbxSearch);
            cbxSearch->clear();
            cbxSearch->addItems(history);
            cbxSearch->setCurrentIndex(-1);
            // clear() wiped the edit text, so the searched text is put back.
            cbxSearch->setEditText(f.text);
        }
    }
    // Until the index has been read, the statement answers.
    SearchIndex* index = SearchIndex::of(m_db);
    m_model->setRows(index && index->loaded() ? index->accepts(f) : AcceptRecord::search(m_db, f));
}

void TfrmActSearch::btnCustClick()
{
    writeLog(QStringLiteral("TfrmMain.btnSearchClick"));
    if (!pickCustomer)
        return;
    if (const std::optional<Customer> c = pickCustomer(this)) {
        setCustomer(c->custNo, c->name);
        // Only the choice is reported; no search is started here.
        Q_EMIT customerChosen();
    }
}

void TfrmActSearch::OpenLogTab(int row)
{
    writeLog(QStringLiteral("TfrmLogSearch.OpenLogTab begin"));
    if (const AcceptRecord::ListRow* r = m_model->rowAt(row))
        Q_EMIT openRequested(r->custTelNon, r->actNo);
}

int TfrmActSearch::currentRow() const
{
    const QModelIndex i = lstResult->currentIndex();
    // A current cell whose row is not selected counts as no row.
    return i.isValid() && lstResult->selectionModel()->isRowSelected(i.row()) ? i.row() : -1;
}

void TfrmActSearch::selectRow(int row)
{
    lstResult->selectionModel()->setCurrentIndex(
        m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmActSearch::btnNextClick()
{
    const int n = m_model->rowCount();
    if (n == 0)
        return;
    const int cur = currentRow();
    // With nothing selected, the first press only selects row 0 and does not open it.
    if (cur < 0) {
        selectRow(0);
        return;
    }
    // At the last row nothing happens; for example, with 5 rows and row 4 current there is no
    // move.
    if (cur + 1 < n) {
        selectRow(cur + 1);
        OpenLogTab(cur + 1);
    }
}

void TfrmActSearch::btnPrevClick()
{
    const int n = m_model->rowCount();
    if (n == 0)
        return;
    const int cur = currentRow();
    // With nothing selected, the first press only selects the last row and does not open it.
    if (cur < 0) {
        selectRow(n - 1);
        return;
    }
    if (cur > 0) {
        selectRow(cur - 1);
        OpenLogTab(cur - 1);
    }
}

void TfrmActSearch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window. Only a
    // show() by the program clears the fields, so restoring keeps the results.
    if (!event->spontaneous())
        resetFields();
}
