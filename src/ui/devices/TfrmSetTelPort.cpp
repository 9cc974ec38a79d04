/*
 * Lists the phones a MobileSupervisor has set up and lets the user add, delete and rename them and
 * change the check interval. Each change goes through the supervisor's stored lists (serial ports,
 * hands-free phones, own numbers, names). rebuildPhones then calls InitMobileCom, and refreshGrid
 * redraws the table from the supervisor's phones. The window reports being shown or hidden to the
 * supervisor, and it installs the askPhoneName callback, clearing it on destruction. m_busy keeps
 * the add, delete and edit handlers from running inside one another and stops state-change redraws
 * meanwhile; m_namesOffered allows one name window per number at a time.
 */
#include "ui/devices/TfrmSetTelPort.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "devices/MobileNames.h"
#include "devices/MobilePhone.h"
#include "devices/MobileSupervisor.h"
#include "devices/OfonoPhone.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/EnterFocusFilter.h"
#include "ui/devices/TfrmEntryTelPort.h"
#include "ui/devices/TfrmMobileCheckInterval.h"
#include "ui/devices/TfrmMobileName.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

TfrmSetTelPort::TfrmSetTelPort(MobileSupervisor& supervisor, QWidget* parent)
    : QDialog(parent), m_supervisor(supervisor)
{
    HelpLink::attach(this, QStringLiteral("phones.html"));
    setObjectName(QStringLiteral("frmSetTelPort"));
    setWindowTitle(QStringLiteral("携帯電話のポート設定"));
    resize(640, 330);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("通信ポート"), this));
    v->addWidget(new QLabel(
        QStringLiteral("携帯電話毎に下の追加ボタンを押して通信設定を行ってください。"), this));

    sgdMain = new QTableWidget(0, 6, this);
    sgdMain->setHorizontalHeaderLabels({QStringLiteral("ポート"), QStringLiteral("自携帯番号"),
                                        QStringLiteral("状態"), QStringLiteral("名称"),
                                        QStringLiteral("読上名"), QString()});
    // Widths for the five visible columns; column 5 holds the port number, hidden, and btnDelClick
    // and handsFreeIdOfRow read it back.
    const int widths[] = {70, 100, 60, 180, 180};
    for (int c = 0; c < 5; ++c)
        sgdMain->setColumnWidth(c, widths[c]);
    sgdMain->setColumnHidden(kPortColumn, true);
    sgdMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets several phones be deleted at once; btnEditClick then demands exactly
    // one row.
    sgdMain->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sgdMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdMain->verticalHeader()->hide();
    v->addWidget(sgdMain, 1);

    auto* intervalRow = new QHBoxLayout;
    pnlInterval = new QLabel(this);
    pnlInterval->setFrameShape(QFrame::Panel);
    pnlInterval->setFrameShadow(QFrame::Sunken);
    pnlInterval->setMinimumWidth(80);
    pnlInterval->setAlignment(Qt::AlignCenter);
    btnInterval = new QPushButton(QStringLiteral("通信ﾁｪｯｸ頻度の変更..."), this);
    intervalRow->addWidget(pnlInterval);
    intervalRow->addWidget(btnInterval);
    intervalRow->addStretch();
    v->addLayout(intervalRow);

    btnAdd = new QPushButton(QStringLiteral("追加"), this);
    btnDel = new QPushButton(QStringLiteral("削除"), this);
    btnEdit = new QPushButton(QStringLiteral("編集"), this);
    btnClose = new QPushButton(QStringLiteral("閉じる"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnAdd, btnDel, btnEdit}) {
        // Without autoDefault a focused button does not become the dialog's default, so Enter does
        // not press it by accident.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnClose);
    v->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmSetTelPort::btnAddClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmSetTelPort::btnDelClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmSetTelPort::btnEditClick);
    connect(btnInterval, &QPushButton::clicked, this, &TfrmSetTelPort::btnIntervalClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // A double-click works as the edit button, with the same selection checks.
    connect(sgdMain, &QTableWidget::cellDoubleClicked, this, [this] { btnEditClick(); });

    // The supervisor calls this whenever it wants a name; the destructor sets it back to nullptr
    // so no call reaches a destroyed window.
    m_supervisor.askPhoneName = [this](const QString& telNo) { askPhoneName(telNo); };
    // A phone reached after start-up: queued, so the window never opens inside a phone event.
    connect(&m_supervisor, &MobileSupervisor::phoneNameWanted, this,
            &TfrmSetTelPort::offerPhoneName, Qt::QueuedConnection);
    // A hands-free phone came into reach or left it: its state column follows.
    connect(&m_supervisor, &MobileSupervisor::phoneStateChanged, this, [this] {
        // While add, delete or edit runs the grid is not redrawn here; the handlers that change
        // something redraw it through rebuildPhones.
        if (!m_busy)
            refreshGrid();
    });
    EnterFocusFilter::install(this);
    refreshGrid();
}

TfrmSetTelPort::~TfrmSetTelPort()
{
    m_supervisor.askPhoneName = nullptr;
    // Also cleared here, since the window can be destroyed without a hide event reaching
    // hideEvent.
    m_supervisor.setPortWindowVisible(false);
}

