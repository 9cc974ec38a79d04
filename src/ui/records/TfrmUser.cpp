/*
 * Maintains the staff accounts. MakeMainGrid loads StaffMaster::list into a grid whose hidden last
 * columns carry the authority number and the password. Clicking or moving to a row copies that row
 * into the inputs, and the register and delete buttons pass the inputs to StaffMaster::save or
 * remove. Each outcome names an invalid field to focus and says whether the store changed; only a
 * change rebuilds the grid, which also empties the inputs. The Column enum must stay in the order
 * of the column list given to MasterGrid::setUp.
 */
#include "ui/records/TfrmUser.h"
#include "app/DateText.h"

#include "app/OpLog.h"
#include "records/StaffMaster.h"
#include "ui/common/CheckedDateEdit.h"
#include "ui/common/FieldLimit.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/EnterFocusFilter.h"
#include "ui/records/MasterGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString dateText(const QDate& d)
{
    return DateText::date(d);
}

} // namespace

TfrmUser::TfrmUser(TdmCmn& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    HelpLink::attach(this, QStringLiteral("masters.html"));
    writeLog(QStringLiteral("TfrmUser.FormCreate begin"));
    setObjectName(QStringLiteral("frmUser"));
    setWindowTitle(QStringLiteral("担当者登録"));
    auto* v = new QVBoxLayout(this);
    grid = new QTableWidget(this);
    // The two columns of width 0 are the hidden ones that rowClicked reads back; their positions
    // match ColAuthNo and ColPassword.
    MasterGrid::setUp(grid, {{QStringLiteral("ユーザID"), 75},
                             {QStringLiteral("ユーザ名"), 170},
                             {QStringLiteral("権限"), 60},
                             {QStringLiteral("表示順"), 75},
                             {QStringLiteral("有効日"), 90},
                             {QStringLiteral("無効日"), 90},
                             {QStringLiteral("削除日時"), 130},
                             {QStringLiteral("AUTH"), 0},
                             {QStringLiteral("PASSWD"), 0}});
    v->addWidget(grid, 1);

    auto* inputs = new QGridLayout;
    edtUserId = new QLineEdit(this);
    const QString table = QStringLiteral("USER_M");
    FieldLimit::apply(edtUserId, m_db, table, QStringLiteral("USERID"), QStringLiteral("ユーザID"),
                      8);
    edtUserId->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtUserName = new QLineEdit(this);
    FieldLimit::apply(edtUserName, m_db, table, QStringLiteral("USERNM"),
                      QStringLiteral("ユーザ名"), 20);
    edtPasswd = new QLineEdit(this);
    edtPasswd->setMaxLength(StaffMaster::kPasswordLength);
    edtPasswd->setEchoMode(QLineEdit::Password);
    edtPasswd->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    cbxAuth = new QComboBox(this);
    // Each entry's data is the authority number, which rowClicked finds with findData and
    // btnInsertClick reads back.
    cbxAuth->addItem(StaffMaster::authName(StaffMaster::kAuthGeneral), StaffMaster::kAuthGeneral);
    cbxAuth->addItem(StaffMaster::authName(StaffMaster::kAuthAdmin), StaffMaster::kAuthAdmin);
    // The order is kept in a text column (four characters in a new database).
    edtListId = new QLineEdit(this);
    FieldLimit::apply(edtListId, m_db, table, QStringLiteral("LISTID"), QStringLiteral("表示順"),
                      4);
    edtListId->setAttribute(Qt::WA_InputMethodEnabled, false);
    dtpFrom = new CheckedDateEdit(this);
    dtpTo = new CheckedDateEdit(this);
    inputs->addWidget(new QLabel(QStringLiteral("ユーザID"), this), 0, 0);
    inputs->addWidget(edtUserId, 0, 1);
    inputs->addWidget(new QLabel(QStringLiteral("ユーザ名"), this), 0, 2);
    inputs->addWidget(edtUserName, 0, 3);
    inputs->addWidget(new QLabel(QStringLiteral("パスワード"), this), 1, 0);
    inputs->addWidget(edtPasswd, 1, 1);
    inputs->addWidget(new QLabel(QStringLiteral("権限"), this), 1, 2);
    inputs->addWidget(cbxAuth, 1, 3);
    inputs->addWidget(new QLabel(QStringLiteral("表示順"), this), 2, 0);
    inputs->addWidget(edtListId, 2, 1);
    inputs->addWidget(new QLabel(QStringLiteral("有効日"), this), 3, 0);
    inputs->addWidget(dtpFrom, 3, 1);
    inputs->addWidget(new QLabel(QStringLiteral("無効日"), this), 3, 2);
    inputs->addWidget(dtpTo, 3, 3);
    inputs->setColumnStretch(3, 1);
    v->addLayout(inputs);

    auto* row = new QHBoxLayout;
    chkDeleted = new QCheckBox(QStringLiteral("削除データも表示する"), this);
    btnInsert = new QPushButton(QStringLiteral("登録(&E)"), this);
    btnDelete = new QPushButton(QStringLiteral("削除(&D)"), this);
    btnClose = new QPushButton(QStringLiteral("閉じる(&X)"), this);
    row->addWidget(chkDeleted);
    row->addStretch();
    for (QPushButton* b : {btnInsert, btnDelete, btnClose}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    v->addLayout(row);

    // Showing deleted accounts or not needs a new query, so the toggle rebuilds the grid.
    connect(chkDeleted, &QCheckBox::toggled, this, [this] { MakeMainGrid(); });
    connect(btnInsert, &QPushButton::clicked, this, &TfrmUser::btnInsertClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmUser::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // A click on the row that is already current emits no currentCellChanged, so both signals
    // refill the inputs; keyboard moves arrive through currentCellChanged.
    connect(grid, &QTableWidget::cellClicked, this, [this](int r, int) { rowClicked(r); });
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int r) { rowClicked(r); });
    EnterFocusFilter::install(this);
    resize(760, 460);
    setMinimumSize(760, 460);
}

