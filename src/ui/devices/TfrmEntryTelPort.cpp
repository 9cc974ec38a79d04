#include "ui/devices/TfrmEntryTelPort.h"

#include "app/OpLog.h"
#include "app/Prompter.h"
#include "devices/MobileSupervisor.h"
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
#include <QScopeGuard>
#include <QVBoxLayout>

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
    row->addWidget(new QLabel(QStringLiteral("通信ポート"), this));
    cbxPort = new QComboBox(this);
    cbxPort->setMinimumWidth(120);
    row->addWidget(cbxPort);
    row->addStretch();
    v->addLayout(row);
    DialogButtons::addOkCancel(this, v, &btnOK, &btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEntryTelPort::btnOKClick);
    connect(lblDeviceManager, &QLabel::linkActivated, this,
            &TfrmEntryTelPort::lblDeviceManagerClick);
    fillPorts();
    EnterFocusFilter::install(this);
    cbxPort->setFocus();
}

TfrmEntryTelPort::~TfrmEntryTelPort() = default;

void TfrmEntryTelPort::fillPorts()
{
    const QString current = cbxPort->currentText();
    cbxPort->clear();
    cbxPort->addItems(MobileSupervisor::selectablePorts());
    cbxPort->setCurrentIndex(cbxPort->findText(current));
}

QString TfrmEntryTelPort::selectedPort() const
{
    return cbxPort->currentIndex() < 0 ? QString() : cbxPort->currentText();
}

QString TfrmEntryTelPort::ownNumber() const
{
    return m_probe->ownNumber();
}

void TfrmEntryTelPort::btnOKClick()
{
    if (m_busy)
        return;
    writeLog(QStringLiteral("TfrmEntryTelPort.btnOKClick"));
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
    const auto done = qScopeGuard([this] {
        btnOK->setText(QStringLiteral("OK"));
        btnOK->setEnabled(true);
        m_busy = false;
    });
    writeLog(QStringLiteral("port=") + port);
    if (m_probe->probe(SerialDeviceMap::comNumber(port)))
        accept();
}

void TfrmEntryTelPort::lblDeviceManagerClick()
{
    writeLog(QStringLiteral("TfrmEntryTelPort.lblDeviceManagerClick"));
    try {
        const QString port = selectedPort();
        TfrmSerialDevices list(this, port.isEmpty() ? -1 : SerialDeviceMap::comNumber(port));
        list.exec();
    } catch (const std::exception&) {
        prompter().warn(QStringLiteral("プログラムの起動に失敗しました。"));
    }
    fillPorts();
}