void TfrmSetTelPort::showEvent(QShowEvent* event)
{
    m_supervisor.setPortWindowVisible(true);
    QDialog::showEvent(event);
}

void TfrmSetTelPort::hideEvent(QHideEvent* event)
{
    m_supervisor.setPortWindowVisible(false);
    QDialog::hideEvent(event);
}

void TfrmSetTelPort::askPhoneName(const QString& telNo)
{
    // Nobody can answer an unattended run: the phone keeps its number as its name.
    if (!prompter().interactive()) {
        writeLog(QStringLiteral("phone name window not shown, unattended: ") + telNo);
        return;
    }
    // At start-up this window is hidden: the main window carries the name window then.
    TfrmMobileName dlg(telNo, isVisible() ? this : parentWidget());
    dlg.exec();
}

void TfrmSetTelPort::offerPhoneName(const QString& telNo)
{
    // Stored meanwhile, or its window already open (a later check found the number again).
    if (MobileNames::read(telNo).exists() || m_namesOffered.contains(telNo))
        return;
    writeLog(QStringLiteral("TfrmSetTelPort.offerPhoneName TelNo=") + telNo);
    // The number is marked before the modal window opens, so a second queued request for it during
    // exec() returns early; the guard unmarks it however this method leaves.
    m_namesOffered.insert(telNo);
    const auto done = qScopeGuard([this, telNo] { m_namesOffered.remove(telNo); });
    askPhoneName(telNo);
    // Reloaded even when the user cancelled or no window appeared; the phone then gets whatever is
    // stored for the number.
    m_supervisor.reloadNames(telNo);
    // A hidden window skips the redraw; btnPortClick redraws before showing it.
    if (isVisible())
        refreshGrid();
}

void TfrmSetTelPort::btnPortClick()
{
    m_supervisor.beginPortSettings();
    // The guard runs endPortSettings however exec ends, including by an exception.
    const auto restart = qScopeGuard([this] { m_supervisor.endPortSettings(); });
    // Redrawn before exec so the window opens with the supervisor's current phones.
    refreshGrid();
    exec();
}

void TfrmSetTelPort::refreshGrid()
{
    struct Row
    {
        int port;
        QStringList cells;
        QString tip;
    };
    QList<Row> rows;
    for (int i = 0; i < m_supervisor.phoneCount(); ++i) {
        const MobilePhone* p = m_supervisor.device(i);
        QString tip;
        if (const OfonoPhone* o = m_supervisor.handsFree(i))
            tip = QStringLiteral("Bluetooth ") +
                  (o->modemName().isEmpty() ? QString() : o->modemName() + QLatin1Char(' ')) +
                  o->id() + (o->reachable() ? QString() : QStringLiteral("（圏外・未接続）"));
        // Cell order follows the columns; the last cell repeats the port number for the hidden
        // column.
        rows.append({p->PortNo,
                     {p->portName(), p->SelfTelNo,
                      p->Active ? QStringLiteral("有効") : QStringLiteral("無効"), p->DispName,
                      p->ReadName, QString::number(p->PortNo)},
                     tip});
    }
    // Sorted by port number; stable_sort keeps the supervisor's order for phones with equal ports.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.port < b.port; });
    // clearContents drops the old items but keeps the rows; setRowCount below then trims or adds
    // rows.
    sgdMain->clearContents();
    // Without a phone the grid keeps one empty row.
    sgdMain->setRowCount(std::max<int>(1, static_cast<int>(rows.size())));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].cells.size(); ++c) {
            auto* item = new QTableWidgetItem(rows[r].cells[c]);
            item->setToolTip(rows[r].tip);
            sgdMain->setItem(r, c, item);
        }
    }
    // Delete is off with no phone, even though the grid still shows one empty row.
    btnDel->setEnabled(!rows.isEmpty());
    pnlInterval->setText(QString::number(gConfig.checkInterval) + QStringLiteral("秒毎"));
}

void TfrmSetTelPort::rebuildPhones()
{
    m_supervisor.InitMobileCom();
    refreshGrid();
}

void TfrmSetTelPort::applyPortList(const QStringList& ports)
{
    MobileSupervisor::writePortList(ports);
    rebuildPhones();
}