void TfrmUser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The grid is loaded when the program shows the window, not when the window system restores
    // it, so a restore keeps the inputs as they were.
    if (!event->spontaneous())
        MakeMainGrid();
}

void TfrmUser::MakeMainGrid()
{
    QList<QStringList> rows;
    QList<bool> deleted;
    // The checkbox decides whether deleted accounts are included; an account counts as deleted
    // when its DEL_DT is valid, and that flag list runs parallel to rows.
    for (const StaffMaster::Account& a : StaffMaster::list(m_db, chkDeleted->isChecked())) {
        // The values must follow the Column enum: the authority's name is shown in ColAuth and its
        // number is repeated in ColAuthNo.
        rows.append({a.USERID, a.USERNM, StaffMaster::authName(a.AUTH), a.LISTID,
                     dateText(a.FROMDT), dateText(a.TODT), DateText::dateTime(a.DEL_DT),
                     QString::number(a.AUTH), a.PASSWD});
        deleted.append(a.DEL_DT.isValid());
    }
    MasterGrid::fill(grid, rows, deleted);
    // The inputs are emptied after the fill, so they end up empty even if filling moved the
    // current row and rowClicked copied it.
    clearInputs();
    edtUserId->setFocus();
}

void TfrmUser::clearInputs()
{
    edtUserId->clear();
    edtUserName->clear();
    edtPasswd->clear();
    // Index -1 leaves no authority chosen; btnInsertClick then sends 0.
    cbxAuth->setCurrentIndex(-1);
    edtListId->clear();
    dtpFrom->setDate({});
    dtpTo->setDate({});
}

void TfrmUser::rowClicked(int row)
{
    // currentCellChanged reports -1 when the grid loses its current cell, and a row can lack items
    // while it is being filled.
    if (row < 0 || !grid->item(row, 0))
        return;
    edtUserId->setText(MasterGrid::cell(grid, row, ColId));
    edtUserName->setText(MasterGrid::cell(grid, row, ColName));
    edtPasswd->setText(MasterGrid::cell(grid, row, ColPassword));
    cbxAuth->setCurrentIndex(cbxAuth->findData(MasterGrid::cell(grid, row, ColAuthNo).toInt()));
    edtListId->setText(MasterGrid::cell(grid, row, ColOrder));
    // The dates are parsed back with DateText::kDate; an empty cell gives an invalid date.
    dtpFrom->setDate(QDate::fromString(MasterGrid::cell(grid, row, ColFrom), DateText::kDate));
    dtpTo->setDate(QDate::fromString(MasterGrid::cell(grid, row, ColTo), DateText::kDate));
}

// Any other field, including none, leaves the focus where it is.
void TfrmUser::focusField(MasterField f)
{
    if (f == MasterField::Id)
        edtUserId->setFocus();
    else if (f == MasterField::Name)
        edtUserName->setFocus();
    else if (f == MasterField::Auth)
        cbxAuth->setFocus();
}

void TfrmUser::btnInsertClick()
{
    StaffMaster::Account a;
    a.USERID = edtUserId->text();
    a.USERNM = edtUserName->text();
    a.PASSWD = edtPasswd->text();
    // With no authority chosen the account gets 0 rather than the data of a combo entry.
    a.AUTH = cbxAuth->currentIndex() >= 0 ? cbxAuth->currentData().toInt() : 0;
    a.LISTID = edtListId->text();
    a.FROMDT = dtpFrom->date();
    a.TODT = dtpTo->date();
    const MasterOutcome o = StaffMaster::save(m_db, a);
    focusField(o.invalid);
    if (!o.changed)
        return;
    MakeMainGrid();
    // The rebuild has emptied the inputs; selecting the saved ID afterwards points the grid at the
    // stored account.
    MasterGrid::selectId(grid, a.USERID);
}

void TfrmUser::btnDeleteClick()
{
    // The delete goes by the ID in the input, which can differ from the row that is highlighted.
    const MasterOutcome o = StaffMaster::remove(m_db, edtUserId->text());
    focusField(o.invalid);
    if (o.changed)
        MakeMainGrid();
}
