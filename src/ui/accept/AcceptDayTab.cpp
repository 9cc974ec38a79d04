/*
 * Builds the main window's reception page. A table of one day's reception records sits on the left
 * of a splitter, and the selected record's content and the search, edit and delete buttons sit on
 * the right. MakeAcceptGrid refills AcceptListModel from AcceptRecord::loadDay and keeps the
 * selection on the same record number when that record is still listed. Every selection change
 * goes through sgdAcceptClick, which shows the content and reports the customer. Opening, editing
 * and post-delete refresh are not done here but emitted as signals for the main window. The saved
 * list width is held until the page is shown, when the splitter has real sizes.
 */
#include "ui/accept/AcceptDayTab.h"

#include "app/OpLog.h"
#include "app/Prompter.h"
#include "records/AcceptRecord.h"
#include "ui/accept/AcceptListModel.h"
#include "ui/accept/TfrmActSearch.h"
#include "ui/common/DateColumn.h"
#include "ui/common/FrameKeys.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

AcceptDayTab::AcceptDayTab(TdmCmn& db, const MasterCache* masters, QWidget* parent)
    : QWidget(parent), m_db(db), m_masters(masters)
{
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    m_split = new QSplitter(Qt::Horizontal, this);
    h->addWidget(m_split);
    sgdAccept = new QTableView(m_split);
    // The six titles match the six widths set in InitAcceptGrid. The model is parented to the page
    // and is destroyed with it.
    m_model = new AcceptListModel({QStringLiteral("日時"), QStringLiteral("顧客名"),
                                   QStringLiteral("件名"), QStringLiteral("区分"),
                                   QStringLiteral("結果"), QStringLiteral("対応者")},
                                  this);
    sgdAccept->setModel(m_model);
    sgdAccept->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdAccept->setSelectionMode(QAbstractItemView::SingleSelection);
    sgdAccept->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdAccept->verticalHeader()->hide();
    sgdAccept->verticalHeader()->setDefaultSectionSize(21);
    auto* right = new QWidget(m_split);
    auto* rv = new QVBoxLayout(right);
    rv->setContentsMargins(0, 0, 0, 0);
    rv->addWidget(new QLabel(QStringLiteral("内容"), right));
    richContent = new QTextEdit(right);
    richContent->setReadOnly(true);
    rv->addWidget(richContent, 1);
    auto* buttons = new QHBoxLayout;
    btnSearch = new QPushButton(QStringLiteral("検索(&S)"), right);
    btnEdit = new QPushButton(QStringLiteral("編集(&E)"), right);
    btnDelete = new QPushButton(QStringLiteral("削除(&D)"), right);
    btnSearch->setToolTip(QStringLiteral("対応履歴を検索します。"));
    btnEdit->setToolTip(QStringLiteral("選択されている対応履歴を編集します。"));
    btnDelete->setToolTip(QStringLiteral("選択されている対応履歴を削除します。"));
    for (QPushButton* b : {btnSearch, btnEdit, btnDelete}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    rv->addLayout(buttons);
    FrameKeys::claim(this, {btnSearch, btnEdit, btnDelete});
    m_split->addWidget(sgdAccept);
    m_split->addWidget(right);
    // Extra width on resize goes to the list rather than the content pane.
    m_split->setStretchFactor(0, 1);
    // Edit and Delete stay off until MakeAcceptGrid finds at least one row.
    btnEdit->setEnabled(false);
    btnDelete->setEnabled(false);

    // currentRowChanged also fires on keyboard moves, so arrow keys update the content just as
    // clicks do.
    connect(sgdAccept->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &AcceptDayTab::sgdAcceptClick);
    connect(sgdAccept, &QTableView::doubleClicked, this, &AcceptDayTab::sgdAcceptDblClick);
    connect(btnEdit, &QPushButton::clicked, this, &AcceptDayTab::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &AcceptDayTab::btnDeleteClick);
    // The lambda calls openSearch with its defaults, so the button always opens an unrestricted
    // search.
    connect(btnSearch, &QPushButton::clicked, this, [this] { openSearch(); });
}

void AcceptDayTab::InitAcceptGrid()
{
    writeLog(QStringLiteral("TfrmMain.InitAcceptGrid"));
    static const int widths[] = {124, 100, 100, 80, 80, 80};
    for (int c = 0; c < 6; ++c)
        sgdAccept->setColumnWidth(c, widths[c]);
    // Column 0 is widened past 124 only when the date text needs more room in the table's current
    // font.
    sgdAccept->setColumnWidth(0, std::max(widths[0], DateColumn::width(sgdAccept->font())));
}

void AcceptDayTab::MakeAcceptGrid(const QDate& day)
{
    m_day = day;
    // Remembers the selected record number before the refill, or 0 when nothing is selected.
    const int keep = [this] {
        const auto* r = m_model->rowAt(selectedRow());
        return r ? r->actNo : 0;
    }();
    m_model->setRows(AcceptRecord::loadDay(m_db, day));
    const bool any = m_model->rowCount() > 0;
    btnEdit->setEnabled(any);
    btnDelete->setEnabled(any);
    if (any) {
        // A negative result from rowOf falls back to the first row. Setting the current index then
        // fires sgdAcceptClick for the new row.
        const int row = std::max(0, m_model->rowOf(keep));
        sgdAccept->selectionModel()->setCurrentIndex(m_model->index(row, 0),
                                                     QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    } else {
        // With no rows, the content pane is cleared here.
        richContent->clear();
    }
}

int AcceptDayTab::selectedRow() const
{
    const QModelIndex i = sgdAccept->currentIndex();
    // Returns -1 both when there is no current index and when the model has no row at that index.
    return i.isValid() && m_model->rowAt(i.row()) ? i.row() : -1;
}

void AcceptDayTab::sgdAcceptClick()
{
    const AcceptRecord::ListRow* r = m_model->rowAt(selectedRow());
    if (!r) {
        richContent->clear();
        return;
    }
    richContent->setPlainText(r->content);
    // rowSelected is emitted only while the page is visible, so refilling a hidden page does not
    // change the call line.
    if (isVisible())
        Q_EMIT rowSelected(r->custTelNon, r->custName);
}

void AcceptDayTab::sgdAcceptDblClick()
{
    const AcceptRecord::ListRow* r = m_model->rowAt(selectedRow());
    if (!r) {
        prompter().warn(AcceptRecord::kSelectRow);
        return;
    }
    Q_EMIT openRequested(r->custTelNon, QString::number(r->actNo), true);
}

void AcceptDayTab::btnEditClick()
{
    const AcceptRecord::ListRow* r = m_model->rowAt(selectedRow());
    if (!r) {
        prompter().warn(AcceptRecord::kSelectRow);
        return;
    }
    Q_EMIT openRequested(r->custTelNon, QString::number(r->actNo), false);
}

void AcceptDayTab::btnDeleteClick()
{
    const AcceptRecord::ListRow* r = m_model->rowAt(selectedRow());
    if (!r) {
        prompter().warn(AcceptRecord::kSelectRow);
        return;
    }
    // The row is copied before the question, so the values used afterwards do not depend on the
    // model's storage.
    const AcceptRecord::ListRow row = *r;
    writeLog(QStringLiteral("strActNo=") + QString::number(row.actNo) +
             QStringLiteral(" strCustNo=") + QString::number(row.custNo));
    if (prompter().confirmDestructive(
            QStringLiteral("選択されている対応履歴を削除してよろしいですか？"),
            PromptButtons::OkCancel) != PromptAnswer::Ok)
        return;
    // A record or customer number of 0 or below is treated as a failed load, and nothing is
    // deleted.
    if (row.actNo <= 0 || row.custNo <= 0) {
        prompter().error(AcceptRecord::kLoadFailed);
        return;
    }
    AcceptRecord::remove(m_db, row.actNo);
    TUpTable request = TUpTable::of({0, 2});
    // The request names the customer and the record, so the receivers know which lists to refill.
    request.custKey = row.custTelNon;
    request.custNo = row.custNo;
    request.actNo = row.actNo;
    Q_EMIT refreshRequested(request);
}

void AcceptDayTab::openSearch(int custNo, const QString& custName)
{
    // m_search is a QPointer, so it reads as null again once the window is destroyed, and the next
    // call creates a new one. show is called only on creation; raising and activating happen on
    // every call.
    if (!m_search) {
        m_search = new TfrmActSearch(m_db, m_masters, window());
        connect(m_search, &TfrmActSearch::customerChosen, this, &AcceptDayTab::callLineCleared);
        connect(m_search, &TfrmActSearch::openRequested, this, &AcceptDayTab::showRequested);
        m_search->show();
    }
    if (custNo >= 0)
        m_search->setCustomer(custNo, custName);
    m_search->raise();
    m_search->activateWindow();
}

TfrmActSearch* AcceptDayTab::search() const
{
    return m_search;
}

void AcceptDayTab::setGridWidth(int width, int windowWidth)
{
    // A width is kept only when it lies strictly between 0 and windowWidth. For example, 300 with
    // a window of 1000 is kept, while 1200 becomes 0, meaning the splitter is left as it is.
    m_wantedWidth = width > 0 && width < windowWidth ? width : 0;
    m_widthApplied = false;
    // On a visible page the width is applied at once by calling showEvent with null, which skips
    // the base handler.
    if (isVisible())
        showEvent(nullptr);
}

int AcceptDayTab::gridWidth() const
{
    // Before the first show, this reports the wanted width, so saving the layout does not lose the
    // stored value.
    return m_widthApplied ? m_split->sizes().value(0) : m_wantedWidth;
}

void AcceptDayTab::showEvent(QShowEvent* event)
{
    if (event)
        QWidget::showEvent(event);
    if (!m_widthApplied) {
        m_widthApplied = true;
        const QList<int> sizes = m_split->sizes(); // without the handle
        const int total = sizes.value(0) + sizes.value(1);
        // For example, sizes 600 and 400 give a total of 1000, so a wanted width of 300 becomes
        // 300 and 700. A wanted width of 1000 or more is ignored.
        if (m_wantedWidth > 0 && m_wantedWidth < total)
            m_split->setSizes({m_wantedWidth, total - m_wantedWidth});
    }
    // Showing the page selects as a click does.
    sgdAcceptClick();
}