void TfrmSetTelPort::btnAddClick()
{
    if (m_busy)
        return;
    m_busy = true;
    const auto done = qScopeGuard([this] { m_busy = false; });
    TfrmEntryTelPort entry(this);
    if (entry.exec() != QDialog::Accepted)
        return;
    writeLog(QStringLiteral("TfrmSetTelPort.btnOKClick"));
    // A hands-free phone takes its own path and leaves the serial port list alone.
    if (const QString id = entry.selectedHandsFree(); !id.isEmpty()) {
        addHandsFree(id, entry.ownNumber());
        return;
    }
    QString port = entry.selectedPort();
    // "COM3" is stored as "3", matching either case; a name without the prefix is stored as given.
    if (port.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        port = port.mid(3);
    QStringList ports = MobileSupervisor::readPortList();
    // The new port is appended to the stored list; applyPortList writes it and sets every phone up
    // again.
    ports << port;
    applyPortList(ports);
}

void TfrmSetTelPort::btnDelClick()
{
    if (m_busy)
        return;
    m_busy = true;
    const auto done = qScopeGuard([this] { m_busy = false; });
    writeLog(QStringLiteral("TfrmSetTelPort.btnDelClick"));
    if (prompter().confirmDestructive(
            QStringLiteral("選択されている設定を削除してよろしいですか？"),
            PromptButtons::OkCancel) != PromptAnswer::Ok)
        return;
    QSet<int> selected;
    for (const QModelIndex& index : sgdMain->selectionModel()->selectedRows()) {
        // A row with no port item, such as the empty row, is skipped; "3" in the hidden column
        // gives port 3.
        if (const QTableWidgetItem* item = sgdMain->item(index.row(), kPortColumn))
            selected.insert(item->text().toInt());
    }
    // With no phone row selected nothing is removed, even after the user confirmed.
    if (selected.isEmpty())
        return;
    MobileSupervisor::removePhones(selected);
    rebuildPhones();
}

bool TfrmSetTelPort::addHandsFree(const QString& id, const QString& ownNumber)
{
    writeLog(QStringLiteral("TfrmSetTelPort.addHandsFree ") + id);
    if (ownNumber.isEmpty()) {
        // The phone does not tell its number: the user gives it with the phone's names.
        TfrmMobileName dlg(OfonoPhone::storedOwnNumber(id), this, true);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        OfonoPhone::storeOwnNumber(id, dlg.telNo());
    }
    QList<MobileSupervisor::HandsFreeEntry> phones = MobileSupervisor::readHandsFreeList();
    // nextHandsFreePort numbers the new phone; the hands-free list is stored apart from the serial
    // port list.
    phones.append({MobileSupervisor::nextHandsFreePort(), id});
    MobileSupervisor::writeHandsFreeList(phones);
    rebuildPhones();
    return true;
}

QString TfrmSetTelPort::handsFreeIdOfRow(int row) const
{
    const QTableWidgetItem* item = sgdMain->item(row, kPortColumn);
    if (!item)
        return {};
    const int port = item->text().toInt();
    // The hidden port number is matched against the supervisor's hands-free phones; a serial phone
    // or the empty row gives an empty id.
    for (int i = 0; i < m_supervisor.phoneCount(); ++i) {
        if (const OfonoPhone* o = m_supervisor.handsFree(i); o && o->PortNo == port)
            return o->id();
    }
    return {};
}

void TfrmSetTelPort::btnEditClick()
{
    if (m_busy)
        return;
    m_busy = true;
    const auto done = qScopeGuard([this] { m_busy = false; });
    writeLog(QStringLiteral("TfrmSetTelPort.btnEditClick"));
    const QModelIndexList rows = sgdMain->selectionModel()->selectedRows();
    if (sgdMain->currentRow() < 0 || rows.isEmpty()) {
        prompter().warn(QStringLiteral("編集するには行選択してください。"));
        return;
    }
    if (rows.size() > 1) {
        prompter().warn(QStringLiteral("編集するには１行のみ選択してください。"));
        return;
    }
    // Column 1 is the own number, which keys the stored names.
    const QTableWidgetItem* item = sgdMain->item(rows.first().row(), 1);
    const QString telNo = item ? item->text() : QString();
    const QString handsFreeId = handsFreeIdOfRow(rows.first().row());
    if (!handsFreeId.isEmpty()) {
        const OfonoPhone* o = nullptr;
        for (int i = 0; i < m_supervisor.phoneCount() && !o; ++i) {
            if (m_supervisor.handsFree(i) && m_supervisor.handsFree(i)->id() == handsFreeId)
                o = m_supervisor.handsFree(i);
        }
        // A phone that does not tell its number: the number is the user's to give and change.
        if (o && o->subscriberNumber().isEmpty()) {
            // A hands-free phone without a subscriber number gets its own number changed here; on
            // OK the names go under the new number and the phones are set up again.
            TfrmMobileName dlg(OfonoPhone::storedOwnNumber(handsFreeId), this, true);
            if (dlg.exec() == QDialog::Accepted) {
                OfonoPhone::storeOwnNumber(handsFreeId, dlg.telNo());
                rebuildPhones();
            }
            return;
        }
    }
    // Reached by a serial phone, or by a hands-free phone that offers its number; either way names
    // need a known number to be stored under.
    if (telNo.isEmpty()) {
        prompter().warn(
            QStringLiteral("携帯電話の番号を確認できていないため、名称を設定できません。"
                           "\r\n携帯電話との接続状態を確認してください。"));
        return;
    }
    // The number is read-only here: only the two names can change.
    TfrmMobileName dlg(telNo, this);
    if (dlg.exec() == QDialog::Accepted)
        rebuildPhones();
}

void TfrmSetTelPort::btnIntervalClick()
{
    writeLog(QStringLiteral("TfrmSetTelPort.btnIntervalClick"));
    TfrmMobileCheckInterval dlg(this);
    if (dlg.exec() == QDialog::Accepted)
        refreshGrid();
}
