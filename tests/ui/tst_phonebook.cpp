// The phone book entry window, the search window and the reading filled from the name,
// driven as a user does: Japanese typed through input-method events, buttons clicked, the
// database read back.
#include "MainWindowRig.h"
#include "app/Config.h"
#include "calls/CallLog.h"
#include "records/KanaForms.h"
#include "records/ReadingGenerator.h"
#include "ui/common/ReadingCapture.h"
#include "ui/customers/CustPages.h"
#include "ui/customers/TfraCust.h"
#include "ui/main/LogGridModel.h"
#include "ui/main/TfrmMain.h"
#include "ui/phonebook/TfrmSearch.h"
#include "ui/phonebook/TfrmTels.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace {

// One event of an input method: the text being composed after it and the text it commits.
struct Im
{
    QString preedit;
    QString commit;
};

// Builds one QInputMethodEvent with no attributes and delivers it with sendEvent, which is
// synchronous, so every effect on the field (and on any event filter installed on it, which sees
// the event first) has happened before send returns.
void send(QWidget* field, const Im& e)
{
    // The preedit replaces whatever was being composed before, so an empty preedit clears the
    // composition.
    QInputMethodEvent event(e.preedit, {});
    // An empty commit means the event only updates what is being composed; nothing enters the
    // field's text.
    if (!e.commit.isEmpty())
        event.setCommitString(e.commit);
    QCoreApplication::sendEvent(field, &event);
}

// Types a word as a kana-kanji input method delivers it: kana shown while typing, the
// conversion shown, then committed.
void typeJapanese(QLineEdit* field, const QString& kana, const QString& converted)
{
    // The field gets focus as it would while typing; the events themselves are sent straight to it
    // and do not depend on focus routing.
    field->setFocus();
    // Each prefix of the kana is sent as a growing preedit with nothing committed. For "やまだ" the
    // preedits are "や", "やま" and "やまだ", one event per typed character.
    for (int n = 1; n <= kana.size(); ++n)
        send(field, {kana.left(n), {}});
    // The conversion replaces the kana preedit but is still uncommitted, as when the conversion
    // key is pressed.
    send(field, {converted, {}});
    // The last event clears the preedit and commits the converted text. The kana therefore only
    // ever appeared as preedit, never in the field's text.
    send(field, {{}, converted});
}

// Runs f on the next modal window of type W once it is open (from inside its event loop).
template <class W> void whenOpen(std::function<void(W*)> f)
{
    // The timer is parented to qApp, so it outlives this call. It keeps polling every 10 ms from
    // inside the modal window's nested event loop, which starts only after the caller has called
    // the blocking show function.
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, f] {
        // activeModalWidget is the topmost modal widget and qobject_cast gives null when it is not
        // a W. An outer window stays in place while polling waits for a nested window of another
        // type to open.
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        // Stopped and scheduled for deletion before f runs. f may open another modal window whose
        // event loop would otherwise fire this timer again and run f a second time.
        timer->stop();
        timer->deleteLater();
        // A failed QCOMPARE or QVERIFY inside f only returns from the lambda; the test function
        // goes on and sees the failure after the window has closed.
        f(w);
        // A failed check returns early: the window must not be left waiting.
        if (w->isVisible())
            w->done(QDialog::Rejected);
    });
    // Must be started before the call that opens the window, because that call blocks until the
    // window closes.
    timer->start();
}

// Empty when the variable is unset, which turns the screenshot steps off.
QString shotDir()
{
    return qEnvironmentVariable("RIBBOTA_SCREENSHOT_DIR");
}

// Whether GetTels found the number is not checked; callers compare fields of the returned row,
// which stay as a default TTels holds them if nothing was filled.
TTels telsRow(TdmCmn& db, const QString& telNo)
{
    TTels t;
    db.GetTels(telNo, t);
    return t;
}

// The table name is pasted into the SQL text, so callers pass only fixed table names. The count is
// read from row 0 under the alias N.
int count(TdmCmn& db, const QString& table)
{
    return db.query(QStringLiteral("select count(*) N from ") + table)
        .toInt(0, QStringLiteral("N"));
}

} // namespace

// Lets QTest::addColumn and QFETCH store lists of Im events in the test data table.
Q_DECLARE_METATYPE(QList<Im>)

