/*
 * Lists the names of the staff accounts valid today whose name matches the filter, and keeps each
 * row's USERID in m_ids at the same index. The list is built when the program shows the window and
 * again on each press of the search button. A double click or OK accepts, and the caller then
 * reads selectedUserId.
 */
#include "ui/records/TfrmSearchUser.h"

#include "records/StaffMaster.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/DialogButtons.h"
#include "ui/devices/EnterFocusFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TfrmSearchUser::TfrmSearchUser(TdmCmn& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    HelpLink::attach(this, QStringLiteral("masters.html"));
    setObjectName(QStringLiteral("frmSearchUser"));
    setWindowTitle(QStringLiteral("ユーザ検索"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    edtName = new QLineEdit(this);
    edtName->setMaxLength(20);
    btnSearch = new QToolButton(this);
    btnSearch->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    btnSearch->setToolTip(QStringLiteral("検索"));
    top->addWidget(new QLabel(QStringLiteral("ユーザ名"), this));
    top->addWidget(edtName, 1);
    top->addWidget(btnSearch);
    v->addLayout(top);
    lstNames = new QListWidget(this);
    v->addWidget(lstNames, 1);
    DialogButtons::addOkCancel(this, v, &btnOk, &btnCancel, QStringLiteral("OK(&O)"),
                               QStringLiteral("取消(&C)"));

    // Any edit of the filter enables the search again after MakeMainList disabled it.
    connect(edtName, &QLineEdit::textChanged, this, [this] { btnSearch->setEnabled(true); });
    connect(btnSearch, &QToolButton::clicked, this, &TfrmSearchUser::MakeMainList);
    connect(lstNames, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    EnterFocusFilter::install(this);
    resize(300, 320);
    setMinimumSize(300, 320);
}

void TfrmSearchUser::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Non-spontaneous show events come from show or exec, not from the window system restoring the
    // window, so the list is built only when the program opens it.
    if (!event->spontaneous())
        MakeMainList();
}

void TfrmSearchUser::MakeMainList()
{
    lstNames->clear();
    m_ids.clear();
    for (const StaffMaster::Account& a :
         StaffMaster::search(m_db, edtName->text(), QDate::currentDate())) {
        lstNames->addItem(a.USERNM);
        m_ids << a.USERID;
    }
    btnSearch->setEnabled(false);
    // After a search no row is current or selected, so OK without a pick gives an empty ID.
    lstNames->setCurrentRow(-1);
    lstNames->clearSelection();
    lstNames->setFocus();
}

QString TfrmSearchUser::selectedUserId() const
{
    const int row = lstNames->currentRow();
    // A current row that is not selected counts as no pick; value returns an empty string for a
    // row beyond m_ids.
    if (row < 0 || !lstNames->item(row)->isSelected())
        return {};
    return m_ids.value(row);
}
