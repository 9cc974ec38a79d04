/*
 * Drives the main window TfrmMain through its start, close, resident-mode and shutdown paths
 * inside a MainWindowRig, which supplies the ini text, the database, the call center and a
 * prompter that records messages. The checks look at what the window leaves behind: captions, the
 * handle written to the settings, lines in the operation log, placement in the user registry,
 * status-bar notices and prompts. Each test builds its own rig and window. init makes the tray
 * count as available first, so a test that wants no tray must replace TfrmMain::trayAvailable
 * after init and before it builds the window. Tests that run qApp->exec rely on aboutToQuit
 * calling FormDestroy, and a timer exits with 99 so that a hang shows up as a failed compare.
 */
#include "MainWindowRig.h"
#include "NamedPhone.h"
#include "PhoneSimulator.h"
#include "WindowDriving.h"
#include "app/Config.h"
#include "app/Globals.h"
#include "app/Lifecycle.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"
#include "platform/Registry.h"
#include "ui/main/TfrmMain.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <optional>
#include <stdexcept>

namespace {

// Reads the whole current operation log again on every call, so a check sees each line written up
// to that moment; a log that is missing or cannot be opened gives an empty string, which makes the
// contains checks fail instead of throwing.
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
    // The tests of resident mode run as on a desktop with a tray unless they say otherwise.
    void init()
    {
        // trayAvailable is static and outlives each test, so it is reset here to keep a test that
        // switched the tray off from affecting the next one.
        TfrmMain::trayAvailable = [] { return true; };
    }

