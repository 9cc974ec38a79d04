/*
 * Edits the customer option items. The list on the left comes from OptionItems::load. The right
 * side shows the selected item's name and kind, with Edit and Delete, and a CodeMasterPanel of its
 * choices that is visible only for items of kind "m". m_items and the list rows share indexes, and
 * selectedItem maps the current row to its item. Edit runs TfrmCustOptionEdit and Delete calls
 * OptionItems::remove; both reload through MakeMainList and keep the row.
 */
#include "ui/records/TfrmCustOption.h"

#include "app/OpLog.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/EnterFocusFilter.h"
#include "ui/records/CodeMasterPanel.h"
#include "ui/records/TfrmCustOptionEdit.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QVBoxLayout>

TfrmCustOption::TfrmCustOption(TdmCmn& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    HelpLink::attach(this, QStringLiteral("masters.html"));
    writeLog(QStringLiteral("TfrmCustOption.FormCreate"));
    setObjectName(QStringLiteral("frmCustOption"));
    setWindowTitle(QStringLiteral("顧客補足登録"));

    auto* left = new QGroupBox(QStringLiteral("補足項目"), this);
    auto* lv = new QVBoxLayout(left);
    lstItems = new QListWidget(left);
    lv->addWidget(lstItems);
    left->setFixedWidth(170);

    auto* detail = new QGroupBox(this);
    detail->setFlat(true);
    auto* form = new QFormLayout;
    lblName = new QLabel(detail);
    lblKind = new QLabel(detail);
    for (QLabel* l : {lblName, lblKind}) {
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setMinimumWidth(180);
    }
    form->addRow(QStringLiteral("項目名"), lblName);
    form->addRow(QStringLiteral("入力値の種類"), lblKind);
    btnEdit = new QPushButton(QStringLiteral("編集..."), detail);
    btnDelete = new QPushButton(QStringLiteral("削除"), detail);
    btnEdit->setAutoDefault(false);
    btnDelete->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnDelete);
    auto* dv = new QVBoxLayout(detail);
    dv->setContentsMargins(0, 0, 0, 0);
    dv->addLayout(form);
    dv->addLayout(buttons);
    choices = new CodeMasterPanel(db, CodeMasterKind::optionChoices(), this);
    dv->addWidget(choices, 1);
    dv->addStretch(0);

    auto* h = new QHBoxLayout;
    h->addWidget(left);
    h->addWidget(detail, 1);
    auto* v = new QVBoxLayout(this);
    v->addLayout(h, 1);
    auto* closeRow = new QHBoxLayout;
    btnClose = new QPushButton(QStringLiteral("閉じる(&X)"), this);
    btnClose->setAutoDefault(false);
    closeRow->addStretch();
    closeRow->addWidget(btnClose);
    v->addLayout(closeRow);

    connect(lstItems, &QListWidget::currentRowChanged, this, &TfrmCustOption::itemSelected);
    connect(lstItems, &QListWidget::itemDoubleClicked, this, [this] { btnEditClick(); });
    connect(btnEdit, &QPushButton::clicked, this, &TfrmCustOption::btnEditClick);
    connect(btnDelete, &QPushButton::clicked, this, &TfrmCustOption::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    EnterFocusFilter::install(this);
    resize(660, 520);
    setMinimumSize(660, 520);
    // Loads the items and selects the first row.
    MakeMainList(0);
}

void TfrmCustOption::MakeMainList(int index)
{
    m_items = OptionItems::load(m_db);
    {
        // The list is rebuilt with signals blocked, so itemSelected is not called for each added
        // row.
        const QSignalBlocker block(lstItems);
        lstItems->clear();
        for (const OptionItems::Item& it : m_items)
            lstItems->addItem(it.caption());
        // Setting -1 first means the following setCurrentRow always changes the row, so
        // currentRowChanged fires even when the same index is selected again.
        lstItems->setCurrentRow(-1);
    }
    // The index is kept within the list; for example, with 5 items an index of 7 selects row 4.
    lstItems->setCurrentRow(std::clamp(index, 0, static_cast<int>(m_items.size()) - 1));
}

const OptionItems::Item* TfrmCustOption::selectedItem() const
{
    const int row = lstItems->currentRow();
    // A row outside m_items, including -1, gives no item.
    return row >= 0 && row < m_items.size() ? &m_items.at(row) : nullptr;
}

void TfrmCustOption::itemSelected(int)
{
    const OptionItems::Item* it = selectedItem();
    // An item can exist without being defined. Edit is enabled for any selected item so that it
    // can be defined. The labels and Delete are only for defined items.
    const bool defined = it && it->defined;
    lblName->setText(defined ? it->name : QString());
    lblKind->setText(defined ? OptionItems::kindName(it->kind) : QString());
    btnEdit->setEnabled(it != nullptr);
    btnDelete->setEnabled(defined);
    const bool withChoices = defined && it->kind == QLatin1String("m");
    choices->setVisible(withChoices);
    // Choices are loaded only for a defined item of kind "m"; every other case passes option 0.
    choices->setOption(withChoices ? it->number : 0);
}

void TfrmCustOption::btnEditClick()
{
    const OptionItems::Item* it = selectedItem();
    if (!it)
        return;
    // The row is kept because MakeMainList replaces m_items, so the list reselects the same
    // position after a reload.
    const int row = lstItems->currentRow();
    // An undefined item opens the editor with an empty name and kind.
    TfrmCustOptionEdit dlg(m_db, it->number, it->defined ? it->name : QString(),
                           it->defined ? it->kind : QString(), this);
    // m_editor points at the dialog on the stack only while exec runs. The scope guard clears it
    // on every way out of this method.
    m_editor = &dlg;
    const auto forget = qScopeGuard([this] { m_editor = nullptr; });
    if (dlg.exec() == QDialog::Accepted)
        MakeMainList(row);
}

void TfrmCustOption::btnDeleteClick()
{
    const OptionItems::Item* it = selectedItem();
    if (!it || !it->defined)
        return;
    const int row = lstItems->currentRow();
    // The list is reloaded only when the removal reports a change.
    if (OptionItems::remove(m_db, it->number).changed)
        MakeMainList(row);
}
