// Reception records on the real main window (offscreen): the reception frame on a customer
// page, the main window's reception page, the reception search, and a ring that leads to a
// new record for the call. Everything is read back from ACCEPT_T.
#include "MainWindowRig.h"
#include "NamedPhone.h"
#include "PhoneSimulator.h"
#include "WindowDriving.h"
#include "app/Config.h"
#include "app/Globals.h"
#include "app/RegistrySettings.h"
#include "calls/CallLog.h"
#include "data/FbResult.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"
#include "records/AcceptRecord.h"
#include "records/MasterCache.h"
#include "ui/accept/AcceptDayTab.h"
#include "ui/accept/AcceptListModel.h"
#include "ui/accept/AcceptTabs.h"
#include "ui/accept/TfraAccept.h"
#include "ui/accept/TfrmActSearch.h"
#include "ui/common/CheckedDateEdit.h"
#include "ui/customers/CustPages.h"
#include "ui/customers/TfraCust.h"
#include "ui/main/LogGridModel.h"
#include "ui/main/PageTabBar.h"
#include "ui/main/TfrmMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimeEdit>
#include <QtTest>

namespace {

// The reception tables exist and reception records are on, as after the start-up's question
// was answered with Yes; the logged-in user is the administrator.
void useReceptionRecords(MainWindowRig& rig)
{
    rig.prompter.defaultAnswer = PromptAnswer::Yes;
    QString why;
    if (!rig.db->InitTables(&why))
        qFatal("schema upgrade: %s", qPrintable(why));
    rig.prompter.defaultAnswer = PromptAnswer::No;
    rig.prompter.clear();
    gConfig.useAccept = true;
    gLoginUser = TUser{QStringLiteral("admin"), QStringLiteral("管理者"), {}, 9999};
}

int addCustomer(TdmCmn& db, const QString& tel, const QString& name)
{
    TCust c;
    c.CUST_TEL = tel;
    c.CUST_NAME = name;
    const int custNo = db.InsertCustData(c);
    db.InsertTels({tel, tel, name, {}});
    return custNo;
}

int addAccept(TdmCmn& db, int custNo, const QDateTime& when, const QString& title,
              const QString& type = {})
{
    TAccept a;
    a.ACT_DT = when;
    a.TITLE = title;
    a.CONTENT = title + QStringLiteral("の内容");
    a.TYPE_ID = type;
    a.USERID = QStringLiteral("admin");
    a.CUST_NO = QString::number(custNo);
    return db.InsertAccept(a);
}

FbResult accepts(TdmCmn& db, const QString& where = {})
{
    return db.query(QStringLiteral("select * from ACCEPT_T ") + where +
                    QStringLiteral(" order by ACT_NO"));
}

TfraCust* current(TfrmMain& w)
{
    return w.custPages()->currentFrame();
}

TfraAccept* currentRecord(TfraCust* f)
{
    return f->acceptTabs()->frameAt(f->PageHistory->currentIndex());
}

} // namespace

class TstAcceptWindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { gLoginUser = TUser(); }

    // A new record from the customer page: the date of the first picker with the time of
    // the second, the chosen type and result, the logged-in user as staff; the record opens
    // once only, however often it is asked for.
    void newRecordFromTheCustomerPage()
    {
        MainWindowRig rig(QStringLiteral("[BASIC]\nUSE_ACCEPT=1\n"));
        useReceptionRecords(rig);
        const int custNo =
            addCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        TfrmMain w(*rig.center, {});
        w.resize(900, 700);
        rig.prompter.clear(); // the start-up's offer of the port settings
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        TfraCust* f = current(w);
        f->btnActAdd->click();
        QCOMPARE(f->acceptTabs()->count(), 1);
        TfraAccept* a = currentRecord(f);
        QVERIFY(a);
        QCOMPARE(f->PageHistory->tabText(2), QStringLiteral(" 新 規           E"));
        QCOMPARE(a->cbxUserName->currentText(), QStringLiteral("管理者"));
        QVERIFY(!a->btnDelete->isEnabled());

        a->DateTimePicker1->setDate(QDate(2024, 7, 8));
        a->DateTimePicker2->setTime(QTime(14, 35, 20));
        a->cbxTypeName->setCurrentIndex(a->cbxTypeName->findText(QStringLiteral("区分２(ﾀﾞﾐｰ)")));
        a->cbxResultName->setCurrentIndex(
            a->cbxResultName->findText(QStringLiteral("結果１(ﾀﾞﾐｰ)")));
        type(a->edtTitle, QStringLiteral("見積依頼"));
        type(a->richContent, QStringLiteral("来週までに見積"));
        // A second "new" while the first is unsaved brings the same tab forward.
        f->PageHistory->setCurrentIndex(0);
        f->btnActAdd->click();
        QCOMPARE(f->acceptTabs()->count(), 1);
        QCOMPARE(currentRecord(f), a);

        a->btnSave->click();
        QCOMPARE(rig.prompter.texts(), QStringList());
        const FbResult r = accepts(*rig.db);
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(r.dateTime(0, QStringLiteral("ACT_DT")),
                 QDateTime(QDate(2024, 7, 8), QTime(14, 35, 20)));
        QCOMPARE(r.text(0, QStringLiteral("TYPE_ID")), QStringLiteral("0002"));
        QCOMPARE(r.text(0, QStringLiteral("RESULT_ID")), QStringLiteral("0001"));
        QCOMPARE(r.text(0, QStringLiteral("USERID")), QStringLiteral("admin"));
        QCOMPARE(r.text(0, QStringLiteral("UPUSERID")), QStringLiteral("admin"));
        QCOMPARE(r.text(0, QStringLiteral("TITLE")), QStringLiteral("見積依頼"));
        QCOMPARE(r.text(0, QStringLiteral("CONTENT")), QStringLiteral("来週までに見積"));
        QCOMPARE(r.toInt(0, QStringLiteral("CUST_NO")), custNo);
        QVERIFY(r.isNull(0, QStringLiteral("LOG_NO")));
        const int actNo = r.toInt(0, QStringLiteral("ACT_NO"));
        QCOMPARE(a->actNo(), actNo);
        QCOMPARE(f->PageHistory->tabText(2), AcceptRecord::caption(actNo, false));
        QVERIFY(!a->editing());
        QVERIFY(a->btnEdit->isEnabled());
        QCOMPARE(f->sgdAccept->item(0, 1)->text(), QStringLiteral("見積依頼"));

        // The list's double click on the saved record shows its open tab.
        f->PageHistory->setCurrentIndex(1);
        f->sgdAcceptDblClick(0);
        QCOMPARE(f->acceptTabs()->count(), 1);
        QCOMPARE(f->PageHistory->currentIndex(), 2);

        // A second record: the customer page shows two tabs of records.
        f->btnActAdd->click();
        TfraAccept* second = currentRecord(f);
        type(second->edtTitle, QStringLiteral("納品日の確認"));
        second->richContent->setPlainText(QStringLiteral("月末に納品予定。\n配送業者に連絡済み。"));
        QCOMPARE(f->acceptTabs()->count(), 2);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        shoot(&w, QStringLiteral("customer-page-two-reception-tabs"));
    }

    // A type deleted after it was used: lists still name it, the record's combo cannot offer
    // it, and saving the record again stores no type.
    void deletedTypeStaysVisible()
    {
        MainWindowRig rig(QStringLiteral("[BASIC]\nUSE_ACCEPT=1\n"));
        useReceptionRecords(rig);
        const int custNo =
            addCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        const int actNo = addAccept(*rig.db, custNo, QDateTime::currentDateTime(),
                                    QStringLiteral("苦情"), QStringLiteral("0002"));
        rig.db->execute(
            QStringLiteral("update ACCEPT_TYPE set DEL_DT = CURRENT_TIMESTAMP where TYPE_ID = "
                           "'0002'"));
        TfrmMain w(*rig.center, {});
        QCOMPARE(w.acceptDay()->model()->rowAt(0)->type, QStringLiteral("区分２(ﾀﾞﾐｰ)"));
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        TfraCust* f = current(w);
        QCOMPARE(f->sgdAccept->item(0, 2)->text(), QStringLiteral("区分２(ﾀﾞﾐｰ)"));
        f->sgdAcceptDblClick(0);
        TfraAccept* a = currentRecord(f);
        QVERIFY(a);
        QCOMPARE(a->actNo(), actNo);
        QVERIFY(!a->editing());
        QCOMPARE(a->cbxTypeName->currentIndex(), -1);
        QCOMPARE(a->cbxTypeName->findText(QStringLiteral("区分２(ﾀﾞﾐｰ)")), -1);
        QCOMPARE(a->edtTitle->text(), QStringLiteral("苦情"));

        a->btnEdit->click();
        QVERIFY(a->editing());
        a->btnSave->click();
        QCOMPARE(accepts(*rig.db).text(0, QStringLiteral("TYPE_ID")), QString());
    }

    // Cancel, edit, delete and the refusals of the reception frame and the page's list.
    void frameCommands()
    {
        MainWindowRig rig(QStringLiteral("[BASIC]\nUSE_ACCEPT=1\n"));
        useReceptionRecords(rig);
        const int custNo =
            addCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        const int first = addAccept(*rig.db, custNo, QDateTime::currentDateTime().addSecs(-60),
                                    QStringLiteral("一件目"));
        const int second =
            addAccept(*rig.db, custNo, QDateTime::currentDateTime(), QStringLiteral("二件目"));
        TfrmMain w(*rig.center, {});
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        TfraCust* f = current(w);

        // A new record cancelled closes its tab; nothing is written.
        f->btnActAdd->click();
        currentRecord(f)->btnCancel->click();
        QTRY_COMPARE(f->acceptTabs()->count(), 0);
        QCOMPARE(f->PageHistory->currentIndex(), 1);

        // Edit, then cancel: asked first (the typing would be lost); Yes brings the stored
        // values back.
        f->btnActEditClick(); // the first row: the newest record
        TfraAccept* a = currentRecord(f);
        QCOMPARE(a->actNo(), second);
        QVERIFY(a->editing());
        a->edtTitle->setText(QStringLiteral("書きかけ"));
        rig.prompter.answers = {PromptAnswer::Yes};
        a->btnCancel->click();
        QCOMPARE(rig.prompter.texts().last(),
                 QStringLiteral("編集中のデータがあります。保存せずに取り消しますか？"));
        QVERIFY(!a->editing());
        QCOMPARE(a->edtTitle->text(), QStringLiteral("二件目"));

        // The frame's delete asks; Cancel keeps the record, OK deletes it and closes the tab.
        rig.prompter.clear(); // the start-up's offer of the port settings
        rig.prompter.answers = {PromptAnswer::Cancel, PromptAnswer::Ok};
        a->btnDelete->click();
        QCOMPARE(accepts(*rig.db).rowCount(), 2);
        a->btnDelete->click();
        QCOMPARE(
            rig.prompter.texts(),
            QStringList(2, QStringLiteral("開いているいる対応内容を削除してよろしいですか？")));
        QCOMPARE(accepts(*rig.db).rowCount(), 1);
        QTRY_COMPARE(f->acceptTabs()->count(), 0);
        QCOMPARE(f->sgdAccept->rowCount(), 1);

        // The list's delete closes the record's open tab too.
        f->sgdAcceptDblClick(0);
        QCOMPARE(currentRecord(f)->actNo(), first);
        f->PageHistory->setCurrentIndex(1);
        rig.prompter.clear();
        rig.prompter.answers = {PromptAnswer::Ok};
        f->btnActDelete->click();
        QCOMPARE(rig.prompter.texts(),
                 QStringList{QStringLiteral("選択されている対応履歴を削除してよろしいですか？")});
        QCOMPARE(accepts(*rig.db).rowCount(), 0);
        QTRY_COMPARE(f->acceptTabs()->count(), 0);

        // With no row there is nothing to edit.
        rig.prompter.clear();
        f->btnActEditClick();
        QCOMPARE(rig.prompter.texts(), QStringList{AcceptRecord::kSelectRow});

        // The page's close mark asks before a record being written is dropped.
        f->btnActAddClick();
        QVERIFY(currentRecord(f)->editing());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int page = w.PageMain->indexOf(f);
        w.PageMain->setCurrentIndex(page);
        rig.prompter.clear();
        rig.prompter.answers = {PromptAnswer::Cancel};
        QTest::mouseClick(w.pageTabs, Qt::LeftButton, {}, w.pageTabs->markRect(page).center());
        QCOMPARE(rig.prompter.texts(),
                 QStringList{QStringLiteral("データが編集状態です。キャンセルして画面を閉じてもよろ"
                                            "しいですか？")});
        QCOMPARE(w.custPages()->frameAt(page), f);
        currentRecord(f)->btnCancel->click();

        // A customer not stored yet cannot have records.
        w.custPages()->OpenCustTab(QString());
        TfraCust* fresh = current(w);
        fresh->btnActAddClick();
        rig.prompter.clear();
        currentRecord(fresh)->btnSave->click();
        QCOMPARE(rig.prompter.texts(),
                 QStringList{QStringLiteral("顧客情報が未登録のため登録できません。顧客情報を先"
                                            "に保存してください。")});
        QCOMPARE(accepts(*rig.db).rowCount(), 0);
    }

    // The main window's reception page: the day's records, the call line, edit and delete,
    // and the list's width kept in the registry.
    void receptionPage()
    {
        MainWindowRig rig(QStringLiteral("[BASIC]\nUSE_ACCEPT=1\n"));
        useReceptionRecords(rig);
        RegistrySettings kept = RegistryStore::read(TfrmMain::kDesignWidth);
        kept.actWidth = 300;
        QVERIFY(RegistryStore::write(kept));
        const int custNo =
            addCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        const QDateTime now = QDateTime::currentDateTime();
        addAccept(*rig.db, custNo, now.addDays(-1), QStringLiteral("昨日"));
        const int today = addAccept(*rig.db, custNo, now, QStringLiteral("今日"));
        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        AcceptDayTab* page = w.acceptDay();
        QVERIFY(w.PageMain->isTabVisible(1));
        QCOMPARE(page->model()->rowCount(), 1);
        w.PageMain->setCurrentIndex(1);
        QCOMPARE(page->gridWidth(), 300);
        QCOMPARE(page->sgdAccept->width(), 300);
        QCOMPARE(page->richContent->toPlainText(), QStringLiteral("今日の内容"));
        QCOMPARE(w.edtCall->text(), QStringLiteral("0311112222"));
        QCOMPARE(w.pnlCallName->text(), QStringLiteral("山田商店"));
        w.BitBtn1->click();
        QCOMPARE(page->model()->rowAt(0)->title, QStringLiteral("昨日"));
        w.BtnNextDay->click();

        // Edit opens the record on its customer's page, in edit mode.
        w.PageMain->setCurrentIndex(1);
        page->btnEdit->click();
        TfraCust* f = current(w);
        QVERIFY(f);
        TfraAccept* a = currentRecord(f);
        QVERIFY(a);
        QCOMPARE(a->actNo(), today);
        QVERIFY(a->editing());
        a->btnCancel->click();

        // Delete: the record goes, its open tab closes, both lists follow.
        w.PageMain->setCurrentIndex(1);
        rig.prompter.answers = {PromptAnswer::Ok};
        page->btnDelete->click();
        QCOMPARE(
            accepts(*rig.db, QStringLiteral("where ACT_NO = ") + QString::number(today)).rowCount(),
            0);
        QCOMPARE(page->model()->rowCount(), 0);
        QVERIFY(!page->btnEdit->isEnabled());
        QTRY_COMPARE(f->acceptTabs()->count(), 0);
        QCOMPARE(f->sgdAccept->rowCount(), 1);

        // The width goes back to the registry at shutdown; one as wide as the window is not
        // applied.
        QVERIFY(w.FormDestroy());
        QCOMPARE(RegistryStore::read(TfrmMain::kDesignWidth).actWidth, 300);
        page->setGridWidth(5000, w.width());
        QCOMPARE(page->gridWidth(), 300);
    }

    // The search window: literal text, the period check, the history of 20 texts, the
    // customer restriction and opening a found record on its customer's page.
    void searchWindow()
    {
        MainWindowRig rig(QStringLiteral("[BASIC]\nUSE_ACCEPT=1\n"));
        useReceptionRecords(rig);
        const int yamada =
            addCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        const int suzuki =
            addCustomer(*rig.db, QStringLiteral("0322223333"), QStringLiteral("鈴木工務店"));
        const QDateTime now = QDateTime::currentDateTime();
        addAccept(*rig.db, yamada, now.addDays(-3), QStringLiteral("値引き500円"));
        const int fifty = addAccept(*rig.db, yamada, now.addDays(-2), QStringLiteral("値引き50%"));
        addAccept(*rig.db, suzuki, now.addDays(-1), QStringLiteral("値引き50%の件"));
        QStringList history;
        for (int i = 1; i <= AcceptRecord::kHistorySize; ++i)
            history << QStringLiteral("検索%1").arg(i);
        AcceptRecord::writeHistory(history);

        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        rig.prompter.clear(); // the start-up's offer of the port settings
        w.acceptDay()->openSearch();
        TfrmActSearch* s = w.acceptDay()->search();
        QVERIFY(s);
        QVERIFY(s->isVisible());
        QCOMPARE(s->cbxSearch->count(), AcceptRecord::kHistorySize);
        QVERIFY(s->dtpFrom->isChecked());
        QCOMPARE(s->dtpTo->date(), QDate::currentDate());

        // An end before the start is refused.
        s->dtpFrom->setDate(QDate::currentDate().addDays(1));
        s->btnOk->click();
        QCOMPARE(
            rig.prompter.texts(),
            QStringList{QStringLiteral("終了期間より開始期間の方が大きい日付になっています。")});
        QCOMPARE(AcceptRecord::readHistory(), history);

        // The 21st text pushes the oldest out; "%" is a character, not a wildcard.
        s->dtpFrom->setChecked(false);
        s->dtpTo->setChecked(false);
        type(s->cbxSearch->lineEdit(), QStringLiteral("50%"));
        s->btnOk->click();
        QCOMPARE(s->model()->rowCount(), 2);
        QCOMPARE(s->model()->rowAt(0)->title, QStringLiteral("値引き50%の件"));
        QCOMPARE(s->model()->rowAt(1)->title, QStringLiteral("値引き50%"));
        const QStringList pushed = AcceptRecord::readHistory();
        QCOMPARE(pushed.size(), AcceptRecord::kHistorySize);
        QCOMPARE(pushed.first(), QStringLiteral("検索2"));
        QCOMPARE(pushed.last(), QStringLiteral("50%"));
        QCOMPARE(s->cbxSearch->count(), AcceptRecord::kHistorySize);
        QCOMPARE(s->cbxSearch->currentText(), QStringLiteral("50%"));
        shoot(s, QStringLiteral("reception-search"));

        // One customer, chosen with the button: the call line is emptied.
        w.edtCall->setText(QStringLiteral("0311112222"));
        s->pickCustomer = [yamada](QWidget*) {
            return std::optional<TfrmActSearch::Customer>({yamada, QStringLiteral("山田商店")});
        };
        s->btnCust->click();
        QCOMPARE(s->pnlCustName->text(), QStringLiteral("山田商店"));
        QCOMPARE(w.edtCall->text(), QString());
        s->btnOk->click();
        QCOMPARE(s->model()->rowCount(), 1);

        // ">" with nothing selected selects the first row without opening it; a double
        // click opens the customer on the reception list with that record selected.
        s->lstResult->clearSelection();
        s->btnNext->click();
        QCOMPARE(w.custPages()->pageCount(), 0);
        s->OpenLogTab(0);
        TfraCust* f = current(w);
        QVERIFY(f);
        QCOMPARE(f->custNo(), yamada);
        QCOMPARE(f->PageHistory->currentWidget(), f->tabAcceptHistory);
        QCOMPARE(f->sgdAccept->item(f->sgdAccept->currentRow(), 5)->text(), QString::number(fifty));

        // From a customer page the search is limited to that customer.
        s->close();
        QTRY_VERIFY(!w.acceptDay()->search());
        f->btnActSearch->click();
        QVERIFY(w.acceptDay()->search());
        QCOMPARE(w.acceptDay()->search()->customerNo(), yamada);
        QCOMPARE(w.acceptDay()->search()->pnlCustName->text(), QStringLiteral("山田商店"));
    }

    // A ring: the caller's page opens with a new record for the call; saved, the call shows
    // the mark in both call logs, and the mark opens that same record.
    void ringLeadsToANewRecord()
    {
        MainWindowRig rig(
            QStringLiteral("[MOBILE]\nPORT_NO_S=\"1\"\n[BASIC]\nAUTO_CUST_INFO=1\nUSE_ACCEPT=1\n"));
        useReceptionRecords(rig);
        addCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        PhoneSimulator phone(namedPhoneOptions());
        QVERIFY(startNamedPhone(phone));
        TfrmMain w(*rig.center, {});
        QVERIFY(showWithPhoneReached(w, *rig.center));

        phone.ring(QStringLiteral("0311112222"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(w.PageMain->count(), 3, 10000);
        TfraCust* f = current(w);
        QTRY_VERIFY(currentRecord(f));
        TfraAccept* a = currentRecord(f);
        const int logNo =
            rig.db->query(QStringLiteral("select LOG_NO from LOG")).value(0, 0).toInt();
        QCOMPARE(a->logNo(), QString::number(logNo));
        QVERIFY(a->editing());
        type(a->edtTitle, QStringLiteral("注文"));
        a->btnSave->click();
        const FbResult r = accepts(*rig.db);
        QCOMPARE(r.rowCount(), 1);
        QCOMPARE(r.toInt(0, QStringLiteral("LOG_NO")), logNo);
        const QString actNo = r.text(0, QStringLiteral("ACT_NO"));

        // The mark in both call logs.
        QCOMPARE(w.logModel()->cell(0, CallLog::ColAct), actNo);
        QCOMPARE(f->logModel()->cell(0, CallLog::ColAct), actNo);
        const QModelIndex mark = w.logModel()->index(0, CallLog::ColAct);
        QVERIFY(w.logModel()->data(mark, Qt::DecorationRole).canConvert<QPixmap>());
        QVERIFY(!w.logModel()
                     ->data(w.logModel()->index(0, CallLog::ColMemo), Qt::DecorationRole)
                     .isValid());

        // The mark of the main call log opens the same record, not a second tab.
        w.PageMain->setCurrentIndex(0);
        f->PageHistory->setCurrentIndex(0);
        w.sgdLogDblClick(0, CallLog::ColAct);
        QCOMPARE(w.PageMain->currentIndex(), 2);
        QCOMPARE(f->acceptTabs()->count(), 1);
        QCOMPARE(currentRecord(f), a);
        QCOMPARE(a->actNo(), actNo.toInt());

        // Closed, the mark opens it again in browse mode.
        f->acceptTabs()->closeTab(2);
        QCOMPARE(f->acceptTabs()->count(), 0);
        w.sgdLogDblClick(0, CallLog::ColAct);
        QTRY_VERIFY(currentRecord(f));
        QCOMPARE(currentRecord(f)->actNo(), actNo.toInt());
        QVERIFY(!currentRecord(f)->editing());
        QCOMPARE(currentRecord(f)->edtTitle->text(), QStringLiteral("注文"));
    }
};

QTEST_MAIN(TstAcceptWindows)
#include "tst_acceptwindows.moc"
