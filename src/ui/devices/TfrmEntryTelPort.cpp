/*
 * Lets the user choose how incoming calls are taken: a serial port from the supervisor's list, or
 * a Bluetooth hands-free phone that oFono knows and that is not configured yet. OK tests the
 * choice before accepting it. A port is probed through TelPortProbe; a phone is probed through a
 * temporary OfonoPhone, and its subscriber number is kept. After OK accepts, exactly one of
 * selectedPort and selectedHandsFree is non-empty. The device-manager link opens the serial device
 * list and then refills the ports.
 */
#include "ui/devices/TfrmEntryTelPort.h"

#include "app/Errors.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "app/ThreadLogger.h"
#include "devices/MobileSupervisor.h"
#include "devices/OfonoModems.h"
#include "devices/OfonoPhone.h"
#include "devices/TelPortProbe.h"
#include "platform/SerialDeviceMap.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/DialogButtons.h"
#include "ui/devices/EnterFocusFilter.h"
#include "ui/devices/TfrmSerialDevices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QVBoxLayout>

// The probe lives as long as the dialog, so ownNumber can read what the last port test found.
TfrmEntryTelPort::TfrmEntryTelPort(QWidget* parent)
    : QDialog(parent), m_probe(std::make_unique<TelPortProbe>())
{
    HelpLink::attach(this, QStringLiteral("phones.html"));
    setObjectName(QStringLiteral("frmEntryTelPort"));
    setWindowTitle(QStringLiteral("携帯電話のポート設定"));
    auto* v = new QVBoxLayout(this);
    v->addWidget(
        new QLabel(QStringLiteral("・携帯電話とパソコンを通信ケーブルで接続してください。"), this));
    v->addWidget(new QLabel(
        QStringLiteral("・携帯電話の通信用USBドライバーをインストールしてください。"), this));
    lblDeviceManager =
        new QLabel(QStringLiteral("・<a href=\"devices\">デバイスマネージャを開き</a>"), this);
    lblDeviceManager->setTextFormat(Qt::RichText);
    lblDeviceManager->setTextInteractionFlags(Qt::LinksAccessibleByMouse |
                                              Qt::LinksAccessibleByKeyboard);
    v->addWidget(lblDeviceManager);
    v->addWidget(
        new QLabel(QStringLiteral("　シリアルポートの一覧で携帯電話の機種名（メーカー・機種）"
                                  "のポート"),
                   this));
    v->addWidget(new QLabel(
        QStringLiteral("の表示を確認して、同じCOMの番号を下の項目で選択してください。"), this));
    auto* row = new QHBoxLayout;
    rabSerial = new QRadioButton(QStringLiteral("通信ポート"), this);
    // Serial is the default. Picking an entry in either combo box checks that box's radio button.
    rabSerial->setChecked(true);
    row->addWidget(rabSerial);
    cbxPort = new QComboBox(this);
    cbxPort->setMinimumWidth(120);
    row->addWidget(cbxPort);
    row->addStretch();
    v->addLayout(row);

    // Smartphones without a cable: Bluetooth hands-free through oFono.
    v->addSpacing(8);
    auto* hfRow = new QHBoxLayout;
    rabHandsFree = new QRadioButton(QStringLiteral("Bluetooth（ハンズフリー）"), this);
    hfRow->addWidget(rabHandsFree);
    cbxHandsFree = new QComboBox(this);
    cbxHandsFree->setMinimumWidth(260);
    hfRow->addWidget(cbxHandsFree, 1);
    v->addLayout(hfRow);
    lblHandsFree = new QLabel(this);
    lblHandsFree->setWordWrap(true);
    lblHandsFree->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(lblHandsFree);
    connect(cbxPort, &QComboBox::activated, this, [this] { rabSerial->setChecked(true); });
    connect(cbxHandsFree, &QComboBox::activated, this, [this] { rabHandsFree->setChecked(true); });
    DialogButtons::addOkCancel(this, v, &btnOK, &btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEntryTelPort::btnOKClick);
    connect(lblDeviceManager, &QLabel::linkActivated, this,
            &TfrmEntryTelPort::lblDeviceManagerClick);
    fillPorts();
    fillHandsFree();
    // The filter reaches only fields that already exist, so it is installed after every input is
    // built.
    EnterFocusFilter::install(this);
    cbxPort->setFocus();
}

TfrmEntryTelPort::~TfrmEntryTelPort() = default;

void TfrmEntryTelPort::fillPorts()
{
    // The previous choice is looked up in the new list. If it has gone, findText gives -1 and
    // nothing is selected, which selectedPort reports as empty.
    const QString current = cbxPort->currentText();
    cbxPort->clear();
    cbxPort->addItems(MobileSupervisor::selectablePorts());
    cbxPort->setCurrentIndex(cbxPort->findText(current));
}

