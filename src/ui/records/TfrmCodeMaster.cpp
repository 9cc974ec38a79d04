/*
 * Wraps one CodeMasterPanel for the given kind in a dialog with a Close button. Close accepts the
 * dialog, and the panel's list is filled whenever the program shows the window.
 */
#include "ui/records/TfrmCodeMaster.h"

#include "app/OpLog.h"
#include "records/CodeMaster.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/EnterFocusFilter.h"
#include "ui/records/CodeMasterPanel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmCodeMaster::TfrmCodeMaster(TdmCmn& db, const CodeMasterKind& kind, QWidget* parent)
    : QDialog(parent)
{
    HelpLink::attach(this, QStringLiteral("masters.html"));
    writeLog(kind.logCreate);
    setObjectName(QStringLiteral("frmCodeMaster"));
    setWindowTitle(kind.caption);
    auto* v = new QVBoxLayout(this);
    panel = new CodeMasterPanel(db, kind, this);
    v->addWidget(panel, 1);
    auto* row = new QHBoxLayout;
    btnClose = new QPushButton(QStringLiteral("閉じる(&X)"), this);
    btnClose->setAutoDefault(false);
    row->addStretch();
    row->addWidget(btnClose);
    v->addLayout(row);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    EnterFocusFilter::install(this);
    // The starting size is also the minimum, so the window can grow but not shrink.
    resize(460, 420);
    setMinimumSize(460, 420);
}

void TfrmCodeMaster::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when the window is
    // restored. Only a show made by the program refills the grid, so restoring does not wipe the
    // inputs.
    if (!event->spontaneous())
        panel->MakeMainGrid();
}
