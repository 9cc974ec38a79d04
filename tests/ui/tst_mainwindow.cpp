#include "MainWindowRig.h"
#include "app/Config.h"
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "platform/Registry.h"
#include "ui/main/TfrmMain.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

namespace {

QString logText()
{
    QFile f(OpLog::currentLogPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TstMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutAndPublishedHandle()
    {
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        QCOMPARE(w.windowTitle(), QStringLiteral("リボタ３"));
        QCOMPARE(w.PageMenu->tabText(0), QStringLiteral("基本"));
        QCOMPARE(w.PageMenu->tabText(1), QStringLiteral("保守"));
        QCOMPARE(w.btnClose->text(), QStringLiteral("閉じる(&X)"));
        QCOMPARE(w.btnCall->toolTip(), QStringLiteral("携帯電話から電話をかけます。"));
        QCOMPARE(w.btnClose->size(), QSize(92, 47));
        QVERIFY(!w.pnlCalledTelNo->isVisibleTo(&w));
        bool ok = false;
        const qulonglong handle =
            readSetting(QStringLiteral("HANDLE"), QStringLiteral("MAIN_FORM")).toULongLong(&ok);
        QVERIFY(ok);
        QCOMPARE(handle, static_cast<qulonglong>(w.winId()));
        QCOMPARE(w.minimumHeight(), 250);
        QVERIFY(logText().contains(QStringLiteral("TfrmMain.FormCreate")));
        QVERIFY(logText().contains(QStringLiteral("OS=")));
        QVERIFY(logText().contains(QStringLiteral("TelCom Version=3.2.2.36")));
    }

    void versionLabel_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("role");
        QTest::newRow("standalone") << ""
                                    << " (ｽﾀﾝﾄﾞｱﾛﾝ)";
        QTest::newRow("server") << "[RIBBOTA_DB]\nLAN=1\n"
                                << " (ｻｰﾊﾞｰ)";
        QTest::newRow("client") << "[RIBBOTA_DB]\nLAN=1\nCLIENT=1\n"
                                << " (ｸﾗｲｱﾝﾄ)";
    }
    void versionLabel()
    {
        QFETCH(QString, ini);
        QFETCH(QString, role);
        MainWindowRig rig(ini);
        TfrmMain w(*rig.center, {});
        QCOMPARE(w.statusVersion->text(), QStringLiteral("Mobile Ver. ") + gVersionText + role);
        QCOMPARE(!w.btnRecorderSet->isHidden(), !gConfig.clientRole);
    }

    void residentModeCloseHides()
    {
        MainWindowRig rig(QStringLiteral("[BASIC]\nJOUCHU=1\n"));
        TfrmMain w(*rig.center, {});
        QVERIFY(w.trayIconShown());
        QCOMPARE(w.trayIcon()->toolTip(), QStringLiteral("リボタ３"));
        QCOMPARE(w.btnClose->text(), QStringLiteral("閉じる"));
        QCOMPARE(w.btnClose->toolTip(), QStringLiteral("画面を閉じて待機します。"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The title bar's close button.
        w.windowHandle()->close();
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.lastSysCommand(), 2);
        QVERIFY(!w.shutdownDone());
        QVERIFY(w.trayIconShown());
        // "開く(&O)" brings it back.
        w.Open1->trigger();
        QVERIFY(w.isVisible());
        // The close button hides as well.
        w.btnClose->click();
        QVERIFY(!w.isVisible());
        QVERIFY(!w.shutdownDone());
    }

    void closeWithoutResidentModeEnds()
    {
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        QVERIFY(!w.trayIconShown());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool ended = false;
        QTimer::singleShot(0, &w, [&w] { w.windowHandle()->close(); });
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); }); // safety net
        connect(qApp, &QCoreApplication::aboutToQuit, &w, [&] { ended = w.FormDestroy(); });
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(ended);
        QVERIFY(!w.isVisible());
    }

    void exitEndsAndRemovesTheIcon()
    {
        MainWindowRig rig(QStringLiteral("[BASIC]\nJOUCHU=1\n"));
        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        connect(qApp, &QCoreApplication::aboutToQuit, &w, [&w] { w.FormDestroy(); });
        QTimer::singleShot(0, w.Exit1, &QAction::trigger);
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); });
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(w.shutdownDone());
        QVERIFY(!w.trayIconShown());
        QVERIFY(!w.trayIcon()->isVisible());
        QVERIFY(!w.MobileTimer->isActive());
        QVERIFY(logText().contains(QStringLiteral("TfrmMain.EndJouchu")));
        QVERIFY(logText().contains(QStringLiteral("TfrmMain.DeleteTaskBarIcon")));
    }

    void startHidden_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("resident and start hidden") << "[BASIC]\nJOUCHU=1\nJOUCHU_KIDOU=1\n" << true;
        QTest::newRow("start hidden without resident mode") << "[BASIC]\nJOUCHU_KIDOU=1\n" << false;
        QTest::newRow("resident only") << "[BASIC]\nJOUCHU=1\n" << false;
    }
    void startHidden()
    {
        QFETCH(QString, ini);
        QFETCH(bool, hidden);
        MainWindowRig rig(ini);
        TfrmMain w(*rig.center, {});
        QCOMPARE(w.startHidden(), hidden);
        if (hidden)
            QVERIFY(w.trayIconShown());
    }

    void residentModeSwitchedAtRunTime()
    {
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        w.BeginJouchu();
        w.BeginJouchu(); // no second icon
        QVERIFY(w.trayIconShown());
        w.EndJouchu();
        QVERIFY(!w.trayIconShown());
        QCOMPARE(w.btnClose->text(), QStringLiteral("終了"));
        QCOMPARE(w.btnClose2->toolTip(), QStringLiteral("画面を閉じて終了します。"));
    }

    void shutdownRunsOnceAndSavesPlacement()
    {
        MainWindowRig rig;
        {
            TfrmMain w(*rig.center, {});
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.FormDestroy());
            QVERIFY(!w.FormDestroy());
        } // the destructor does not run it again
        QCOMPARE(logText().count(QStringLiteral("TfrmMain.FormDestroy\r\n")), 1);
        Registry user(RegistryHive::CurrentUser);
        QCOMPARE(user.readValue(QStringLiteral("Software\\kanterra\\ribbota3\\Initialize"),
                                QStringLiteral("frmMainWindowState")),
                 QStringLiteral("1"));
    }

    void savedPlacementOffScreenGoesToOrigin()
    {
        MainWindowRig rig;
        Registry user(RegistryHive::CurrentUser);
        const QString key = QStringLiteral("Software\\kanterra\\ribbota3\\Initialize");
        user.writeValue(key, QStringLiteral("frmMainWindowState"), QStringLiteral("1"));
        user.writeValue(key, QStringLiteral("frmMainLeft"), QStringLiteral("30000"));
        user.writeValue(key, QStringLiteral("frmMainTop"), QStringLiteral("20"));
        user.writeValue(key, QStringLiteral("frmMainWidth"), QStringLiteral("800"));
        user.writeValue(key, QStringLiteral("frmMainHeight"), QStringLiteral("600"));
        TfrmMain w(*rig.center, {});
        QCOMPARE(w.pos(), QPoint(0, 0));
        QCOMPARE(w.size(), QSize(800, 600));
    }

    void helpFileMissingWarns()
    {
        MainWindowRig rig;
        const QString saved = gExeDir;
        gExeDir = rig.env.root() + QLatin1Char('/');
        TfrmMain w(*rig.center, {});
        ScriptedPrompter p;
        PrompterScope scope(&p);
        w.btnHelp->click();
        gExeDir = saved;
        QCOMPARE(p.texts(), QStringList{QStringLiteral("ヘルプファイルが見つかりません。")});
        QCOMPARE(p.shown.first().icon, PromptIcon::Warning);
    }

    void detailedLogMenu()
    {
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        QVERIFY(w.ItemLog->isChecked());
        w.ItemLog->trigger(); // off
        QVERIFY(!detailedLogging);
        QCOMPARE(readSetting(QStringLiteral("COMMON"), QStringLiteral("DEBUG")),
                 QStringLiteral("0"));
        QVERIFY(QFileInfo::exists(OpLog::currentLogPath()));
        w.ItemLog->trigger(); // on: starts a new log file
        QVERIFY(detailedLogging);
        QVERIFY(w.ItemLog->isChecked());
        QVERIFY(!QFileInfo::exists(OpLog::currentLogPath()));
        QVERIFY(!w.ItemLogOpen->isEnabled());
        QCOMPARE(readSetting(QStringLiteral("COMMON"), QStringLiteral("DEBUG")),
                 QStringLiteral("1"));
        ScriptedPrompter p;
        PrompterScope scope(&p);
        w.ItemLogOpen->setEnabled(true);
        w.ItemLogOpen->trigger();
        QCOMPARE(p.texts(), QStringList{QStringLiteral("ログファイルはありません。")});
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