void TfrmEntryTelPort::fillHandsFree()
{
    cbxHandsFree->clear();
    const OfonoModems::Availability a = OfonoModems::availability();
    // Unless oFono is running, the reason is shown and the whole hands-free row is disabled,
    // leaving serial as the only choice.
    if (a != OfonoModems::Availability::Running) {
        lblHandsFree->setText(OfonoModems::availabilityText(a));
        cbxHandsFree->setEnabled(false);
        rabHandsFree->setEnabled(false);
        return;
    }
    // Phones already in the hands-free list are left out, so the same phone cannot be added twice.
    QSet<QString> configured;
    for (const MobileSupervisor::HandsFreeEntry& h : MobileSupervisor::readHandsFreeList())
        configured.insert(h.id);
    bool denied = false;
    const auto modems = OfonoModems::list(3000, &denied);
    // No list means oFono either refused the request (denied is set) or did not answer; each case
    // gets its own message.
    if (!modems) {
        lblHandsFree->setText(
            denied
                ? OfonoModems::availabilityText(OfonoModems::Availability::Denied)
                : QStringLiteral("oFono が応答しません。しばらくしてからもう一度開いてください。"));
        cbxHandsFree->setEnabled(false);
        rabHandsFree->setEnabled(false);
        return;
    }
    for (const OfonoModems::Modem& m : *modems) {
        if (!configured.contains(m.id))
            cbxHandsFree->addItem(m.label(), m.id);
    }
    // The row stays usable only if at least one unconfigured phone remains.
    const bool any = cbxHandsFree->count() > 0;
    cbxHandsFree->setEnabled(any);
    rabHandsFree->setEnabled(any);
    lblHandsFree->setText(
        any ? QStringLiteral("・スマートフォンを選ぶと、そのスマートフォンの着信を表示します。")
            : QStringLiteral(
                  "・ペアリング済みのスマートフォンがありません。bluetoothctl でペアリング"
                  "してから開き直してください（手順はヘルプ F1）。"));
}

QString TfrmEntryTelPort::selectedPort() const
{
    // The result is empty while hands-free is chosen, and also when no port is selected.
    if (rabHandsFree->isChecked())
        return {};
    return cbxPort->currentIndex() < 0 ? QString() : cbxPort->currentText();
}

QString TfrmEntryTelPort::selectedHandsFree() const
{
    if (!rabHandsFree->isChecked() || cbxHandsFree->currentIndex() < 0)
        return {};
    return cbxHandsFree->currentData().toString();
}

QString TfrmEntryTelPort::ownNumber() const
{
    // The hands-free number stays empty until probeHandsFree succeeds.
    return rabHandsFree->isChecked() ? m_handsFreeNumber : m_probe->ownNumber();
}

bool TfrmEntryTelPort::probeHandsFree(const QString& id)
{
    // The phone must be one oFono knows; its own number is taken when it tells it.
    OfonoPhone probe(id, detailedLogging ? 2 : 1, nullptr);
    // If Connect throws, its message is shown and the dialog stays open.
    try {
        probe.Connect(0);
    } catch (const RibbotaError& e) {
        prompter().error(e.message());
        return false;
    }
    if (!probe.present()) {
        prompter().error(QStringLiteral("選択したスマートフォンが oFono に見つかりません。\r\n"
                                        "Bluetooth のペアリングと接続を確認してください。"));
        return false;
    }
    m_handsFreeNumber = probe.subscriberNumber();
    writeLog(QStringLiteral("hands-free phone=") + id + QStringLiteral(" number=") +
             m_handsFreeNumber);
    return true;
}

void TfrmEntryTelPort::btnOKClick()
{
    // A click that arrives while a test is still running is ignored.
    if (m_busy)
        return;
    writeLog(QStringLiteral("TfrmEntryTelPort.btnOKClick"));
    if (rabHandsFree->isChecked()) {
        const QString id = selectedHandsFree();
        if (id.isEmpty()) {
            prompter().error(QStringLiteral("スマートフォンが選択されていません。"));
            return;
        }
        m_busy = true;
        // The guard clears m_busy on every exit, including a failed probe.
        const auto done = qScopeGuard([this] { m_busy = false; });
        if (probeHandsFree(id))
            accept();
        return;
    }
    const QString port = selectedPort();
    if (port.isEmpty()) {
        prompter().error(QStringLiteral("通信ポートが選択されていません。電話着信できませんので"
                                        "通信ポートを選択してください。"));
        return;
    }
    // The test takes a few seconds: the button says so meanwhile.
    m_busy = true;
    btnOK->setEnabled(false);
    btnOK->setText(QStringLiteral("確認中..."));
    // The guard restores the button and clears m_busy whether the probe passes, fails or throws.
    const auto done = qScopeGuard([this] {
        btnOK->setText(QStringLiteral("OK"));
        btnOK->setEnabled(true);
        m_busy = false;
    });
    writeLog(QStringLiteral("port=") + port);
    // The probe receives the COM number that SerialDeviceMap derives from the port name. Only a
    // passing test accepts the dialog; otherwise it stays open for another choice.
    if (m_probe->probe(SerialDeviceMap::comNumber(port)))
        accept();
}

void TfrmEntryTelPort::lblDeviceManagerClick()
{
    writeLog(QStringLiteral("TfrmEntryTelPort.lblDeviceManagerClick"));
    try {
        const QString port = selectedPort();
        // The device list gets the selected port's COM number, or -1 when no port is selected
        // (which is always the case while hands-free is chosen).
        TfrmSerialDevices list(this, port.isEmpty() ? -1 : SerialDeviceMap::comNumber(port));
        list.exec();
    } catch (const std::exception&) {
        prompter().warn(QStringLiteral("プログラムの起動に失敗しました。"));
    }
    // The ports are refilled even after a failure, keeping the previous choice if it is still
    // listed.
    fillPorts();
}