    // The default layout's fixed captions and sizes, and the handle the window publishes at
    // construction: HANDLE in MAIN_FORM must hold the native window id as a decimal number, and
    // toULongLong with ok rejects a missing or non-numeric value.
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
        // Construction must have written its start-up trace, the OS line and the version line to
        // the log.
        QVERIFY(logText().contains(QStringLiteral("TfrmMain.FormCreate")));
        QVERIFY(logText().contains(QStringLiteral("OS=")));
        QVERIFY(logText().contains(QStringLiteral("TelCom Version=3.2.2.36")));
    }

    void versionLabel_data()
    {
        // Each row pairs an ini text with the suffix expected after the version text; the empty
        // ini has no RIBBOTA_DB section and counts as standalone.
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
        // The recorder settings button is shown exactly when the client role is off, whichever
        // role the row's ini produced.
        QCOMPARE(!w.btnRecorderSet->isHidden(), !gConfig.clientRole);
    }

    void residentModeCloseHides()
    {
        // With JOUCHU=1 the window starts in resident mode: a tray icon, and close captions that
        // say the window waits instead of ending.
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
        // QTRY because the hide can follow event processing instead of happening inside close().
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

    // Without resident mode a close ends the program: exec must return 0, because 99 would mean
    // the safety timer fired.
    void closeWithoutResidentModeEnds()
    {
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        QVERIFY(!w.trayIconShown());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool ended = false;
        // Posted with a zero timer so that the close happens only once exec below is running its
        // loop.
        QTimer::singleShot(0, &w, [&w] { w.windowHandle()->close(); });
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(99); }); // safety net
        // ended takes FormDestroy's result, which is true only on its first run, so it shows that
        // shutdown actually ran at quit.
        connect(qApp, &QCoreApplication::aboutToQuit, &w, [&] { ended = w.FormDestroy(); });
        QCOMPARE(qApp->exec(), 0);
        QVERIFY(ended);
        QVERIFY(!w.isVisible());
    }

    // Exit1 ends the program even in resident mode; afterwards the tray icon is gone, MobileTimer
    // has stopped, and the log holds both end steps.
    void exitEndsAndRemovesTheIcon()
    {
        MainWindowRig rig(QStringLiteral("[BASIC]\nJOUCHU=1\n"));
        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        connect(qApp, &QCoreApplication::aboutToQuit, &w, [&w] { w.FormDestroy(); });
        // The action is the timer's receiver, so it is triggered from inside the event loop
        // started on the next line.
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
        // Starting hidden needs both keys: JOUCHU_KIDOU without JOUCHU, or JOUCHU alone, leaves
        // the window to be shown.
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
        // A hidden start must already show the tray icon, or the window could not be reached.
        if (hidden)
            QVERIFY(w.trayIconShown());
    }

    // Without a tray, nothing hides the window out of reach: it is minimised, and the user is
    // told why once.
    void residentModeWithoutTray_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "[BASIC]\nJOUCHU=1\n"
                                      << "button";
        QTest::newRow("title bar") << "[BASIC]\nJOUCHU=1\n"
                                   << "titlebar";
        QTest::newRow("start hidden") << "[BASIC]\nJOUCHU=1\nJOUCHU_KIDOU=1\n"
                                      << "start";
    }
    void residentModeWithoutTray()
    {
        QFETCH(QString, ini);
        QFETCH(QString, how);
        // Set after init and before the rig and window are built, so this window sees no tray.
        TfrmMain::trayAvailable = [] { return false; };
        MainWindowRig rig(ini);
        TfrmMain w(*rig.center, {});
        // Prompts raised during construction are dropped, so the counts below measure only the
        // message about minimising.
        rig.prompter.clear(); // the start-up's own questions
        QVERIFY(!w.startHidden());
        // The start-hidden case has no close to make: show() itself must minimise the window
        // instead.
        if (how == QLatin1String("start")) {
            w.show();
            QVERIFY(w.isMinimized());
        } else {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            if (how == QLatin1String("button"))
                w.btnClose->click();
            else
                w.windowHandle()->close();
        }
        QTRY_VERIFY(w.isMinimized());
        QVERIFY(w.isVisible());
        QVERIFY(!w.shutdownDone());
        // Exactly one message, waited for because it can arrive after the close has been
        // processed.
        QTRY_COMPARE(rig.prompter.shown.size(), 1);
        QVERIFY(rig.prompter.texts().first().contains(QStringLiteral("最小化")));
        // A second close says nothing more.
        w.showNormal();
        w.btnClose->click();
        QTRY_VERIFY(w.isMinimized());
        // A short wait so that a late second message would still be counted.
        QTest::qWait(50);
        QCOMPARE(rig.prompter.shown.size(), 1);
        // The running window comes forward when another start asks for it.
        rig.center->OnDemoActivate(Lifecycle::kShowWindowId, {});
        QVERIFY(!w.isMinimized());
    }

    void residentModeSwitchedAtRunTime()
    {
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        // A second BeginJouchu must reuse the icon, and EndJouchu puts back the captions of a
        // close that ends the program.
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
            // FormDestroy returns true only on its first call; the second call and the destructor
            // must add no second log line.
            QVERIFY(w.FormDestroy());
            QVERIFY(!w.FormDestroy());
        } // the destructor does not run it again
        // Matching with the trailing CRLF counts only the bare FormDestroy line, not longer lines
        // that begin with the same name.
        QCOMPARE(logText().count(QStringLiteral("TfrmMain.FormDestroy\r\n")), 1);
        Registry user(RegistryHive::CurrentUser);
        QCOMPARE(user.readValue(QStringLiteral("Software\\kanterra\\ribbota3\\Initialize"),
                                QStringLiteral("frmMainWindowState")),
                 QStringLiteral("1"));
    }

    // The desktop's request to save the session is not its end: calls go on being recorded.
    void sessionSaveKeepsThePhonesOpen()
    {
        // The ini names a mobile port so that the window opens a phone that the simulator started
        // below answers.
        MainWindowRig rig(QStringLiteral("[MOBILE]\nPORT_NO_S=\"1\"\n"));
        PhoneSimulator phone(namedPhoneOptions());
        QVERIFY(startNamedPhone(phone));
        TfrmMain w(*rig.center, {});
        QVERIFY(showWithPhoneReached(w, *rig.center));
        w.resize(900, 640);
        // commitSession stands for the desktop's session save: it writes the current placement,
        // here width 900, but must neither run shutdown nor stop MobileTimer.
        w.commitSession();
        Registry user(RegistryHive::CurrentUser);
        QCOMPARE(user.readValue(QStringLiteral("Software\\kanterra\\ribbota3\\Initialize"),
                                QStringLiteral("frmMainWidth")),
                 QStringLiteral("900"));
        QVERIFY(!w.shutdownDone());
        QVERIFY(w.MobileTimer->isActive());
        // A ring after the save must still become a LOG row within 10 s, which shows the phone
        // kept being read.
        phone.ring(QStringLiteral("0312345678"), 1);
        QTRY_VERIFY_WITH_TIMEOUT(
            rig.db->query(QStringLiteral("select * from LOG where TEL_NO = '0312345678'"))
                    .rowCount() == 1,
            10000);
    }

    // An exception outside the event loop, at start or at the end, is reported and the other
    // steps still run: the start reaches the call log, the end closes the phones.
    void startAndEndSurviveAThrowingStep()
    {
        // A speech engine whose create throws, so that one start-up step fails with a known
        // message.
        struct ThrowingEngine : SpeechEngine
        {
            bool create() override { throw std::runtime_error("speech engine broke at start"); }
            void play(const QString&, int) override {}
            void release() override {}
        };
        MainWindowRig rig(QStringLiteral("[SPEAK]\nENABLED=1\n"));
        rig.center.reset();
        // The rig's call center is replaced by one built with the throwing engine, with SPEAK
        // enabled so that the engine is created.
        rig.center = std::make_unique<CallCenter>(*rig.db, std::make_unique<ThrowingEngine>());
        rig.prompter.clear();
        std::optional<TfrmMain> w;
        // emplace builds the window only after the prompter has been cleared, so the exception's
        // prompt is the one recorded.
        w.emplace(*rig.center, QStringList{});
        QVERIFY(!w->startupAborted());
        // The failing step is logged with its number and the handler's line, and the message goes
        // to the prompter; MobileTimer and the version label show that later steps still ran.
        QVERIFY(logText().contains(QStringLiteral("TfrmMain.FormCreate step 12 failed")));
        QVERIFY(logText().contains(
            QStringLiteral("This is on AppException Proc., E.Message=speech engine broke")));
        QVERIFY(rig.prompter.texts().contains(QStringLiteral("speech engine broke at start")));
        QVERIFY(w->MobileTimer->isActive()); // later steps ran
        QVERIFY(!w->statusVersion->text().isEmpty());
        // The end still closes the phones: FormDestroy succeeds and stops MobileTimer.
        QVERIFY(w->FormDestroy());
        QVERIFY(!w->MobileTimer->isActive());
    }

    void savedPlacementOffScreenGoesToOrigin()
    {
        MainWindowRig rig;
        Registry user(RegistryHive::CurrentUser);
        const QString key = QStringLiteral("Software\\kanterra\\ribbota3\\Initialize");
        user.writeValue(key, QStringLiteral("frmMainWindowState"), QStringLiteral("1"));
        // A left of 30000 puts the saved window off any screen, so it must move to the origin
        // while it keeps the saved 800 by 600.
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
        // The rig's root holds no help file, so the help button cannot find one.
        gExeDir = rig.env.root() + QLatin1Char('/');
        TfrmMain w(*rig.center, {});
        ScriptedPrompter p;
        // While scope lives, prompts go to p instead of to the rig's prompter.
        PrompterScope scope(&p);
        w.btnHelp->click();
        // Restored before the checks, because a failing QCOMPARE returns at once and would leave
        // gExeDir changed for later tests.
        gExeDir = saved;
        QCOMPARE(p.texts(), QStringList{QStringLiteral("ヘルプファイルが見つかりません。")});
        QCOMPARE(p.shown.first().icon, PromptIcon::Warning);
    }

    // What keeps calls from being kept as usual is told without stopping anyone: a log that
    // cannot be written (a mark in the status bar, once, and its end), a call neither the
    // database nor the journal took (a window of its own that stays, with number and time).
    void troubleIsToldWithoutABox()
    {
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        w.resize(1024, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The trouble mark is found by its traits: empty text, hidden, and the red colour in its
        // style sheet.
        QLabel* mark = nullptr;
        for (QLabel* l : w.statusBar()->findChildren<QLabel*>())
            if (l->text().isEmpty() && !l->isVisibleTo(&w) && l->styleSheet().contains("b00000"))
                mark = l;
        QVERIFY(mark);

        rig.prompter.clear();
        // The log's place is taken by a folder: the next line cannot be written.
        QFile::remove(OpLog::currentLogPath());
        QVERIFY(QDir().mkpath(OpLog::currentLogPath()));
        writeLogAlways(QStringLiteral("x"));
        // Two failed writes: the mark still appears only once and no prompt is shown.
        writeLogAlways(QStringLiteral("y"));
        QTRY_VERIFY(mark->isVisible());
        QCOMPARE(mark->text(), QStringLiteral("操作ログ書き込み不可"));
        QVERIFY(w.statusBar()->currentMessage().startsWith(
            QStringLiteral("操作ログを書き込めません。")));
        QVERIFY(rig.prompter.shown.isEmpty());
        shoot(&w, QStringLiteral("main-log-unwritable"));
        // Removing the folder lets the next write succeed; the mark hides and the status bar
        // reports that writing has resumed.
        QVERIFY(QDir().rmdir(OpLog::currentLogPath()));
        writeLogAlways(QStringLiteral("z"));
        QTRY_VERIFY(!mark->isVisible());
        QCOMPARE(w.statusBar()->currentMessage(),
                 QStringLiteral("操作ログの書き込みを再開しました。"));

        const QDateTime when(QDate(2026, 12, 13), QTime(9, 41, 7));
        // The signal is emitted directly, as the call center would when neither the database nor
        // the journal kept a call.
        Q_EMIT rig.center->callNotKept(QStringLiteral("0312345678"), when,
                                       QStringLiteral("disk full"));
        QMessageBox* box = nullptr;
        // The box is found by its object name; it must be non-modal and must show the number and
        // the time formatted as year/month/day hours:minutes:seconds.
        QTRY_VERIFY((box = w.findChild<QMessageBox*>(QStringLiteral("callNotKept"))));
        QVERIFY(box->isVisible());
        QVERIFY(!box->isModal());
        QVERIFY(box->text().contains(QStringLiteral("電話番号: 0312345678")));
        QVERIFY(box->text().contains(QStringLiteral("着信時刻: 2026/12/13 09:41:07")));
        shoot(box, QStringLiteral("call-not-kept"));
        // The main window goes on working meanwhile; the window stays until closed.
        QTest::qWait(100);
        QVERIFY(box->isVisible());
        box->button(QMessageBox::Ok)->click();
        // findChild coming back empty shows that closing the box destroyed it instead of only
        // hiding it.
        QTRY_VERIFY(!w.findChild<QMessageBox*>(QStringLiteral("callNotKept")));
    }

    void detailedLogMenu()
    {
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        // Detailed logging starts on; turning it off writes DEBUG=0 and leaves the current log
        // file in place.
        QVERIFY(w.ItemLog->isChecked());
        w.ItemLog->trigger(); // off
        QVERIFY(!detailedLogging);
        QCOMPARE(readSetting(QStringLiteral("COMMON"), QStringLiteral("DEBUG")),
                 QStringLiteral("0"));
        QVERIFY(QFileInfo::exists(OpLog::currentLogPath()));
        // Turning it back on starts a new log, so the current path has no file yet and ItemLogOpen
        // is disabled.
        w.ItemLog->trigger(); // on: starts a new log file
        QVERIFY(detailedLogging);
        QVERIFY(w.ItemLog->isChecked());
        QVERIFY(!QFileInfo::exists(OpLog::currentLogPath()));
        QVERIFY(!w.ItemLogOpen->isEnabled());
        QCOMPARE(readSetting(QStringLiteral("COMMON"), QStringLiteral("DEBUG")),
                 QStringLiteral("1"));
        ScriptedPrompter p;
        PrompterScope scope(&p);
        // Enabled by hand so the missing-file branch can run; it must report that there is no log
        // file.
        w.ItemLogOpen->setEnabled(true);
        w.ItemLogOpen->trigger();
        QCOMPARE(p.texts(), QStringList{QStringLiteral("ログファイルはありません。")});
    }
};

QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
