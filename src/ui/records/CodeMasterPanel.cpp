/*
 * Edits one code table: a grid of its rows, inputs for ID, name and display order, a box to show
 * deleted rows, and Register and Delete buttons. All reading and writing goes through m_master.
 * The panel only rebuilds the grid with MakeMainGrid and copies a clicked row into the inputs.
 * After Register or Delete, the MasterOutcome names the input to focus and says whether the grid
 * must be refilled. A registered ID is selected again after the refill.
 */
#include "ui/records/CodeMasterPanel.h"
#include "app/DateText.h"

#include "ui/common/FieldLimit.h"
#include "ui/records/MasterGrid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString deletedText(const QDateTime& t)
{
    return DateText::dateTime(t);
}

} // namespace

CodeMasterPanel::CodeMasterPanel(TdmCmn& db, const CodeMasterKind& kind, QWidget* parent)
    : QGroupBox(parent), m_master(db, kind)
{
    // Kinds that belong to an option item get a titled group box. The others are drawn as a flat
    // frame with no title.
    if (kind.perOption)
        setTitle(kind.caption);
    else
        setFlat(true);
    auto* v = new QVBoxLayout(this);
    grid = new QTableWidget(this);
    MasterGrid::setUp(grid, {{QStringLiteral("ID"), 50},
                             {QStringLiteral("名称"), 170},
                             {QStringLiteral("表示順"), 60},
                             {QStringLiteral("削除日時"), 130}});
    v->addWidget(grid, 1);

    auto* inputs = new QGridLayout;
    edtId = new QLineEdit(this);
    FieldLimit::apply(edtId, db, kind.table, kind.idColumn, kind.idLabel, 4);
    // The ID and display order take no input method, so characters go straight into these short
    // fields.
    edtId->setAttribute(Qt::WA_InputMethodEnabled, false);
    edtName = new QLineEdit(this);
    FieldLimit::apply(edtName, db, kind.table, kind.nameColumn, kind.nameLabel, 20);
    edtOrder = new QLineEdit(this);
    FieldLimit::apply(edtOrder, db, kind.table, QStringLiteral("LIST_ID"), QStringLiteral("表示順"),
                      4);
    edtOrder->setAttribute(Qt::WA_InputMethodEnabled, false);
    inputs->addWidget(new QLabel(kind.idLabel, this), 0, 0);
    inputs->addWidget(edtId, 0, 1);
    inputs->addWidget(new QLabel(kind.nameLabel, this), 1, 0);
    inputs->addWidget(edtName, 1, 1);
    inputs->addWidget(new QLabel(QStringLiteral("表示順"), this), 2, 0);
    inputs->addWidget(edtOrder, 2, 1);
    inputs->setColumnStretch(2, 1);
    v->addLayout(inputs);

    auto* row = new QHBoxLayout;
    chkDeleted = new QCheckBox(QStringLiteral("削除データも表示する"), this);
    btnInsert = new QPushButton(QStringLiteral("登録(&E)"), this);
    btnDelete = new QPushButton(QStringLiteral("削除(&D)"), this);
    btnInsert->setAutoDefault(false);
    btnDelete->setAutoDefault(false);
    row->addWidget(chkDeleted);
    row->addStretch();
    row->addWidget(btnInsert);
    row->addWidget(btnDelete);
    v->addLayout(row);

    connect(chkDeleted, &QCheckBox::toggled, this, [this] { MakeMainGrid(); });
    connect(btnInsert, &QPushButton::clicked, this, &CodeMasterPanel::btnInsertClick);
    connect(btnDelete, &QPushButton::clicked, this, &CodeMasterPanel::btnDeleteClick);
    connect(grid, &QTableWidget::cellClicked, this, [this](int r, int) { rowClicked(r); });
    // Both a click and a change of current cell fill the inputs, so mouse and keyboard moves both
    // work. MasterGrid::fill blocks the grid's signals, so a refill does not trigger this.
    connect(grid, &QTableWidget::currentCellChanged, this, [this](int r) { rowClicked(r); });
}

void CodeMasterPanel::setOption(int optionId)
{
    m_master.setOption(optionId);
    MakeMainGrid();
}

void CodeMasterPanel::MakeMainGrid()
{
    QList<QStringList> rows;
    QList<bool> deleted;
    // Deleted rows are listed only when the box is ticked. A row counts as deleted when its
    // deletion time is valid, and that flag makes it grey.
    for (const CodeRow& r : m_master.list(chkDeleted->isChecked())) {
        rows.append({r.id, r.name, r.order, deletedText(r.deleted)});
        deleted.append(r.deleted.isValid());
    }
    MasterGrid::fill(grid, rows, deleted);
    // The inputs are emptied on every refill, so after a Register, Delete, option change or box
    // toggle they no longer hold the previous row.
    edtId->clear();
    edtName->clear();
    edtOrder->clear();
    edtId->setFocus();
}

void CodeMasterPanel::rowClicked(int row)
{
    // Row -1, from a cleared current cell, and the empty placeholder row, which has no items,
    // leave the inputs untouched.
    if (row < 0 || !grid->item(row, 0))
        return;
    edtId->setText(MasterGrid::cell(grid, row, 0));
    edtName->setText(MasterGrid::cell(grid, row, 1));
    edtOrder->setText(MasterGrid::cell(grid, row, 2));
}

void CodeMasterPanel::focusField(MasterField f)
{
    // Any other field value leaves the focus where it is.
    if (f == MasterField::Id)
        edtId->setFocus();
    else if (f == MasterField::Name)
        edtName->setFocus();
}

void CodeMasterPanel::btnInsertClick()
{
    // The ID is read before registering because MakeMainGrid clears edtId. The copy is what
    // selectId looks for afterwards.
    const QString id = edtId->text();
    const MasterOutcome o = m_master.registerCode(id, edtName->text(), edtOrder->text());
    // The focus moves even when nothing changed, so a refused value points the user at the field
    // to correct.
    focusField(o.invalid);
    if (!o.changed)
        return;
    MakeMainGrid();
    MasterGrid::selectId(grid, id);
}

void CodeMasterPanel::btnDeleteClick()
{
    // The grid is refilled only when the delete reports a change.
    const MasterOutcome o = m_master.deleteCode(edtId->text());
    focusField(o.invalid);
    if (o.changed)
        MakeMainGrid();
}
