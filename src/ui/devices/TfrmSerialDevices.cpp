#include "ui/devices/TfrmSerialDevices.h"

#include "app/OpLog.h"
#include "platform/SerialDeviceList.h"
#include "platform/SerialDeviceMap.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmSerialDevices::TfrmSerialDevices(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSerialDevices"));
    setWindowTitle(QStringLiteral("デバイスマネージャ（シリアルポート）"));
    resize(760, 300);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("携帯電話の機種名（メーカー・機種）の行の「ポート」が、"
                                           "設定に使うCOMの番号です。"),
                            this));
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
    SerialDeviceMap map;
    const QList<SerialDeviceInfo> devices = SerialDeviceList().devices(map);
    sgdDevices->setRowCount(0);
    for (const SerialDeviceInfo& d : devices) {
        if (!d.present)
            continue;
        const int row = sgdDevices->rowCount();
        sgdDevices->insertRow(row);
        QString maker = d.manufacturer;
        QString model = d.product;
        if (d.pseudo) {
            maker = QStringLiteral("（疑似端末）");
            model = QStringLiteral("電話シミュレータなど");
        }
        const QString usbId =
            d.vendorId.isEmpty() ? QString() : d.vendorId + QLatin1Char(':') + d.productId;
        const QStringList cells = {d.portName, maker,    model,   d.devicePath,
                                   usbId,      d.driver, d.serial};
        for (int c = 0; c < cells.size(); ++c)
            sgdDevices->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    sgdDevices->resizeColumnsToContents();
}
