/*
 * Shows the serial devices found under the given system folders and helps keep ModemManager away
 * from the phones among them. refresh builds a SerialDeviceMap and SerialDeviceList from the
 * SerialDevicePlaces passed to the constructor and lists every present device. It then picks the
 * phones, meaning the ports of the stored port list plus the port being chosen, and checks them
 * against the udev rule in udevRulesDir. The panel under the table says the rule already covers
 * them, says the proposal could not be written, or shows the install command with a copy button.
 * The constructor builds the widgets and calls refresh once; the refresh button repeats it.
 */
#include "ui/devices/TfrmSerialDevices.h"

#include "app/OpLog.h"
#include "devices/MobileSupervisor.h"
#include "platform/AppPaths.h"
#include "platform/PhoneUdevRule.h"
#include "platform/SerialDeviceList.h"
#include "platform/SerialDeviceMap.h"
#include "ui/common/HelpLink.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmSerialDevices::TfrmSerialDevices(QWidget* parent, int chosenPort, SerialDevicePlaces places)
    : QDialog(parent), m_chosenPort(chosenPort), m_places(std::move(places))
{
    HelpLink::attach(this, QStringLiteral("phones.html"));
    setObjectName(QStringLiteral("frmSerialDevices"));
    setWindowTitle(QStringLiteral("デバイスマネージャ（シリアルポート）"));
    resize(760, 300);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("携帯電話の機種名（メーカー・機種）の行の「ポート」が、"
                                           "設定に使うCOMの番号です。"),
                            this));
    // Seven columns, one for each of the seven cells that refresh builds per device.
    sgdDevices = new QTableWidget(0, 7, this);
    sgdDevices->setHorizontalHeaderLabels({QStringLiteral("ポート"), QStringLiteral("メーカー"),
                                           QStringLiteral("機種"), QStringLiteral("デバイス"),
                                           QStringLiteral("USB ID"), QStringLiteral("ドライバ"),
                                           QStringLiteral("シリアル番号")});
    sgdDevices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdDevices->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdDevices->verticalHeader()->hide();
    sgdDevices->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(sgdDevices);

    pnlUdev = new QWidget(this);
    auto* udev = new QVBoxLayout(pnlUdev);
    udev->setContentsMargins(0, 0, 0, 0);
    lblUdev = new QLabel(pnlUdev);
    lblUdev->setWordWrap(true);
    udev->addWidget(lblUdev);
    auto* commandRow = new QHBoxLayout;
    edtUdevCommand = new QLineEdit(pnlUdev);
    edtUdevCommand->setReadOnly(true);
    btnCopyCommand = new QPushButton(QStringLiteral("コピー"), pnlUdev);
    commandRow->addWidget(edtUdevCommand);
    commandRow->addWidget(btnCopyCommand);
    udev->addLayout(commandRow);
    v->addWidget(pnlUdev);
    // The command goes to the clipboard and is also selected in the field, so it can be copied by
    // hand as well.
    connect(btnCopyCommand, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(edtUdevCommand->text());
        edtUdevCommand->selectAll();
    });

    btnRefresh = new QPushButton(QStringLiteral("再表示"), this);
    btnClose = new QPushButton(QStringLiteral("閉じる"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRefresh);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    v->addLayout(buttons);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmSerialDevices::refresh);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

void TfrmSerialDevices::refresh()
{
    writeLog(QStringLiteral("TfrmSerialDevices.refresh"));
    SerialDeviceMap map(AppPaths::machineHivePath(), m_places.devRoot);
    const QList<SerialDeviceInfo> devices = SerialDeviceList(m_places.sysRoot).devices(map);
    // Dropping all rows first keeps a repeated refresh from adding to the old list.
    sgdDevices->setRowCount(0);
    for (const SerialDeviceInfo& d : devices) {
        // A device that is not present is neither listed nor counted as a phone below.
        if (!d.present)
            continue;
        const int row = sgdDevices->rowCount();
        sgdDevices->insertRow(row);
        QString maker = d.manufacturer;
        QString model = d.product;
        // A pseudo device gets fixed texts in place of maker and model, and the phone selection
        // below leaves it out.
        if (d.pseudo) {
            maker = QStringLiteral("（疑似端末）");
            model = QStringLiteral("電話シミュレータなど");
        }
        // With no vendor id the cell stays empty; otherwise it reads "vendor:product", e.g.
        // "abcd:0001".
        const QString usbId =
            d.vendorId.isEmpty() ? QString() : d.vendorId + QLatin1Char(':') + d.productId;
        const QStringList cells = {d.portName, maker,    model,   d.devicePath,
                                   usbId,      d.driver, d.serial};
        for (int c = 0; c < cells.size(); ++c)
            sgdDevices->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    sgdDevices->resizeColumnsToContents();

    // The phones: the configured ports and the one being chosen, when attached.
    QList<int> phonePorts;
    for (const QString& entry : MobileSupervisor::readPortList())
        phonePorts << MobileSupervisor::portNumberOf(entry);
    // The port chosen in the entry window counts as a phone even before it is in the stored port
    // list.
    phonePorts << m_chosenPort;
    QList<SerialDeviceInfo> phones;
    for (const SerialDeviceInfo& d : devices) {
        if (d.present && !d.pseudo && phonePorts.contains(d.portNo))
            phones << d;
    }
    const PhoneUdevRule rule(m_places.udevRulesDir);
    const QString wanted = PhoneUdevRule::text(phones);
    // When the rule text for the phones is empty, the whole panel stays hidden and no proposal is
    // written.
    pnlUdev->setVisible(!wanted.isEmpty());
    if (wanted.isEmpty())
        return;
    if (rule.covers(phones)) {
        lblUdev->setText(QStringLiteral("携帯電話は ModemManager（モデムの自動設定）の対象から"
                                        "外してあります。"));
        // Hidden here because an earlier refresh may have shown the command line and its button.
        edtUdevCommand->hide();
        btnCopyCommand->hide();
        return;
    }
    const QString proposal = PhoneUdevRule::writeProposal(rule.proposal(phones));
    // An empty result from writeProposal is taken as a failed write to the data folder, whose path
    // is shown to the user.
    if (proposal.isEmpty()) {
        lblUdev->setText(QStringLiteral("ModemManager の除外設定をデータフォルダに書き込めません"
                                        "でした: ") +
                         AppPaths::dataDir());
        edtUdevCommand->hide();
        btnCopyCommand->hide();
        return;
    }
    writeLog(QStringLiteral("TfrmSerialDevices udev rule written: ") + proposal);
    lblUdev->setText(QStringLiteral(
        "ModemManager（モデムの自動設定）が携帯電話を調べてポートを使うことがあります。携帯電話を"
        "その対象から外す設定には管理者の権限が必要です。端末で次のコマンドを一度実行し、"
        "そのあと携帯電話のケーブルを抜き差ししてください。"));
    edtUdevCommand->setText(rule.installCommand(proposal));
    // The cursor goes to the start so the beginning of a long command is what the narrow field
    // shows.
    edtUdevCommand->setCursorPosition(0);
    // show() is needed because an earlier refresh may have hidden these two widgets.
    edtUdevCommand->show();
    btnCopyCommand->show();
}