class TstPhoneBook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The reading field follows the kana typed into the name field, in each kana form.
    void readingFromTyping_data()
    {
        QTest::addColumn<QList<Im>>("events");
        // Kana form passed to ReadingCapture; the rows below expect full-width katakana for 0,
        // hiragana for 1 and half-width katakana for 2.
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reading");
        using L = QList<Im>;
        // The preedit grows kana by kana, is converted as a whole and committed in one event. The
        // reading must come from the last all-kana preedit, "やまだたろう", never from the kanji.
        const L twoSegments{{"や", ""},       {"やま", ""},       {"やまだ", ""},
                            {"やまだた", ""}, {"やまだたろ", ""}, {"やまだたろう", ""},
                            {"山田太郎", ""}, {"", "山田太郎"}};
        // The same events give one reading per form: ヤマダタロウ for 0, やまだたろう for 1, and for 2 the
        // half-width ﾔﾏﾀﾞﾀﾛｳ, where the voiced mark is a separate character.
        QTest::newRow("two segments, katakana") << twoSegments << 0 << "山田太郎"
                                                << "ヤマダタロウ";
        QTest::newRow("two segments, hiragana") << twoSegments << 1 << "山田太郎"
                                                << "やまだたろう";
        QTest::newRow("two segments, half-width") << twoSegments << 2 << "山田太郎"
                                                  << "ﾔﾏﾀﾞﾀﾛｳ";
        // "鈴木" is committed while "はなこ" is still being composed. The reading has to join the kana
        // of both segments into スズキハナコ.
        QTest::newRow("segments committed one by one") << L{{"すずきはなこ", ""},
                                                            {"鈴木はなこ", ""},
                                                            {"はなこ", "鈴木"},
                                                            {"花子", ""},
                                                            {"", "花子"}}
                                                       << 0 << "鈴木花子"
                                                       << "スズキハナコ";
        // The full-width blank is committed with no preedit of its own and is carried into the
        // reading unchanged, between the two segments' readings.
        QTest::newRow("family and given name with a blank")
            << L{{"さとう", ""}, {"佐藤", ""}, {"", "佐藤"}, {"", "　"},
                 {"まこと", ""}, {"誠", ""},   {"", "誠"}}
            << 0 << "佐藤　誠"
            << "サトウ　マコト";
        // Preedits holding an unconverted letter ("ｋ", "かｔ") are not kana and must not reach the
        // reading. It comes out as かとう, in hiragana because the form is 1.
        QTest::newRow("romaji still pending is no reading")
            << L{{"ｋ", ""},     {"か", ""},   {"かｔ", ""}, {"かと", ""},
                 {"かとう", ""}, {"加藤", ""}, {"", "加藤"}}
            << 1 << "加藤"
            << "かとう";
    }
    // No window is shown. Everything rests on ReadingCapture reacting to the input method events
    // sent straight to the name field.
    void readingFromTyping()
    {
        QFETCH(int, form);
        QFETCH(QString, name);
        QFETCH(QString, reading);
        QFETCH(QList<Im>, events);
        QWidget window;
        auto* nameField = new QLineEdit(&window);
        auto* readingField = new QLineEdit(&window);
        // Ties the name field to the reading field in the chosen form; it has to exist before the
        // first event is sent.
        new ReadingCapture(nameField, readingField, form);
        nameField->setFocus();
        for (const Im& e : events)
            send(nameField, e);
        QCOMPARE(nameField->text(), name);
        QCOMPARE(readingField->text(), reading);
    }

    // A name that came in without kana (pasted) gets its reading from the dictionary when the
    // field is left with the reading empty; a reading already there is never replaced.
    void readingOfPastedName()
    {
        // Only this case needs the dictionary; the typed-kana cases above do not.
        if (!ReadingGenerator::available())
            QSKIP("MeCab with a dictionary is not installed");
        QWidget form;
        auto* name = new QLineEdit(&form);
        auto* reading = new QLineEdit(&form);
        auto* next = new QLineEdit(&form);
        new ReadingCapture(name, reading, 0);
        // The form is shown and exposed because this case depends on real focus changes; a hidden
        // widget gets no focus-out event.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        name->setFocus();
        // insert adds text without any input method event, so no kana was seen and the reading has
        // to come from the dictionary.
        name->insert(QStringLiteral("山田　太郎")); // as a paste does
        // Leaving the name field is what starts the dictionary lookup.
        next->setFocus();
        QCOMPARE(reading->text(), QStringLiteral("ヤマダ　タロウ"));

        // With a reading already present, a further pasted word changes only the name; the reading
        // stays "ヤマダ".
        reading->setText(QStringLiteral("ヤマダ"));
        name->setFocus();
        name->insert(QStringLiteral("商店"));
        next->setFocus();
        QCOMPARE(reading->text(), QStringLiteral("ヤマダ"));
    }

    void opensOnNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("remove");
        // An entry for the number fills the fields and allows edit and delete. A number with no
        // entry opens empty, with edit and delete disabled.
        QTest::newRow("entry found") << "0311112222"
                                     << "山田太郎" << true << true;
        QTest::newRow("no entry: empty fields") << "0399998888"
                                                << "" << false << false;
    }
    void opensOnNumber()
    {
        QFETCH(QString, caller);
        QFETCH(bool, edit);
        QFETCH(bool, remove);
        QFETCH(QString, number);
        MainWindowRig rig;
        rig.db->InsertTels({"0311112222", "0311112222", "山田太郎", "ヤマダタロウ"});
        TfrmTels w(*rig.db, rig.center->speaker());
        bool checked = false;
        // Registered before SearchShowModal, which blocks until the window closes.
        whenOpen<TfrmTels>([&](TfrmTels* t) {
            // In View mode the number field is locked; add and close are always available, OK and
            // cancel only while editing.
            QCOMPARE(t->mode(), TfrmTels::Mode::View);
            QCOMPARE(t->edtCaller->text(), caller);
            QVERIFY(!t->edtTel->isEnabled());
            QCOMPARE(t->btnEdit->isEnabled(), edit);
            QCOMPARE(t->btnDelete->isEnabled(), remove);
            QVERIFY(t->btnAdd->isEnabled() && t->btnClose->isEnabled());
            QVERIFY(!t->btnOk->isEnabled() && !t->btnCancel->isEnabled());
            checked = true;
            // Closing ends the modal loop. checked catches the case where the lambda never ran
            // because the window never became the active modal one.
            t->btnClose->click();
        });
        // Opens the window on the given number and returns once it is closed; the outcome tells
        // whether anything was saved.
        const TfrmTels::Outcome out = w.SearchShowModal(number);
        QVERIFY(checked);
        QVERIFY(!out.dataChanged);
    }

    // Adding an entry: the number loses its hyphens; a number that is nobody's customer is
    // offered for registration unless the name is the unknown caller's or the entry belongs
    // to another number.
    void addEntry_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("custTel");
        QTest::addColumn<QString>("kana");
        QTest::addColumn<QString>("kanji");
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("customers");
        QTest::addColumn<bool>("saved");
        QTest::newRow("registered as a customer too")
            << "03-1111-2222"
            << ""
            << "やまだしょうてん"
            << "山田商店" << PromptAnswer::Yes << true << 1 << true;
        // A representative number equal to the entry's own number (once hyphens are removed) still
        // counts as its own, so the question is asked. No saves the entry without a customer.
        QTest::newRow("phone book only") << "03-1111-2222"
                                         << "03-1111-2222"
                                         << "やまだしょうてん"
                                         << "山田商店" << PromptAnswer::No << true << 0 << true;
        // Cancel on the question aborts the whole save: no TELS row, the window stays in Add mode
        // and dataChanged stays false.
        QTest::newRow("cancel saves nothing")
            << "03-1111-2222"
            << ""
            << "やまだしょうてん"
            << "山田商店" << PromptAnswer::Cancel << true << 0 << false;
        // A representative number belonging to another line suppresses the question even though
        // the scripted answer would be Yes.
        QTest::newRow("child number is not offered")
            << "090-1111-2222"
            << "03-5555-6666"
            << "やまだしょうてん"
            << "山田商店" << PromptAnswer::Yes << false << 0 << true;
        // The unknown caller's name suppresses the question too, so no customer is made.
        QTest::newRow("unknown caller is not offered")
            << "03-1111-2222"
            << ""
            << "はっしんしゃふめい"
            << "発信者不明" << PromptAnswer::Yes << false << 0 << true;
    }
    void addEntry()
    {
        QFETCH(PromptAnswer, answer);
        QFETCH(QString, number);
        QFETCH(QString, custTel);
        QFETCH(QString, kana);
        QFETCH(int, customers);
        QFETCH(bool, asked);
        QFETCH(QString, kanji);
        QFETCH(bool, saved);
        MainWindowRig rig;
        // The single scripted answer is what the registration question gets when it is asked;
        // texts() later lists every question that was put.
        rig.prompter.answers = {answer};
        TfrmTels w(*rig.db, rig.center->speaker());
        // The count of customerRegistered signals must equal the number of CUSTOMER rows, 0 or 1.
        QSignalSpy registered(&w, &TfrmTels::customerRegistered);
        // The key the row is stored under: "03-1111-2222" becomes "0311112222".
        const QString telNo = QString(number).remove(QLatin1Char('-'));
        // Recorded right after OK, inside the window, so the effect of the save on the mode can be
        // checked once the window has closed.
        TfrmTels::Mode after = TfrmTels::Mode::View;
        whenOpen<TfrmTels>([&](TfrmTels* t) {
            t->btnAdd->click();
            QCOMPARE(t->mode(), TfrmTels::Mode::Add);
            // Add mode unlocks the number field and puts focus on it.
            QVERIFY(t->edtTel->isEnabled() && t->focusWidget() == t->edtTel);
            t->edtTel->setText(number);
            t->edtCustTel->setText(custTel);
            // The name goes in through the input method, so the reading is derived from the typed
            // kana.
            typeJapanese(t->edtCaller, kana, kanji);
            t->btnOk->click();
            after = t->mode();
            // A refused save leaves the window in Add mode. Cancel leaves editing first, so that
            // Close does not raise the closing-while-editing question.
            if (after != TfrmTels::Mode::View)
                t->btnCancel->click();
            t->btnClose->click();
        });
        // An empty number opens the window with no entry shown.
        const TfrmTels::Outcome out = w.SearchShowModal(QString());
        QCOMPARE(rig.prompter.texts().contains(
                     QStringLiteral("この電話帳データを顧客情報にも登録しますか？")),
                 asked);
        QCOMPARE(count(*rig.db, QStringLiteral("CUSTOMER")), customers);
        QCOMPARE(registered.size(), customers);
        QCOMPARE(out.dataChanged, saved);
        // A completed save returns to View; the cancelled one stays in Add.
        QCOMPARE(after, saved ? TfrmTels::Mode::View : TfrmTels::Mode::Add);
        const TTels row = telsRow(*rig.db, telNo);
        // Without a save there is no row, so the field checks below are skipped.
        if (!saved) {
            QCOMPARE(count(*rig.db, QStringLiteral("TELS")), 0);
            return;
        }
        QCOMPARE(row.CALLER, kanji);
        // Registered as a customer too: the entry is that customer's own number.
        QCOMPARE(row.CUST_TEL_NON, customers ? telNo : QString(custTel).remove(QLatin1Char('-')));
        // The reading comes from the typed kana in full-width katakana (KANA_TYPE 0).
        QCOMPARE(row.READ_NAME, KanaForms::toKatakana(kana));
        // The outcome carries the saved entry, with the number without hyphens.
        QCOMPARE(out.tels.TEL_NO, telNo);
        if (customers) {
            TCust c;
            QVERIFY(rig.db->GetCustData(telNo, c));
            QCOMPARE(c.CUST_NAME, kanji);
            // The signal's first argument is the new customer's number.
            QCOMPARE(registered.at(0).at(0).toString(), telNo);
        }
    }

    // A customer registered from the phone book is the one its number's ring opens, and the
    // call is listed on its page.
    void registeredCustomerOpensOnRing()
    {
        // The ini text turns AUTO_CUST_INFO on. The main window is built so that a ring has
        // customer pages to open.
        MainWindowRig rig(QStringLiteral("[BASIC]\nAUTO_CUST_INFO=1\n"));
        TfrmMain main(*rig.center, {});
        rig.prompter.answers = {PromptAnswer::Yes};
        TfrmTels w(*rig.db, rig.center->speaker());
        whenOpen<TfrmTels>([&](TfrmTels* t) {
            t->btnAdd->click();
            t->edtTel->setText(QStringLiteral("03-7777-8888"));
            typeJapanese(t->edtCaller, QStringLiteral("かわさきや"), QStringLiteral("川崎屋"));
            t->btnOk->click();
            t->btnClose->click();
        });
        w.SearchShowModal(QString());
        QCOMPARE(count(*rig.db, QStringLiteral("CUSTOMER")), 1);

        // A ring for the saved number, hyphens already removed, is fed in as if received from the
        // phone.
        rig.center->TelReceiveProc(QStringLiteral("0377778888"), {}, 1, {});
        // The frame on top must be the customer just registered: shown, not in edit mode, with the
        // ring itself as the one call in its log.
        TfraCust* f = main.custPages()->currentFrame();
        QVERIFY(f);
        QCOMPARE(f->edtCustName->text(), QStringLiteral("川崎屋"));
        QVERIFY(!f->editing());
        QCOMPARE(f->logModel()->rowCount(), 1);
        QCOMPARE(f->logModel()->cell(0, CallLog::ColTelNo), QStringLiteral("0377778888"));
    }

    // Saving in add mode over a number that has an entry updates it; an empty number is
    // refused without a row.
    void addOverExistingAndEmpty()
    {
        MainWindowRig rig;
        // An existing entry with an empty representative number.
        rig.db->InsertTels({"0311112222", "", "古い名前", "フルイ"});
        TfrmTels w(*rig.db, rig.center->speaker());
        whenOpen<TfrmTels>([&](TfrmTels* t) {
            t->btnAdd->click();
            // OK with a name but no number is refused with a prompt, and the window stays in Add
            // mode.
            t->edtCaller->setText(QStringLiteral("名前だけ"));
            t->btnOk->click();
            QCOMPARE(t->mode(), TfrmTels::Mode::Add);
            // The second save uses the existing entry's number. The row count stays 1 and the name
            // changes, so adding over an entry updates it.
            t->edtTel->setText(QStringLiteral("03-1111-2222"));
            t->edtCaller->setText(QStringLiteral("新しい名前"));
            t->edtReadName->setText(QStringLiteral("アタラシイ"));
            t->btnOk->click();
            t->btnClose->click();
        });
        w.SearchShowModal(QString());
        // The first prompt asks for the number.
        QCOMPARE(rig.prompter.texts().first(), QStringLiteral("電話番号を入力してください。"));
        QCOMPARE(count(*rig.db, QStringLiteral("TELS")), 1);
        QCOMPARE(telsRow(*rig.db, "0311112222").CALLER, QStringLiteral("新しい名前"));
    }

    void editCancelDelete()
    {
        MainWindowRig rig;
        rig.db->InsertTels({"0311112222", "", "山田", "ヤマダ"});
        TfrmTels w(*rig.db, rig.center->speaker());
        whenOpen<TfrmTels>([&](TfrmTels* t) {
            // Edit keeps the number locked and moves focus to the representative number field.
            t->btnEdit->click();
            QVERIFY(!t->edtTel->isEnabled() && t->focusWidget() == t->edtCustTel);
            t->edtCaller->setText(QStringLiteral("書きかけ"));
            // Closing while editing asks; No keeps the window and the typing.
            rig.prompter.answers = {PromptAnswer::No};
            // Escape tries to close the window, which raises the question answered No above.
            QTest::keyClick(t, Qt::Key_Escape);
            QVERIFY(t->isVisible());
            QCOMPARE(t->edtCaller->text(), QStringLiteral("書きかけ"));
            // Cancel restores the stored values without asking; only three prompts appear in the
            // list below.
            t->btnCancel->click();
            QCOMPARE(t->edtCaller->text(), QStringLiteral("山田"));
            // Deleting answered No leaves the entry shown.
            rig.prompter.answers = {PromptAnswer::No};
            t->btnDelete->click();
            QCOMPARE(t->edtTel->text(), QStringLiteral("0311112222"));
            // Deleting answered Yes removes the entry. The fields clear and edit is disabled,
            // because nothing is shown any more.
            rig.prompter.answers = {PromptAnswer::Yes};
            t->btnDelete->click();
            QVERIFY(t->edtTel->text().isEmpty() && !t->btnEdit->isEnabled());
            t->btnClose->click();
        });
        const TfrmTels::Outcome out = w.SearchShowModal(QStringLiteral("0311112222"));
        // A delete counts as a change of data.
        QVERIFY(out.dataChanged);
        QCOMPARE(count(*rig.db, QStringLiteral("TELS")), 0);
        // Prompts in order: the closing-while-editing question once, then the delete question
        // twice. Cancel and Close after the delete ask nothing.
        QCOMPARE(
            rig.prompter.texts(),
            (QStringList{QStringLiteral(
                             "データが編集状態です。キャンセルして画面を閉じてもよろしいですか？"),
                         QStringLiteral("このデータを削除してもよろしいですか？"),
                         QStringLiteral("このデータを削除してもよろしいですか？")}));
    }

    // The search window from the phone book: typed Japanese, left and partial match, the
    // chosen row copied back; the choice of item and match is kept for next time.
    void searchFromPhoneBook()
    {
        MainWindowRig rig;
        // Left match on 山田 finds only 山田太郎; partial match also finds 小山田商店. 鈴木 matches neither.
        rig.db->InsertTels({"0311110001", "0311110001", "山田太郎", "ヤマダタロウ"});
        rig.db->InsertTels({"0311110002", "", "小山田商店", "オヤマダショウテン"});
        rig.db->InsertTels({"0311110003", "", "鈴木", "スズキ"});
        TfrmTels w(*rig.db, rig.center->speaker());
        QStringList leftMatch, partialMatch, sortedDesc;
        whenOpen<TfrmTels>([&](TfrmTels* t) {
            // Registered from inside the phone book window's callback, before its search button is
            // clicked, so it runs in the search window's loop nested inside the phone book's.
            whenOpen<TfrmSearch>([&](TfrmSearch* s) {
                QCOMPARE(s->windowTitle(), QStringLiteral("電話帳検索"));
                // Item 2 is the one the typed kanji is matched against; it is also the value
                // expected later as TEL_INDEX.
                s->cbxItem->setCurrentIndex(2);
                s->edtVal->setFocus();
                // The search text arrives as input: kana preedit, then the conversion, then the
                // commit.
                send(s->edtVal, {QStringLiteral("やまだ"), {}});
                send(s->edtVal, {QStringLiteral("山田"), {}});
                send(s->edtVal, {{}, QStringLiteral("山田")});
                // The first search uses the match the window opened with; only names starting with
                // 山田 are listed.
                s->btnSearch->click();
                for (int r = 0; r < s->proxy->rowCount(); ++r)
                    leftMatch << s->proxy->index(r, 0).data().toString();
                // Switching to partial match and searching again adds the name that has 山田 in its
                // middle.
                s->rbPart->click();
                s->btnSearch->click();
                for (int r = 0; r < s->proxy->rowCount(); ++r)
                    partialMatch << s->proxy->index(r, 0).data().toString();
                // A header click sorts; twice, the other way round.
                s->DBGrid1->horizontalHeader()->sectionClicked(0);
                // Sorting explicitly fixes the descending order on column 0, whatever state the
                // header click left.
                s->DBGrid1->sortByColumn(0, Qt::DescendingOrder);
                for (int r = 0; r < s->proxy->rowCount(); ++r)
                    sortedDesc << s->proxy->index(r, 0).data().toString();
                // Selects position 1 of the sorted rows, 0311110001 in descending order; that is
                // the row OK copies back.
                s->DBGrid1->setCurrentIndex(s->proxy->index(1, 2));
                if (!shotDir().isEmpty())
                    QVERIFY(s->grab().save(shotDir() + QStringLiteral("/search-phonebook.png")));
                s->btnOk->click();
            });
            // Opens the search window. When it returns, the chosen row's number, name and reading
            // are in the entry window.
            t->btnSearch->click();
            QCOMPARE(t->edtTel->text(), QStringLiteral("0311110001"));
            QCOMPARE(t->edtCaller->text(), QStringLiteral("山田太郎"));
            QCOMPARE(t->edtReadName->text(), QStringLiteral("ヤマダタロウ"));
            // A stored entry is shown now, so editing is possible.
            QVERIFY(t->btnEdit->isEnabled());
            t->btnClose->click();
        });
        w.SearchShowModal(QString());
        QCOMPARE(leftMatch, QStringList{QStringLiteral("0311110001")});
        QCOMPARE(partialMatch, (QStringList{"0311110002", "0311110001"}));
        QCOMPARE(sortedDesc, (QStringList{"0311110002", "0311110001"}));
        // Closing the search window stored item 2, match index 1 (partial) and the column widths
        // as a comma list of 4 values.
        QCOMPARE(readSetting("SEARCH", "TEL_INDEX"), QStringLiteral("2"));
        QCOMPARE(readSetting("SEARCH", "TEL_PART_INDEX"), QStringLiteral("1"));
        QCOMPARE(readSetting("SEARCH", "COL_WIDTH_TEL").split(QLatin1Char(',')).size(), 4);

        // Reopened, the window comes back with the kept item, match and widths.
        writeSetting("SEARCH", "COL_WIDTH_TEL", QStringLiteral("90,x,200"));
        TfrmSearch again(SearchDefinition::kPhoneBook, *rig.db);
        QCOMPARE(again.cbxItem->currentIndex(), 2);
        QVERIFY(again.rbPart->isChecked());
        QCOMPARE(again.DBGrid1->columnWidth(0), 90);
        // The unreadable middle value does not stop the others: 90 and 200 are applied, and column
        // 1 gets 116.
        QCOMPARE(again.DBGrid1->columnWidth(1), 116);
        QCOMPARE(again.DBGrid1->columnWidth(2), 200);
    }

    // On a database an older edition kept in Shift-JIS the engine compares bytes: "@" is the
    // second byte of "①" and must not find it; the characters themselves are found.
    void searchOnAShiftJisDatabase_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("second byte of a character") << "@" << QStringList{};
        QTest::newRow("the character") << "①" << QStringList{"0312345678", "09011112222"};
        // A character whose second Shift-JIS byte is 0x5C must still be found as a whole
        // character.
        QTest::newRow("0x5C second byte") << "表示" << QStringList{"09011112222"};
        // The apostrophe has to reach the query as text and match it literally.
        QTest::newRow("apostrophe") << "O'B" << QStringList{"0698765432"};
    }
    void searchOnAShiftJisDatabase()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, numbers);
        MainWindowRig rig;
        // A fresh file in the oldest Shift-JIS layout inside the test folder; make returns an
        // empty string on success.
        const QString path = rig.env.root() + QStringLiteral("/OLD.FDB");
        QCOMPARE(FreshDatabase::make(path, FreshDatabase::Layout::OldestShiftJis), QString());
        // The search runs on its own connection to that file, not on the rig's database.
        TdmCmn db(path);
        QVERIFY(db.InitTables());
        TfrmSearch s(SearchDefinition::kPhoneBook, db);
        // The item is looked up by field name, so the test does not depend on the order of the
        // items.
        const int item = s.definition().itemFields.indexOf(QStringLiteral("CALLER"));
        QVERIFY(item >= 0);
        s.cbxItem->setCurrentIndex(item);
        s.rbPart->click();
        s.edtVal->setText(typed);
        s.btnSearch->click();
        QStringList found;
        for (int r = 0; r < s.proxy->rowCount(); ++r) {
            const QString number = s.proxy->index(r, 0).data().toString();
            // Empty numbers are skipped because an empty result still leaves one empty row.
            if (!number.isEmpty())
                found << number;
        }
        // Sorted so that the grid's order does not matter; the expected lists are already sorted.
        found.sort();
        QCOMPARE(found, numbers);
    }

    // The customer link: the chosen customer's number becomes the representative number and,
    // when the user agrees (or nothing was typed), its name and reading the entry's.
    void linkToCustomer_data()
    {
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<PromptAnswer>("answer");
        QTest::addColumn<QString>("caller");
        QTest::addColumn<QString>("reading");
        // With nothing typed, the customer's name (with the child-number mark added) and its
        // reading fill the fields, even on No.
        QTest::newRow("empty fields are filled") << "" << PromptAnswer::No << "鈴木商店 (子番号)"
                                                 << "スズキショウテン";
        // On No the typed name stays and the reading remains empty.
        QTest::newRow("typed name kept on No") << "携帯" << PromptAnswer::No << "携帯"
                                               << "";
        QTest::newRow("typed name replaced on Yes")
            << "携帯" << PromptAnswer::Yes << "鈴木商店 (子番号)"
            << "スズキショウテン";
    }
    void linkToCustomer()
    {
        QFETCH(PromptAnswer, answer);
        QFETCH(QString, typedName);
        QFETCH(QString, caller);
        QFETCH(QString, reading);
        MainWindowRig rig;
        TCust c;
        c.CUST_TEL = QStringLiteral("03-5555-6666");
        c.CUST_NAME = QStringLiteral("鈴木商店");
        c.CUST_KANA = QStringLiteral("スズキショウテン");
        // The customer's number is stored with hyphens; the link puts it in without them,
        // 0355556666.
        rig.db->InsertCustData(c);
        rig.prompter.answers = {answer};
        TfrmTels w(*rig.db, rig.center->speaker());
        QString shownCaller, shownReading, custTel;
        whenOpen<TfrmTels>([&](TfrmTels* t) {
            t->btnAdd->click();
            // A number other than the customer's, so the entry becomes a child number of it.
            t->edtTel->setText(QStringLiteral("09012345678"));
            t->edtCaller->setText(typedName);
            whenOpen<TfrmSearch>([&](TfrmSearch* s) {
                QCOMPARE(s->windowTitle(), QStringLiteral("顧客情報検索"));
                QCOMPARE(s->cbxItem->currentIndex(), 2); // the reading by default
                QCOMPARE(s->cbxItem->currentText(), QStringLiteral("顧客カナ"));
                s->edtVal->setText(QStringLiteral("スズキ"));
                s->btnSearch->click();
                // The double-click signal is emitted on the current row, which the search for スズキ
                // leaves on the one customer; it picks that row as OK would.
                s->DBGrid1->doubleClicked(s->DBGrid1->currentIndex());
            });
            // Opens the customer search, whose callback above chooses the row, and returns after
            // the link has filled the fields.
            t->btnCustTel->click();
            custTel = t->edtCustTel->text();
            shownCaller = t->edtCaller->text();
            shownReading = t->edtReadName->text();
            // The values have already been read; Cancel discards the add, so nothing is saved.
            t->btnCancel->click();
            t->btnClose->click();
        });
        w.SearchShowModal(QString());
        QCOMPARE(custTel, QStringLiteral("0355556666"));
        QCOMPARE(shownCaller, caller);
        QCOMPARE(shownReading, reading);
    }

    // The external-link search lists every link at once; an empty result leaves one empty row
    // whose cells OK hands over.
    void searchModes()
    {
        MainWindowRig rig;
        // One external link row, written straight into the table.
        rig.db->execute(
            QStringLiteral("insert into INTERFACE (IF_NO, IF_NAME, IF_TYPE, EXEC_PATH) values "
                           "(1, '販売管理', 'EXE', '/usr/bin/true')"));
        TfrmSearch links(SearchDefinition::kInterfaces, *rig.db);
        QCOMPARE(links.windowTitle(), QStringLiteral("外部接続検索"));
        // Every link is listed on opening, with no search run.
        QCOMPARE(links.model->rowCount(), 1);
        // currentRow gives the selected row's cells as text, in column order.
        QCOMPARE(links.currentRow(), (QStringList{"1", "販売管理", "EXE", "/usr/bin/true"}));

        // With no customers stored, the model still has one row, all 9 cells empty.
        TfrmSearch customers(SearchDefinition::kCustomers, *rig.db);
        QCOMPARE(customers.model->rowCount(), 1);
        QCOMPARE(customers.currentRow(), QStringList(9, QString()));
        // That empty row is left unselected, while the one real link row is selected.
        QVERIFY(!customers.DBGrid1->selectionModel()->hasSelection()); // nothing to choose
        QVERIFY(links.DBGrid1->selectionModel()->isRowSelected(0));
        QVERIFY(customers.DBGrid1->isColumnHidden(8));
    }

    // The main window's 電話帳 button and the call log's number open the entry of the
    // number; what was saved comes back into the call line.
    void fromMainWindow_data()
    {
        QTest::addColumn<bool>("fromLog");
        QTest::newRow("phone book button") << false;
        QTest::newRow("double click on the number") << true;
    }
    void fromMainWindow()
    {
        QFETCH(bool, fromLog);
        MainWindowRig rig;
        // One incoming call for the number on port 1, so that the log grid has a row to
        // double-click.
        TLog log;
        log.DT_FROM = QDateTime::currentDateTime();
        log.TEL_NO = QStringLiteral("0311112222");
        log.TEL_TYPE = QStringLiteral("着信");
        log.PORT_NO = 1;
        rig.db->InsertLog(log);
        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // No answers the registration question; only the phone book entry is saved.
        rig.prompter.answers = {PromptAnswer::No};
        QString opened;
        whenOpen<TfrmTels>([&](TfrmTels* t) {
            // The number the window opened with, read before Add changes the fields.
            opened = t->edtTel->text();
            t->btnAdd->click();
            t->edtTel->setText(QStringLiteral("0311112222"));
            typeJapanese(t->edtCaller, QStringLiteral("たなか"), QStringLiteral("田中"));
            if (!shotDir().isEmpty())
                QVERIFY(t->grab().save(shotDir() + QStringLiteral("/phonebook.png")));
            t->btnOk->click();
            t->btnClose->click();
        });
        // Both routes open the entry window modally and return only after it has closed.
        if (fromLog) {
            const QModelIndex cell = w.logModel()->index(0, CallLog::ColTelNo);
            w.sgdLog->setCurrentIndex(cell);
            // The number cell is made current first, then the double-click handler is called for
            // row 0 and the number column.
            w.sgdLogDblClick(0, CallLog::ColTelNo);
        } else {
            // The button opens the entry of the number in the call line.
            w.edtCall->setText(QStringLiteral("0311112222"));
            w.btnTelBook->click();
        }
        QCOMPARE(opened, QString()); // no entry yet for the number
        // After the window closes, the call line keeps the number and the name panel shows the
        // saved name.
        QCOMPARE(w.edtCall->text(), QStringLiteral("0311112222"));
        QCOMPARE(w.pnlCallName->text(), QStringLiteral("田中"));
        // The call log was reloaded and names the caller now.
        QCOMPARE(w.logModel()->cell(0, CallLog::ColCaller), QStringLiteral("田中"));
        // The stored reading is the typed たなか in katakana.
        QCOMPARE(telsRow(*rig.db, "0311112222").READ_NAME, QStringLiteral("タナカ"));
    }
};

// Creates a QApplication, since these tests need widgets, and runs every private slot in order.
QTEST_MAIN(TstPhoneBook)
#include "tst_phonebook.moc"
