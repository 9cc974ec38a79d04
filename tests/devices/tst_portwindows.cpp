/*
 * Drives the serial-port phone windows against phone simulators: the port list TfrmSetTelPort over
 * a MobileSupervisor, the entry window, the name window, the check interval window and the serial
 * device list. init gives each test a PromptedEnv whose prompter records the texts and icons of
 * prompts and hands out queued answers. Tests write INI text, load it, and read results back
 * through the grid, iniText, readSetting or MobileSupervisor::readPortList. Modal windows are
 * driven by whenModal, which must be armed before the call that opens them, since that call blocks
 * until the window closes.
 */
#include "DevicesTestSupport.h"
#include "PhoneSimulator.h"
#include "app/Config.h"
#include "app/Prompter.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"
#include "fixtures/TestEnv.h"
#include "platform/AppPaths.h"
#include "platform/SerialDeviceMap.h"
#include "ui/devices/TfrmEntryTelPort.h"
#include "ui/devices/TfrmMobileCheckInterval.h"
#include "ui/devices/TfrmMobileName.h"
#include "ui/devices/TfrmSerialDevices.h"
#include "ui/devices/TfrmSetTelPort.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>
#include <functional>

namespace {

// Runs action on the window of type T as soon as it is the active modal window.
template <class T> void whenModal(std::function<void(T*)> action)
{
    // The timer is parented to qApp, not to the caller, and polls every 50 ms. whenModal returns
    // at once, long before the window appears.
    auto* timer = new QTimer(qApp);
    timer->setInterval(50);
    // action is copied into the lambda because the parameter is gone once whenModal returns.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        // qobject_cast skips any other modal window, so the action waits for the right type.
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // The timer is stopped before the action runs. The action usually clicks OK or opens a
            // nested modal loop, and a second tick must not run it again.
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

QString iniText()
{
    QFile f(AppPaths::iniPath());
    // An unreadable or missing INI file reads as empty text.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Six columns by default, so the hidden port-number column is included.
QStringList rowTexts(QTableWidget* grid, int row, int columns = 6)
{
    QStringList out;
    for (int c = 0; c < columns; ++c)
        out << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
    return out;
}

// Two configured phones with names: COM5 "本店" and COM6 "支店".
struct TwoPhones
{
    std::unique_ptr<PhoneSimulator> five;
    std::unique_ptr<PhoneSimulator> six;

    explicit TwoPhones(const TestEnv& env)
    {
        // The INI is written before loadAll, so the port list "5,6" is in effect when the
        // simulators start.
        env.writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"5,6\"\n"));
        env.loadAll();
        // Held in members, so both simulators live as long as the struct.
        five = startPhone(5, QStringLiteral("09011112222"));
        six = startPhone(6, QStringLiteral("08033334444"));
        MobileNames::write(QStringLiteral("09011112222"), QStringLiteral("本店"),
                           QStringLiteral("ほんてん"));
        MobileNames::write(QStringLiteral("08033334444"), QStringLiteral("支店"),
                           QStringLiteral("してん"));
    }
};

} // namespace

class TstPortWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        m_case = std::make_unique<PromptedEnv>();
        m_env = &m_case->env;
        m_prompter = &m_case->prompter;
    }
    void cleanup() { m_case.reset(); }

    void gridShowsThePhonesByPort()
    {
        // The list is configured as "6,5", but the grid puts COM5 in row 0, in port order.
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"6,5\"\n"));
        m_env->loadAll();
        auto six = startPhone(6, QStringLiteral("09011112222"));
        auto five = startPhone(5, QStringLiteral("08033334444"));
        // The muted COM6 gives no number, so its row shows no number or names and the disabled
        // state.
        six->setMute(true);
        MobileNames::write(QStringLiteral("08033334444"), QStringLiteral("本店"),
                           QStringLiteral("ほんてん"));
        MobileSupervisor sup;
        sup.InitMobileCom();
        TfrmSetTelPort w(sup);
        QCOMPARE(w.windowTitle(), QStringLiteral("携帯電話のポート設定"));
        QStringList headers;
        // Only the five visible headers are checked. The sixth column holds the port number and is
        // hidden.
        for (int c = 0; c < 5; ++c)
            headers << w.sgdMain->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, QStringList({"ポート", "自携帯番号", "状態", "名称", "読上名"}));
        QCOMPARE(w.sgdMain->columnWidth(3), 180);
        QVERIFY(w.sgdMain->isColumnHidden(TfrmSetTelPort::kPortColumn));
        QCOMPARE(w.sgdMain->rowCount(), 2);
        QCOMPARE(rowTexts(w.sgdMain, 0),
                 QStringList({"COM5", "08033334444", "有効", "本店", "ほんてん", "5"}));
        QCOMPARE(rowTexts(w.sgdMain, 1), QStringList({"COM6", "", "無効", "", "", "6"}));
        QCOMPARE(w.pnlInterval->text(), QStringLiteral("10秒毎"));
        QVERIFY(w.btnDel->isEnabled());
        // Prompts raised during set-up are dropped and not checked here.
        m_prompter->shown.clear();
    }

    void emptyListKeepsOneRow()
    {
        m_env->loadAll();
        MobileSupervisor sup;
        TfrmSetTelPort w(sup);
        // An empty list still shows one blank row. Delete is off, and edit warns that a row must
        // be selected.
        QCOMPARE(w.sgdMain->rowCount(), 1);
        QCOMPARE(rowTexts(w.sgdMain, 0), QStringList(6, QString()));
        QVERIFY(!w.btnDel->isEnabled());
        w.btnEditClick();
        QCOMPARE(m_prompter->texts(), QStringList{"編集するには行選択してください。"});
        QCOMPARE(m_prompter->shown[0].icon, PromptIcon::Warning);
    }

    void addingASimulatedPhone()
    {
        m_env->loadAll();
        auto sim = startPhone(7, QStringLiteral("09012345678"));
        MobileSupervisor sup;
        TfrmSetTelPort w(sup);
        bool listed = false;
        // The entry window's callback arms the name window's callback before clicking OK, because
        // that click opens the name window.
        whenModal<TfrmEntryTelPort>([&](TfrmEntryTelPort* entry) {
            // Recorded inside the callback, since the window is gone by the time btnAddClick
            // returns.
            listed = entry->cbxPort->findText(QStringLiteral("COM7")) >= 0;
            entry->cbxPort->setCurrentIndex(entry->cbxPort->findText(QStringLiteral("COM7")));
            // The phone has no names yet: the name window follows.
            whenModal<TfrmMobileName>([](TfrmMobileName* names) {
                names->edtName->setText(QStringLiteral("本店"));
                names->edtRead->setText(QStringLiteral("ほんてん"));
                names->btnOK->click();
            });
            entry->btnOK->click();
        });
        w.btnAddClick();
        QVERIFY(listed);
        QVERIFY2(m_prompter->shown.isEmpty(), qPrintable(m_prompter->texts().join('|')));
        QVERIFY(iniText().contains(QStringLiteral("PORT_NO_S=\"7\"")));
        QCOMPARE(MobileSupervisor::readPortList(), QStringList{"7"});
        QCOMPARE(rowTexts(w.sgdMain, 0),
                 QStringList({"COM7", "09012345678", "有効", "本店", "ほんてん", "7"}));
        QCOMPARE(MobileNames::read(QStringLiteral("09012345678")).read, QStringLiteral("ほんてん"));
        // The port is configured now: the entry window no longer offers it.
        TfrmEntryTelPort again;
        QCOMPARE(again.cbxPort->findText(QStringLiteral("COM7")), -1);
    }

    void entryWindowOffersPresentPorts()
    {
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"2\"\n"));
        m_env->loadAll();
        SerialDeviceMap map;
        // Forty device files are registered as COM1 to COM40. The file tty40 is also registered as
        // 150, and a path with no file as 41.
        for (int n = 1; n <= 40; ++n) {
            const QString path = m_env->root() + QStringLiteral("/tty%1").arg(n);
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            map.registerDevice(path, n);
        }
        map.registerDevice(m_env->root() + QStringLiteral("/tty40"), 150);
        map.registerDevice(m_env->root() + QStringLiteral("/gone"), 41);
        TfrmEntryTelPort w;
        QStringList items;
        for (int i = 0; i < w.cbxPort->count(); ++i)
            items << w.cbxPort->itemText(i);
        // Only COM1 and COM3 to COM32 are offered. The configured COM2 is left out, as are 33 to
        // 40, 41 and 150.
        QStringList expected{"COM1"};
        for (int n = 3; n <= 32; ++n)
            expected << QStringLiteral("COM%1").arg(n);
        QCOMPARE(items, expected);
        // Nothing is preselected, so OK must raise the error prompt.
        QVERIFY(w.selectedPort().isEmpty());
        w.btnOKClick();
        QCOMPARE(
            m_prompter->texts(),
            QStringList{"通信ポートが選択されていません。電話着信できませんので通信ポートを選択"
                        "してください。"});
        QCOMPARE(m_prompter->shown[0].icon, PromptIcon::Error);
        // The window was never shown, so either it is hidden or its result is not Accepted.
        QVERIFY(!w.isVisible() || w.result() != QDialog::Accepted);
    }

    void entryWindowStaysOpenWithoutAnAnswer()
    {
        m_env->loadAll();
        auto sim = startPhone(7, QStringLiteral("09012345678"));
        // With echo off, the check on OK gets no usable answer from the port.
        sim->setEcho(false);
        TfrmEntryTelPort w;
        w.cbxPort->setCurrentIndex(w.cbxPort->findText(QStringLiteral("COM7")));
        w.btnOKClick();
        // The failed check leaves the window Rejected, with the OK button enabled and reading
        // "OK".
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(
            m_prompter->texts().last(),
            QStringLiteral("携帯電話との通信に失敗しました。\r\n通信設定、携帯電話との接続状態を"
                           "確認してください。"));
        QVERIFY(w.btnOK->isEnabled());
        QCOMPARE(w.btnOK->text(), QStringLiteral("OK"));
    }

    void deviceManagerLinkListsTheSimulator()
    {
        m_env->loadAll();
        // Port 8 must be listed as a pseudo-terminal with the simulator's device path.
        auto sim = startPhone(8, QStringLiteral("09012345678"));
        TfrmEntryTelPort w;
        QVERIFY(w.lblDeviceManager->text().contains(QStringLiteral("デバイスマネージャを開き")));
        QStringList row;
        // Reads the first four columns of the COM8 row, then closes the list window.
        whenModal<TfrmSerialDevices>([&](TfrmSerialDevices* list) {
            for (int r = 0; r < list->sgdDevices->rowCount(); ++r) {
                if (list->sgdDevices->item(r, 0)->text() == QLatin1String("COM8"))
                    row = rowTexts(list->sgdDevices, r, 4);
            }
            list->btnClose->click();
        });
        w.lblDeviceManagerClick();
        QCOMPARE(row,
                 QStringList({"COM8", "（疑似端末）", "電話シミュレータなど", sim->devicePath()}));
    }

    // A USB phone behind COM1 (a sysfs tree as the kernel builds it for cdc_acm): the device
    // window writes the udev rule that keeps ModemManager off it and shows the command that
    // installs it, until the installed rule marks the phone.
    void deviceWindowOffersTheModemManagerRule_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("offered");
        // The port is offered either because it is configured as "1" or because it is passed as
        // the chosen port. With neither, nothing is offered.
        QTest::newRow("configured phone") << "1" << -1 << true;
        QTest::newRow("phone being chosen") << "" << 1 << true;
        QTest::newRow("not a phone") << "" << -1 << false;
    }
    void deviceWindowOffersTheModemManagerRule()
    {
        QFETCH(QString, configured);
        QFETCH(int, chosen);
        QFETCH(bool, offered);
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"") + configured +
                        QStringLiteral("\"\n"));
        m_env->loadAll();
        // The sysfs, /dev and udev rule folders are redirected under the test root.
        SerialDevicePlaces places;
        places.sysRoot = m_env->root() + QStringLiteral("/sys");
        places.devRoot = m_env->root() + QStringLiteral("/dev");
        places.udevRulesDir = m_env->root() + QStringLiteral("/rules.d");
        // The USB device folder holds the vendor and product ids, and its interface folder 1-2:1.1
        // lies below it.
        const QString usb = places.sysRoot + QStringLiteral("/devices/pci0000:00/usb1/1-2");
        const QString intf = usb + QStringLiteral("/1-2:1.1");
        QDir().mkpath(intf);
        QDir().mkpath(places.devRoot);
        QDir().mkpath(places.udevRulesDir);
        QDir().mkpath(places.sysRoot + QStringLiteral("/class/tty/ttyACM0"));
        const auto write = [](const QString& path, const QByteArray& text) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write(usb + QStringLiteral("/idVendor"), "04c5\n");
        write(usb + QStringLiteral("/idProduct"), "1234\n");
        write(usb + QStringLiteral("/manufacturer"), "Example Maker\n");
        write(usb + QStringLiteral("/product"), "Phone F-01\n");
        write(places.devRoot + QStringLiteral("/ttyACM0"), "");
        // The ttyACM0 device link points at the interface, so the ids are found on its parent. The
        // tty appears as COM1.
        QVERIFY(QFile::link(intf, places.sysRoot + QStringLiteral("/class/tty/ttyACM0/device")));

        // chosen is -1 when no port is being chosen.
        TfrmSerialDevices w(nullptr, chosen, places);
        QCOMPARE(w.sgdDevices->item(0, 0)->text(), QStringLiteral("COM1"));
        QCOMPARE(w.pnlUdev->isVisibleTo(&w), offered);
        const QString proposal = AppPaths::dataDir() + QStringLiteral("/77-ribbota3-phones.rules");
        // The rule proposal is written to the data folder only when it is offered.
        QCOMPARE(QFileInfo::exists(proposal), offered);
        if (!offered)
            return;
        QVERIFY(w.lblUdev->text().contains(QStringLiteral("管理者の権限が必要です")));
        QVERIFY(w.edtUdevCommand->isVisibleTo(&w));
        // The command installs the proposal with mode 0644, reloads udev and replays tty add
        // events, so it takes effect without unplugging.
        QCOMPARE(w.edtUdevCommand->text(),
                 QStringLiteral("sudo install -m 0644 ") + proposal + QLatin1Char(' ') +
                     places.udevRulesDir +
                     QStringLiteral("/77-ribbota3-phones.rules && sudo udevadm control "
                                    "--reload && sudo udevadm trigger --subsystem-match=tty "
                                    "--action=add"));
        QFile rule(proposal);
        QVERIFY(rule.open(QIODevice::ReadOnly));
        // The rule matches the phone's vendor and product ids and sets ID_MM_DEVICE_IGNORE.
        QVERIFY(rule.readAll().contains("ATTRS{idVendor}==\"04c5\", ATTRS{idProduct}==\"1234\", "
                                        "ENV{ID_MM_DEVICE_IGNORE}=\"1\""));

        // Once the administrator has installed it, the window says so.
        QVERIFY(QFile::copy(proposal,
                            places.udevRulesDir + QStringLiteral("/77-ribbota3-phones.rules")));
        // Copying the proposal stands for the administrator installing it. Refresh then shows the
        // panel without the command.
        w.btnRefresh->click();
        QVERIFY(w.pnlUdev->isVisibleTo(&w));
        QVERIFY(!w.edtUdevCommand->isVisibleTo(&w));
        QVERIFY(w.lblUdev->text().contains(QStringLiteral("対象から外してあります")));
    }

    void deleteRemovesTheSelectedPorts_data()
    {
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<QStringList>("left");
        // Row 0 is COM5. OK removes it and leaves 6, while Cancel keeps both.
        QTest::newRow("ok") << PromptAnswer::Ok << QStringList{"6"};
        QTest::newRow("cancel") << PromptAnswer::Cancel << QStringList({"5", "6"});
    }
    void deleteRemovesTheSelectedPorts()
    {
        QFETCH(PromptAnswer, answer);
        QFETCH(QStringList, left);
        TwoPhones phones(*m_env);
        MobileSupervisor sup;
        sup.InitMobileCom();
        TfrmSetTelPort w(sup);
        // One row is selected, and the answer is queued before the delete asks.
        w.sgdMain->selectRow(0);
        m_prompter->answers << answer;
        w.btnDelClick();
        QCOMPARE(m_prompter->texts(), QStringList{"選択されている設定を削除してよろしいですか？"});
        // The confirmation offers OK and Cancel.
        QCOMPARE(m_prompter->shown[0].buttons, PromptButtons::OkCancel);
        QCOMPARE(MobileSupervisor::readPortList(), left);
        QCOMPARE(sup.phoneCount(), left.size());
        QCOMPARE(w.sgdMain->rowCount(), left.size());
    }

    void editRenamesOnePhone()
    {
        TwoPhones phones(*m_env);
        MobileSupervisor sup;
        sup.InitMobileCom();
        TfrmSetTelPort w(sup);
        w.sgdMain->selectRow(0);
        // With both rows selected, edit refuses with a warning.
        w.sgdMain->selectAll();
        w.btnEditClick();
        QCOMPARE(m_prompter->texts(), QStringList{"編集するには１行のみ選択してください。"});
        QCOMPARE(m_prompter->shown[0].icon, PromptIcon::Warning);

        w.sgdMain->clearSelection();
        w.sgdMain->selectRow(1);
        QString shownNumber, shownName;
        // The name window shows COM6's stored number and name, and the test renames it.
        whenModal<TfrmMobileName>([&](TfrmMobileName* dlg) {
            shownNumber = dlg->edtTelNo->text();
            shownName = dlg->edtName->text();
            dlg->edtName->setText(QStringLiteral("駅前店"));
            dlg->btnOK->click();
        });
        w.btnEditClick();
        QCOMPARE(shownNumber, QStringLiteral("08033334444"));
        QCOMPARE(shownName, QStringLiteral("支店"));
        // Only the first four columns are compared after the rename.
        QCOMPARE(rowTexts(w.sgdMain, 1, 4), QStringList({"COM6", "08033334444", "有効", "駅前店"}));
    }

    // A phone switched on only after start-up: the check that first reaches it offers the
    // phone name window over the main window, as start-up does, and the phone takes the names.
    void phoneReachedLaterIsOfferedTheNameWindow()
    {
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"5\"\n"));
        m_env->loadAll();
        const QString own = QStringLiteral("09011115678");
        auto sim = startPhone(5, own);
        // Muted during InitMobileCom, so the phone starts with no own number.
        sim->setMute(true);
        MobileSupervisor sup;
        QWidget mainWindow;
        // The main window is never shown, and the port window is its child.
        TfrmSetTelPort w(sup, &mainWindow); // held hidden by the main window
        sup.InitMobileCom();
        QVERIFY(sup.phone(0)->SelfTelNo.isEmpty());

        sim->setMute(false);
        QString shownNumber;
        QWidget* shownOver = nullptr;
        whenModal<TfrmMobileName>([&](TfrmMobileName* dlg) {
            shownNumber = dlg->edtTelNo->text();
            shownOver = dlg->parentWidget();
            dlg->edtName->setText(QStringLiteral("本店"));
            dlg->edtRead->setText(QStringLiteral("ほんてん"));
            dlg->btnOK->click();
        });
        // The check is run by hand after unmuting. The callback was armed first, because this
        // check opens the name window.
        sup.MobileTimerTimer();
        // The names reach the phone after the dialog closes, so QTRY waits.
        QTRY_COMPARE(sup.phone(0)->DispName, QStringLiteral("本店"));
        QCOMPARE(sup.phone(0)->ReadName, QStringLiteral("ほんてん"));
        QCOMPARE(shownNumber, own);
        // The name window's parent is the main window, not the port window.
        QCOMPARE(shownOver, &mainWindow);
        QCOMPARE(MobileNames::read(own).read, QStringLiteral("ほんてん"));
    }

    void nameWindowNeedsBothNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("message");
        QTest::newRow("no name") << ""
                                 << "よみ"
                                 << "「着信者名」を入力してください。";
        // A reading of a single space counts as missing.
        QTest::newRow("no reading") << "名前"
                                    << " "
                                    << "「音声読上名」を入力してください。";
    }
    void nameWindowNeedsBothNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, read);
        QFETCH(QString, message);
        m_env->loadAll();
        TfrmMobileName dlg(QStringLiteral("09012345678"));
        dlg.show();
        // The window must be active so that focus can move to the missing field.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QVERIFY(dlg.edtTelNo->isReadOnly());
        dlg.edtName->setText(name);
        dlg.edtRead->setText(read);
        dlg.btnOK->setFocus();
        dlg.btnOKClick();
        QCOMPARE(m_prompter->texts(), QStringList{message});
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // Focus moves to the first missing field: the name if it is empty, otherwise the reading.
        QTRY_COMPARE(QApplication::focusWidget(), name.isEmpty() ? dlg.edtName : dlg.edtRead);
        // A refused window stores nothing for the number.
        QVERIFY(!MobileNames::read(QStringLiteral("09012345678")).exists());
    }

    void enterMovesToTheNextField()
    {
        m_env->loadAll();
        TfrmMobileName dlg(QStringLiteral("09012345678"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.edtName->setFocus();
        // Return in the name field moves focus to the reading without accepting the window.
        QTest::keyClick(dlg.edtName, Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), dlg.edtRead);
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    void checkIntervalWindow()
    {
        m_env->loadAll();
        MobileSupervisor sup;
        TfrmSetTelPort w(sup);
        int minimum = 0, maximum = 0, start = 0;
        whenModal<TfrmMobileCheckInterval>([&](TfrmMobileCheckInterval* dlg) {
            minimum = dlg->edtInterval->minimum();
            maximum = dlg->edtInterval->maximum();
            start = dlg->edtInterval->value();
            dlg->edtInterval->setValue(30);
            dlg->btnOK->click();
        });
        w.btnIntervalClick();
        // The spin box allows 5 to 9999 seconds and starts at 10. Choosing 30 updates the config,
        // the INI, the label, and checkIntervalMs as 30 × 1000 = 30000.
        QCOMPARE(minimum, 5);
        QCOMPARE(maximum, 9999);
        QCOMPARE(start, 10);
        QCOMPARE(gConfig.checkInterval, 30);
        QCOMPARE(readSetting(QStringLiteral("MOBILE"), QStringLiteral("CHECK_INTERVAL")),
                 QStringLiteral("30"));
        QCOMPARE(w.pnlInterval->text(), QStringLiteral("30秒毎"));
        QCOMPARE(MobileSupervisor::checkIntervalMs(), 30000);
    }

    void portWindowHoldsTheChecks()
    {
        m_env->writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"5\"\n"));
        m_env->loadAll();
        auto sim = startPhone(5, QStringLiteral("09011112222"));
        MobileSupervisor sup;
        sup.InitMobileCom();
        sup.startSupervision();
        TfrmSetTelPort w(sup);
        bool timerWasOff = false;
        whenModal<TfrmSetTelPort>([&](TfrmSetTelPort* shown) {
            // The check timer is off while the port window is open.
            timerWasOff = !sup.MobileTimer()->isActive();
            // A check that comes due now re-arms itself and asks no phone.
            sim->clearReceived();
            // A check run by hand in that time sends nothing to the simulator within 300 ms.
            sup.MobileTimerTimer();
            QTest::qWait(300);
            QVERIFY(sim->commandsReceived().isEmpty());
            // The timer is stopped again before closing, so the test can see that closing restarts
            // it.
            sup.MobileTimer()->stop();
            shown->btnClose->click();
        });
        w.btnPortClick();
        QVERIFY(timerWasOff);
        QVERIFY(!sup.portWindowVisible());
        // After closing, the timer runs again with a 500 ms interval.
        QVERIFY(sup.MobileTimer()->isActive());
        QCOMPARE(sup.MobileTimer()->interval(), 500);
    }

    void startUpQuestionYesOpensThePortWindow()
    {
        m_env->loadAll();
        // The Yes is queued before startUpPhones, which asks the start-up question with no ports
        // configured.
        m_prompter->answers << PromptAnswer::Yes;
        MobileSupervisor sup;
        TfrmSetTelPort w(sup);
        bool opened = false;
        whenModal<TfrmSetTelPort>([&](TfrmSetTelPort* shown) {
            opened = true;
            shown->btnClose->click();
        });
        // What the main window does at start-up.
        if (sup.startUpPhones())
            w.btnPortClick();
        QVERIFY(opened);
    }

private:
    // Owns the environment and prompter. m_env and m_prompter point into it and hold only between
    // init and cleanup.
    std::unique_ptr<PromptedEnv> m_case;
    TestEnv* m_env = nullptr;
    ScriptedPrompter* m_prompter = nullptr;
};

// QTEST_MAIN creates the QApplication that the windows and modal loops need.
QTEST_MAIN(TstPortWindows)
#include "tst_portwindows.moc"
