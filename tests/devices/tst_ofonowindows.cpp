// The port windows with smartphones over Bluetooth hands-free: the oFono stand-in on the test's
// private bus, the real port list and port entry windows.
#include "../ui/WindowDriving.h"
#include "OfonoStub.h"
#include "app/Config.h"
#include "app/Prompter.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/OfonoModems.h"
#include "devices/OfonoPhone.h"
#include "fixtures/TestEnv.h"
#include "ui/devices/TfrmEntryTelPort.h"
#include "ui/devices/TfrmMobileName.h"
#include "ui/devices/TfrmSetTelPort.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>
#include <functional>

namespace {

// Bluetooth addresses of the two modems that startStub announces. The first one gives its own
// number and the second gives "-" in its place.
const QString kPixel = QStringLiteral("00:11:22:33:44:55");
const QString kXperia = QStringLiteral("AA:BB:CC:DD:EE:01");

// For pictures (RIBBOTA_SHOTS set, under a real display): the window as it is on screen.
void showAndShoot(QWidget* w, const QString& name)
{
    // Nothing is shown unless RIBBOTA_SHOTS is set, so normal runs never map the window.
    if (qEnvironmentVariableIsEmpty("RIBBOTA_SHOTS"))
        return;
    w->show();
    // qWaitForWindowExposed returns false when the window never reaches the screen, and then no
    // picture is taken.
    if (QTest::qWaitForWindowExposed(w))
        shoot(w, name);
}

// Texts of the first five columns, with an empty string for a cell without an item, so a whole row
// fits one QCOMPARE.
QStringList rowTexts(QTableWidget* grid, int row)
{
    QStringList out;
    for (int c = 0; c < 5; ++c)
        out << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
    return out;
}

// Item texts of the combo box, in order.
QStringList comboTexts(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// init gives each test function and each data row fresh objects: an environment, a prompter whose
// shown texts and queued answers the tests use, and an oFono stub that only startStub starts.
class TstOfonoWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Collects the texts the windows prompt and hands out queued answers. Tests check texts() and
    // fill answers.
    std::unique_ptr<ScriptedPrompter> m_prompter;
    std::unique_ptr<PrompterScope> m_scope;
    // Created in init but not started there. Tests that never call startStub run with no modem
    // service from the stub.
    std::unique_ptr<OfonoStub> m_stub;

    // A failed QVERIFY here returns from this helper only. The calling test goes on, already
    // marked as failed.
    void startStub()
    {
        QVERIFY(m_stub->start());
        m_stub->command(QStringLiteral("modem %1 Pixel 09012345678").arg(OfonoStub::path(kPixel)));
        m_stub->command(QStringLiteral("modem %1 Xperia -").arg(OfonoStub::path(kXperia)));
        // Checked after both commands, so a rejected command line fails the test.
        QVERIFY(!m_stub->failed());
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_prompter = std::make_unique<ScriptedPrompter>();
        // The scope is built from the prompter's pointer, so the prompter must exist first.
        m_scope = std::make_unique<PrompterScope>(m_prompter.get());
        m_stub = std::make_unique<OfonoStub>();
    }
    void cleanup()
    {
        // Torn down in reverse order of creation: the scope goes before the prompter it was given,
        // and the environment goes last.
        m_stub.reset();
        m_scope.reset();
        m_prompter.reset();
        m_env.reset();
    }

    // The entry window lists the hands-free phones oFono knows, by name and address, without
    // those already configured.
    void entryWindowListsHandsFreePhones()
    {
        // The second modem is already configured as port 101, so only the first may be offered.
        m_env->writeIni(QStringLiteral("[MOBILE]\nOFONO_S=\"101=%1\"\n").arg(kXperia));
        m_env->loadAll();
        // Configuration is loaded and the stub started before the window exists, because the combo
        // is checked right after construction.
        startStub();
        TfrmEntryTelPort w;
        // Each entry reads "name (address)".
        QCOMPARE(comboTexts(w.cbxHandsFree),
                 QStringList{QStringLiteral("Pixel (00:11:22:33:44:55)")});
        QVERIFY(w.rabHandsFree->isEnabled());
        // The serial choice stays checked by default even though hands-free is available.
        QVERIFY(w.rabSerial->isChecked());
        showAndShoot(&w, QStringLiteral("entry-handsfree"));
        // While serial is checked, no hands-free address is reported.
        QVERIFY(w.selectedHandsFree().isEmpty());
        w.rabHandsFree->setChecked(true);
        // btnOKClick is called directly, so no modal loop runs.
        w.btnOKClick();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // The chosen address comes back as the hands-free selection, with no serial port and with
        // the number the stub gave.
        QCOMPARE(w.selectedHandsFree(), kPixel);
        QVERIFY(w.selectedPort().isEmpty());
        QCOMPARE(w.ownNumber(), QStringLiteral("09012345678"));
        // An accepted entry raises no prompt.
        QVERIFY(m_prompter->texts().isEmpty());
    }

    // Without oFono, or without the bus's leave to talk to it, the window says so and how to
    // put it right, and offers no hands-free phone.
    void entryWindowSaysWhenOfonoIsAway_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("told");
        // The stub is never started in this row.
        QTest::newRow("not there") << false << "sudo systemctl enable --now ofono";
        // The stub runs but is told to refuse, so the message must name the bus policy file.
        QTest::newRow("refused by the bus") << true << "/etc/dbus-1/system.d/ribbota3-ofono.conf";
    }
    void entryWindowSaysWhenOfonoIsAway()
    {
        QFETCH(bool, running);
        QFETCH(QString, told);
        m_env->loadAll();
        if (running) {
            startStub();
            m_stub->command(QStringLiteral("deny 1"));
        }
        TfrmEntryTelPort w;
        // When refusing, the state is taken as Denied. Otherwise the real check is asked, and it
        // may give any state except Running.
        const OfonoModems::Availability a =
            running ? OfonoModems::Availability::Denied : OfonoModems::availability();
        QVERIFY(a != OfonoModems::Availability::Running);
        QCOMPARE(w.lblHandsFree->text(), OfonoModems::availabilityText(a));
        QVERIFY(w.lblHandsFree->text().contains(told));
        QVERIFY(!w.rabHandsFree->isEnabled());
        QCOMPARE(w.cbxHandsFree->count(), 0);
        // The picture name comes from the data tag with spaces turned into hyphens, e.g.
        // "entry-no-ofono-not-there".
        showAndShoot(&w, QStringLiteral("entry-no-ofono-") +
                             QString::fromLatin1(QTest::currentDataTag())
                                 .replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // Adding a hands-free phone through the port list: a phone that tells its number is added
    // at once; one that does not gets it from the phone name window, typed by the user.
    void addingAHandsFreePhone_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("row");
        // The stub gives this number, and names for it are written below, so no name window may
        // appear.
        QTest::newRow("tells its number")
            << kPixel << QString()
            << QStringList{"BT101", "09012345678", "有効", "本店", "ほんてん"};
        // The typed "080-2222-3333" is stored as "08022223333", so separators are dropped.
        QTest::newRow("number typed by the user")
            << kXperia << QStringLiteral("080-2222-3333")
            << QStringList{"BT101", "08022223333", "有効", "支店", "してん"};
    }
    void addingAHandsFreePhone()
    {
        QFETCH(QString, address);
        QFETCH(QString, typed);
        QFETCH(QStringList, row);
        m_env->loadAll();
        startStub();
        // Names are stored for the first modem's number, so its row is complete without asking.
        MobileNames::write(QStringLiteral("09012345678"), QStringLiteral("本店"),
                           QStringLiteral("ほんてん"));
        MobileSupervisor sup;
        TfrmSetTelPort w(sup);
        bool named = false;
        // Armed before btnAddClick, because that call blocks inside the modal entry window until
        // it closes.
        whenModalOf<TfrmEntryTelPort>([&](TfrmEntryTelPort* entry) {
            // The combo's item data is the address, so the row picks its modem by address.
            entry->cbxHandsFree->setCurrentIndex(entry->cbxHandsFree->findData(address));
            entry->rabHandsFree->setChecked(true);
            if (!typed.isEmpty()) {
                // Armed before the entry's OK, because that click opens the name window.
                whenModalOf<TfrmMobileName>([&](TfrmMobileName* names) {
                    named = true;
                    // The number field is editable for a phone that does not give its number.
                    QVERIFY(!names->edtTelNo->isReadOnly());
                    type(names->edtTelNo, typed);
                    type(names->edtName, QStringLiteral("支店"));
                    type(names->edtRead, QStringLiteral("してん"));
                    names->btnOK->click();
                });
            }
            entry->btnOK->click();
        });
        w.btnAddClick();
        QCOMPARE(named, !typed.isEmpty());
        // The first hands-free port gets number 101, so the setting is "101=" followed by the
        // address.
        QCOMPARE(readSetting(QStringLiteral("MOBILE"), QStringLiteral("OFONO_S")),
                 QStringLiteral("101=") + address);
        QCOMPARE(sup.phoneCount(), 1);
        QCOMPARE(rowTexts(w.sgdMain, 0), row);
        // The port cell shows "BT101", and its tooltip carries the address.
        QVERIFY(w.sgdMain->item(0, 0)->toolTip().contains(address));
        if (!typed.isEmpty())
            QCOMPARE(OfonoPhone::storedOwnNumber(address), row.at(1));
        showAndShoot(&w, QStringLiteral("port-list-") +
                             QString::fromLatin1(QTest::currentDataTag())
                                 .replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    // The phone name window for a phone that does not tell its number refuses a number it
    // cannot use and keeps the window open on the field.
    void typedNumberIsChecked_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // An empty field gets its own message. Letters and a three-digit number share the digits
        // message.
        QTest::newRow("empty") << ""
                               << "「電話番号」を入力してください。";
        QTest::newRow("letters") << "090-abcd-1234"
                                 << "「電話番号」は数字で入力してください。";
        QTest::newRow("too short") << "123"
                                   << "「電話番号」は数字で入力してください。";
    }
    void typedNumberIsChecked()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        m_env->loadAll();
        // No number is passed in, so the test fills the number field itself.
        TfrmMobileName w(QString(), nullptr, true);
        w.edtTelNo->setText(typed);
        w.edtName->setText(QStringLiteral("支店"));
        w.edtRead->setText(QStringLiteral("してん"));
        showAndShoot(&w, QStringLiteral("name-with-number"));
        w.btnOKClick();
        // Exactly one prompt is raised, and the window is not accepted.
        QCOMPARE(m_prompter->texts(), QStringList{message});
        QVERIFY(w.result() != QDialog::Accepted);
    }

    // The state column follows the phone going out of range and coming back, with the window
    // open; deleting the row removes the phone from the configuration.
    void stateFollowsThePhoneAndDeleteRemovesIt()
    {
        // No serial ports are configured, and the first modem is configured as hands-free port
        // 101.
        m_env->writeIni(
            QStringLiteral("[MOBILE]\nPORT_NO_S=\"\"\nOFONO_S=\"101=%1\"\n").arg(kPixel));
        m_env->loadAll();
        startStub();
        MobileSupervisor sup;
        // The supervisor must know the phone before the window reads it.
        sup.InitMobileCom();
        TfrmSetTelPort w(sup);
        w.refreshGrid();
        QCOMPARE(w.sgdMain->item(0, 2)->text(), QStringLiteral("有効"));
        // Removal is seen asynchronously, so QTRY polls for up to 5000 ms until the state text
        // changes.
        m_stub->command(QStringLiteral("remove %1").arg(OfonoStub::path(kPixel)));
        QTRY_COMPARE_WITH_TIMEOUT(w.sgdMain->item(0, 2)->text(), QStringLiteral("無効"), 5000);
        // The out-of-range reason is given in the port cell's tooltip.
        QVERIFY(w.sgdMain->item(0, 0)->toolTip().contains(QStringLiteral("圏外")));
        m_stub->command(QStringLiteral("readd %1").arg(OfonoStub::path(kPixel)));
        QTRY_COMPARE_WITH_TIMEOUT(w.sgdMain->item(0, 2)->text(), QStringLiteral("有効"), 5000);

        w.sgdMain->selectRow(0);
        // The answer is queued before the delete, because the confirmation prompt takes it.
        m_prompter->answers << PromptAnswer::Ok;
        w.btnDelClick();
        // Deleting the only hands-free row empties the setting and drops the phone from the
        // supervisor.
        QCOMPARE(readSetting(QStringLiteral("MOBILE"), QStringLiteral("OFONO_S")), QString());
        QCOMPARE(sup.phoneCount(), 0);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TstOfonoWindows)
#include "tst_ofonowindows.moc"
