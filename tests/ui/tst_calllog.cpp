// The main window's call log and call line on top of the call centre (offscreen).
#include "MainWindowRig.h"
#include "PhoneSimulator.h"
#include "calls/CallLog.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"
#include "ui/main/LogGridModel.h"
#include "ui/main/TfrmMain.h"
#include "ui/main/TfrmMemo.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Stores one call through InsertLog with a fixed duration of 0:00:00; port 1 and an empty memo
// unless given, so a case sets only the fields it checks.
void addCall(TdmCmn& db, const QDateTime& when, const QString& telNo, const QString& type,
             int port = 1, const QString& memo = {})
{
    TLog log;
    log.DT_FROM = when;
    log.TEL_NO = telNo;
    log.TEL_TYPE = type;
    log.TEL_TERM = QStringLiteral("0:00:00");
    log.TEL_MEMO = memo;
    log.PORT_NO = port;
    db.InsertLog(log);
}

// Collects column c of every model row in order, the placeholder row of an empty day included, so
// a list comparison also checks the row count.
QStringList column(const TfrmMain& w, int c)
{
    QStringList out;
    for (int r = 0; r < w.logModel()->rowCount(); ++r)
        out << w.logModel()->cell(r, c);
    return out;
}

// A simulator that fails to start ends the whole run through qFatal instead of failing one case;
// the returned pointer keeps the phone alive until the case ends.
std::unique_ptr<PhoneSimulator> startPhone(int com, const QString& own)
{
    auto sim = std::make_unique<PhoneSimulator>(PhoneSimulator::Options{com, own, true});
    QString error;
    if (!sim->start(&error))
        qFatal("phone simulator: %s", qPrintable(error));
    return sim;
}

} // namespace

class TstCallLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The three calls sit at both ends of midnight (09:00 and 23:59:59 on the 14th, 00:00:00 on
    // the 15th), so each day's list must take the last second of its own day and none of the next.
    void dayWithAndWithoutCalls()
    {
        MainWindowRig rig;
        const QDate day(2026, 3, 14);
        addCall(*rig.db, QDateTime(day, QTime(9, 0)), QStringLiteral("0311110000"),
                QStringLiteral("着信"));
        addCall(*rig.db, QDateTime(day, QTime(23, 59, 59)), QStringLiteral("0322220000"),
                QStringLiteral("発信"));
        addCall(*rig.db, QDateTime(day.addDays(1), QTime(0, 0, 0)), QStringLiteral("0333330000"),
                QStringLiteral("着信"));
        TfrmMain w(*rig.center, {});
        // Today has no calls: the header and one empty row.
        QCOMPARE(w.logModel()->rowCount(), 1);
        // On a day without calls the model still has one row, but it is not a data row.
        QVERIFY(!w.logModel()->isDataRow(0));
        QVERIFY(!w.sgdLog->selectionModel()->hasSelection()); // the empty row is not selected
        // Clicking that placeholder row must leave the call line empty.
        w.sgdLog->setCurrentIndex(w.logModel()->index(0, 1));
        w.sgdLogClick();
        QCOMPARE(w.edtCall->text(), QString());

        w.DateTimePicker1->setDate(day);
        // Newest first: the 23:59:59 call comes before the 09:00 one.
        QCOMPARE(column(w, CallLog::ColTelNo),
                 (QStringList{QStringLiteral("0322220000"), QStringLiteral("0311110000")}));
        QCOMPARE(w.logModel()->cell(0, CallLog::ColDate), QStringLiteral("2026/03/14 23:59:59"));
        // The date and time fit their column.
        w.show();
        QTRY_VERIFY(
            w.sgdLog->columnWidth(CallLog::ColDate) >
            w.sgdLog->fontMetrics().horizontalAdvance(w.logModel()->cell(0, CallLog::ColDate)));
        QCOMPARE(w.logModel()->cell(0, CallLog::ColType), QStringLiteral("発信"));
        QCOMPARE(w.logModel()->cell(0, CallLog::ColCaller), QString()); // no phone-book entry
        // The next day shows only the midnight call; BitBtn1 then goes back to the 14th, where
        // both calls return.
        w.BtnNextDay->click();
        QCOMPARE(column(w, CallLog::ColTelNo), QStringList{QStringLiteral("0333330000")});
        QCOMPARE(w.logModel()->cell(0, CallLog::ColDate), QStringLiteral("2026/03/15 00:00:00"));
        w.BitBtn1->click();
        QCOMPARE(w.logModel()->rowCount(), 2);

        // The kind filter.
        w.RadioGroup1Buttons->button(1)->click();
        // Button 1 keeps only the 発信 call and button 0 only the 着信 one; each click rebuilds the
        // list from the same day.
        QCOMPARE(column(w, CallLog::ColTelNo), QStringList{QStringLiteral("0322220000")});
        w.RadioGroup1Buttons->button(0)->click();
        QCOMPARE(column(w, CallLog::ColTelNo), QStringList{QStringLiteral("0311110000")});

        // A click copies the number and name into the call line.
        w.sgdLog->setCurrentIndex(w.logModel()->index(0, 0));
        // After the 着信 filter, row 0 is the 0311110000 call, so its number must be copied into the
        // call line.
        w.sgdLogClick();
        QCOMPARE(w.edtCall->text(), QStringLiteral("0311110000"));
    }

    // One phone hides the port column under its plain header; two phones show it, titled with the
    // own number's last four digits.
    void portColumnFollowsThePhones_data()
    {
        QTest::addColumn<QString>("ports");
        QTest::addColumn<bool>("shown");
        QTest::newRow("one phone") << "1" << false;
        QTest::newRow("two phones") << "1,2" << true;
    }
    void portColumnFollowsThePhones()
    {
        QFETCH(QString, ports);
        QFETCH(bool, shown);
        // No devices behind the ports: the phones exist but do not answer.
        MainWindowRig rig(QStringLiteral("[MOBILE]\nPORT_NO_S=\"%1\"\n").arg(ports));
        TfrmMain w(*rig.center, {});
        QCOMPARE(!w.sgdLog->isColumnHidden(CallLog::ColPort), shown);
        QCOMPARE(
            w.logModel()->headerData(CallLog::ColPort, Qt::Horizontal, Qt::DisplayRole).toString(),
            shown ? QStringLiteral("自番号(下4桁)") : QStringLiteral("ポート"));
        // Every column from ColCustTelNon up to ColumnCount stays hidden, whatever the number of
        // phones.
        for (int c = CallLog::ColCustTelNon; c < CallLog::ColumnCount; ++c)
            QVERIFY(w.sgdLog->isColumnHidden(c));
    }

    // Uses the call centre's demo entry instead of a phone, so no simulator is needed.
    void incomingCallFillsTheWindowAndBlinks()
    {
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The page below the called phone's panels stays where it is all along: a click
        // meant for a field must not land in the one above it.
        const auto pageAt = [&w] { return w.PageMain->mapTo(&w, QPoint()); };
        // PageMain's place is taken before the call and checked again while the caller's panels
        // are shown and after the blinking ends.
        const QPoint before = pageAt();
        // The size 11 keeps the trailing NUL in the array; the char-pointer form without a size
        // would stop at it.
        rig.center->OnDemoActivate(1, QByteArray("0312345678\0", 11));
        QTRY_COMPARE(w.edtCall->text(), QStringLiteral("0312345678"));
        QCOMPARE(pageAt(), before);
        // The number has no phone-book entry, so the caller is shown as unknown.
        QCOMPARE(w.pnlCallName->text(), QStringLiteral("発信者不明"));
        QVERIFY(w.pnlCalledName->isVisible());
        QCOMPARE(w.pnlCalledName->text(), QStringLiteral("デモショップ"));
        QCOMPARE(w.logModel()->cell(0, CallLog::ColTelNo), QStringLiteral("0312345678"));
        QCOMPARE(w.DateTimePicker1->date(), QDate::currentDate());
        QVERIFY(w.blinking());
        // Blinking must stop within 8 s; the called-name panel is then hidden and emptied, while
        // the caller panel keeps its highlight colour.
        QTRY_VERIFY_WITH_TIMEOUT(!w.blinking(), 8000);
        QCOMPARE(pageAt(), before);
        QVERIFY(!w.pnlCalledName->isVisible());
        QCOMPARE(w.pnlCalledName->text(), QString());
        QVERIFY(w.pnlCallName->styleSheet().contains(QStringLiteral("#ffffe1")));
    }

    void memoLimits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // The rows pin the limit: 4000 half-width characters pass and 4001 fail; 2000 full-width
        // pass, so each counts as two, and one added line break takes them over.
        QTest::newRow("4000 half-width") << QString(4000, QLatin1Char('a')) << true;
        QTest::newRow("4001 half-width") << QString(4001, QLatin1Char('a')) << false;
        QTest::newRow("2000 full-width") << QString(2000, QChar(0x3042)) << true;
        QTest::newRow("2000 full-width and a line break")
            << QString(2000, QChar(0x3042)) + QLatin1Char('\n') << false;
    }
    void memoLimits()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        MainWindowRig rig;
        addCall(*rig.db, QDateTime::currentDateTime(), QStringLiteral("0311110000"),
                QStringLiteral("着信"), 1, QStringLiteral("前のメモ"));
        TfrmMain w(*rig.center, {});
        rig.prompter.clear();
        w.sgdLog->setCurrentIndex(w.logModel()->index(0, CallLog::ColMemo));
        bool stayedOpen = false;
        // The zero-delay timer must be queued before btnMemoClick, so that it fires while the memo
        // window is open; the checks after btnMemoClick rely on it having run by then.
        QTimer::singleShot(0, &w, [&] {
            TfrmMemo* memo = w.memoWindow();
            QCOMPARE(memo->memMemo->toPlainText(), QStringLiteral("前のメモ"));
            memo->memMemo->setPlainText(text);
            memo->btnOk->click();
            // A window still visible after OK means the text was refused; Cancel then closes it so
            // btnMemoClick can return.
            stayedOpen = memo->isVisible();
            if (stayedOpen)
                memo->btnCancel->click();
        });
        w.btnMemoClick();
        QCOMPARE(!stayedOpen, accepted);
        const QString stored = rig.db->query(QStringLiteral("select TEL_MEMO from LOG"))
                                   .text(0, QStringLiteral("TEL_MEMO"));
        if (accepted) {
            // Text without surrounding blanks must be stored as typed; otherwise the comparison
            // accepts whatever was stored.
            QCOMPARE(stored, text.trimmed() == text ? text : stored);
            QCOMPARE(w.logModel()->cell(0, CallLog::ColMemo), stored);
            QVERIFY(rig.prompter.shown.isEmpty());
        } else {
            QCOMPARE(stored, QStringLiteral("前のメモ")); // cancel keeps the stored memo
            QCOMPARE(
                rig.prompter.texts(),
                QStringList{QStringLiteral("文字数が規定範囲を超えています。(最大半角4000文字)")});
        }
    }

    // The memo button and the call line follow the current row: a refresh keeps it, a new
    // incoming call takes it.
    void currentCallAcrossRefreshes_data()
    {
        // memoOpensOn is the number the current row must hold afterwards: a refresh or a saved
        // memo keeps the older call, a new call takes the row, and a day away and back lands on
        // the newest call.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("memoOpensOn");
        QTest::newRow("refresh button") << "refresh"
                                        << "0322220000";
        QTest::newRow("memo saved") << "memo"
                                    << "0322220000";
        QTest::newRow("incoming call") << "call"
                                       << "0355550000";
        QTest::newRow("another day and back") << "day"
                                              << "0333330000";
    }
    void currentCallAcrossRefreshes()
    {
        QFETCH(QString, what);
        QFETCH(QString, memoOpensOn);
        MainWindowRig rig;
        const QDateTime now = QDateTime::currentDateTime();
        // Newest first: row 0 is 0333330000 and row 1 is 0322220000.
        addCall(*rig.db, now.addSecs(-120), QStringLiteral("0322220000"), QStringLiteral("着信"));
        addCall(*rig.db, now.addSecs(-60), QStringLiteral("0333330000"), QStringLiteral("着信"));
        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.sgdLog->setFocus();
        w.sgdLog->setCurrentIndex(w.logModel()->index(0, CallLog::ColTelNo));
        // The arrow key moves to the older call and fills the call line as a click does.
        QTest::keyClick(w.sgdLog, Qt::Key_Down);
        QCOMPARE(w.edtCall->text(), QStringLiteral("0322220000"));

        // Reads the call line while the memo window is open, saves 折り返し and returns the number
        // read.
        const auto memoOn = [&] {
            QString number;
            QTimer::singleShot(0, &w, [&] {
                number = w.edtCall->text();
                w.memoWindow()->memMemo->setPlainText(QStringLiteral("折り返し"));
                w.memoWindow()->btnOk->click();
            });
            w.btnMemoClick();
            return number;
        };
        if (what == QLatin1String("refresh")) {
            w.BtnRefresh->click();
        } else if (what == QLatin1String("memo")) {
            memoOn();
        } else if (what == QLatin1String("call")) {
            rig.center->OnDemoActivate(1, QByteArray("0355550000\0", 11));
            QTRY_COMPARE(w.edtCall->text(), QStringLiteral("0355550000"));
        } else {
            w.BitBtn1->click();
            w.BtnNextDay->click();
        }
        // The current row must be a real call, and the saved memo must reach the LOG row of that
        // same number.
        const int row = w.sgdLog->currentIndex().row();
        QVERIFY(w.logModel()->isDataRow(row));
        QCOMPARE(w.logModel()->cell(row, CallLog::ColTelNo), memoOpensOn);
        memoOn();
        const FbResult memo = rig.db->query(
            QStringLiteral("select TEL_MEMO from LOG where TEL_NO = '%1'").arg(memoOpensOn));
        QCOMPARE(memo.text(0, QStringLiteral("TEL_MEMO")), QStringLiteral("折り返し"));
        // The memo field must not be set to prefer Latin input.
        QVERIFY(!w.memoWindow()->memMemo->inputMethodHints().testFlag(Qt::ImhPreferLatin));
    }

    // On the server workstation, a saved memo tells the other workstations to reload the log.
    void memoSavedIsSentToTheOtherWorkstations()
    {
        QUdpSocket listener;
        QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
        MainWindowRig rig(QStringLiteral("[RIBBOTA_DB]\nLAN=1\n[UDP]\nBROADCAST_ADDRESS=127.0.0.1\n"
                                         "SERVER_PORT=%1\nCLIENT_PORT=0\n")
                              .arg(listener.localPort()));
        addCall(*rig.db, QDateTime::currentDateTime(), QStringLiteral("0311110000"),
                QStringLiteral("着信"));
        TfrmMain w(*rig.center, {});
        w.sgdLog->setCurrentIndex(w.logModel()->index(0, CallLog::ColMemo));
        QTimer::singleShot(0, &w, [&w] {
            w.memoWindow()->memMemo->setPlainText(QStringLiteral("見積送付済み"));
            w.memoWindow()->btnOk->click();
        });
        w.btnMemoClick();
        QTRY_VERIFY(listener.hasPendingDatagrams());
        // The datagram must match these bytes exactly.
        QCOMPARE(listener.receiveDatagram().data(), QByteArray("OTH100000000"));
    }

    void callButtonWithTwoPhonesOffersBoth()
    {
        MainWindowRig rig(QStringLiteral("[MOBILE]\nPORT_NO_S=\"1,2\"\n"));
        auto first = startPhone(1, QStringLiteral("09011110001"));
        auto second = startPhone(2, QStringLiteral("08022220002"));
        // Known phones: no name window opens.
        MobileNames::write(QStringLiteral("09011110001"), QStringLiteral("本店"),
                           QStringLiteral("ほんてん"));
        MobileNames::write(QStringLiteral("08022220002"), QStringLiteral("支店"),
                           QStringLiteral("してん"));
        TfrmMain w(*rig.center, {});
        MobileSupervisor& sup = rig.center->supervisor();
        // Waits up to 10 s for both phones to answer their first check, as showWithPhoneReached
        // does for one.
        QTRY_VERIFY_WITH_TIMEOUT(sup.phone(0)->TelNoTail == 1 && sup.phone(1)->TelNoTail == 2,
                                 10000);
        w.edtCall->setText(QStringLiteral("0312345678"));
        w.btnCallClick();
        // One entry per phone, in port order, each captioned with the phone's stored name.
        const QList<QAction*> items = w.PopCallCom->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0]->text(), QStringLiteral("本店 から発信"));
        QCOMPARE(items[1]->text(), QStringLiteral("支店 から発信"));
        w.PopCallCom->hide();
        // Choosing the second entry directly must dial on COM2 only and log one outgoing call on
        // port 2.
        items[1]->trigger();
        QTRY_VERIFY(second->commandsReceived().contains(QStringLiteral("ATD0312345678;")));
        const FbResult log = rig.db->query(QStringLiteral("select * from LOG"));
        QCOMPARE(log.rowCount(), 1);
        QCOMPARE(log.text(0, QStringLiteral("TEL_TYPE")), QStringLiteral("発信"));
        QCOMPARE(log.toInt(0, QStringLiteral("PORT_NO")), 2);
        QVERIFY(!first->commandsReceived().contains(QStringLiteral("ATD0312345678;")));
    }

    void callButtonWithOnePhoneOfUnknownNumberDoesNothing()
    {
        MainWindowRig rig(QStringLiteral("[MOBILE]\nPORT_NO_S=\"1\"\n"));
        auto phone = startPhone(1, QStringLiteral("09011110001"));
        // A phone that never tells its number keeps TelNoTail at -1, so the call button has no
        // phone to offer.
        phone->setMute(true); // never tells its own number
        TfrmMain w(*rig.center, {});
        QCOMPARE(rig.center->supervisor().phone(0)->TelNoTail, -1);
        rig.prompter.clear();
        w.edtCall->setText(QStringLiteral("0312345678"));
        w.btnCallClick();
        // The 300 ms wait gives any dial command time to arrive before its absence is checked.
        QTest::qWait(300);
        QVERIFY(!phone->commandsReceived().contains(QStringLiteral("ATD0312345678;")));
        QCOMPARE(rig.db->query(QStringLiteral("select * from LOG")).rowCount(), 0);
        QVERIFY(rig.prompter.shown.isEmpty());
    }
};

// QTEST_MAIN builds the application and runs each private slot; the moc include is needed because
// the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TstCallLog)
#include "tst_calllog.moc"
