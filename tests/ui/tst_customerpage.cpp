// Customer pages on the real main window (offscreen): opening, saving, the duplicate number,
// cancel and delete, option editors, pictures, shell actions, the lists of a page, and a ring
// that opens the caller's page.
#include "MainWindowRig.h"
#include "NamedPhone.h"
#include "PhoneSimulator.h"
#include "WindowDriving.h"
#include "app/Config.h"
#include "app/Globals.h"
#include "calls/CallLog.h"
#include "data/FbResult.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"
#include "ui/accept/AcceptTabs.h"
#include "ui/accept/TfraAccept.h"
#include "ui/common/FrameKeys.h"
#include "ui/common/GuiPrompter.h"
#include "ui/customers/CustPages.h"
#include "ui/customers/OptionGrid.h"
#include "ui/customers/TfraCust.h"
#include "ui/main/LogGridModel.h"
#include "ui/main/PageTabBar.h"
#include "ui/main/TfrmMain.h"
#include "ui/main/TfrmMemo.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>
#include <optional>

namespace {

// Types text into a widget the way an input method commits it.
void typeJapanese(QWidget* w, const QString& text)
{
    // Focus comes first so the input-method events reach this widget. A preedit event shows the
    // text as being composed, and a second event with an empty preedit commits it. Widgets
    // therefore get the text by the same route as real Japanese typing, not through setText, so
    // change tracking and length checks see it as user input.
    w->setFocus();
    QInputMethodEvent preedit(text, {});
    QCoreApplication::sendEvent(w, &preedit);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(w, &commit);
}

void typeAscii(QLineEdit* e, const QString& text)
{
    // Selecting everything first makes the key clicks replace what the field holds instead of
    // appending to it. keyClicks sends one key event per character, so validators and per-key
    // handlers run just as they do for typing.
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
}

// Counts the rows a query returns. The tests pass "select * from TABLE" to count the rows of a
// table.
int rows(TdmCmn& db, const QString& sql)
{
    return db.query(sql).rowCount();
}

// A stored customer with only its number and name.
void storeCustomer(TdmCmn& db, const QString& tel, const QString& name)
{
    // Every other customer field keeps its default value, which is enough for tests that only need
    // the page to find a stored customer by number.
    TCust c;
    c.CUST_TEL = tel;
    c.CUST_NAME = name;
    db.InsertCustData(c);
}

TfraCust* current(TfrmMain& w)
{
    // Frame of whichever customer page is current. openByNumber checks it for null before using
    // it.
    return w.custPages()->currentFrame();
}

// Closes the next modal window that opens (with Escape's answer) and returns its title.
std::shared_ptr<QString> rejectNextDialog()
{
    // The title is shared through a shared_ptr so the lambda can still write it after this
    // function returns. The caller reads it once the dialog has closed, and it stays empty if no
    // dialog ever opens.
    auto title = std::make_shared<QString>();
    // A modal dialog's exec() blocks the test. A timer polled every 20 ms from the nested event
    // loop can still reach the dialog. The timer is parented to qApp so it outlives the calling
    // test's scope.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, title] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            *title = d->windowTitle();
            // reject() gives the same answer as Escape. Deleting the timer afterwards ends the
            // polling, so only the first modal dialog is closed.
            d->reject();
            // The timer is deleted with deleteLater because this code runs inside the timer's own
            // timeout handler.
            timer->deleteLater();
        }
    });
    timer->start();
    return title;
}

QString screenshotDir()
{
    // When the variable is unset, this returns an empty string and the tests skip their
    // screenshots. The tests then run without saving anything.
    return qEnvironmentVariable("RIBBOTA_SCREENSHOT_DIR");
}

void addOptions(TdmCmn& db)
{
    // Option IDs 1–5, 7 and 12 cover the kinds s, n, d, t, e, m and s. Option ID n sits on row n-1
    // of the first option grid and is stored as OPTION[n-1], so ID 7 is row 6 and OPTION[6]. No ID
    // 6 is defined, so row 5 has no label, and saveNewCustomer relies on that gap. ID 12 is row 1
    // of the second grid and OPTION[11]. Only the 'm' option 7 has choices, with codes '01' and
    // '02'.
    const char* items[] = {
        "insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) values (1, '趣味', 's')",
        "insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) values (2, '会員番号', 'n')",
        "insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) values (3, '契約日', 'd')",
        "insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) values (4, '連絡時間', 't')",
        "insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) values (5, '次回訪問', 'e')",
        "insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) values (7, '会員種別', 'm')",
        "insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) values (12, '紹介者', 's')",
        "insert into OPTION_D_M (OPTION_ID, DID, DNAME, LIST_ID) values (7, '01', '一般', '1')",
        "insert into OPTION_D_M (OPTION_ID, DID, DNAME, LIST_ID) values (7, '02', 'ゴールド', '2')",
    };
    // The literals are UTF-8 source text with Japanese labels, so they are converted with fromUtf8
    // before being run.
    for (const char* sql : items)
        db.execute(QString::fromUtf8(sql));
}

// A recording stand-in for xdg-open, first on PATH for the test's lifetime.
class RecordingOpener
{
public:
    // Writes a shell script named xdg-open into a temporary directory and puts that directory at
    // the front of PATH. Any URL handed to the desktop opener found through PATH is then appended
    // to a log file instead of being opened.
    RecordingOpener()
    {
        m_log = m_dir.path() + QStringLiteral("/opened.txt");
        QFile f(m_dir.path() + QStringLiteral("/xdg-open"));
        f.open(QIODevice::WriteOnly);
        // %1 becomes the log path inside single quotes. The C++ escape "\\n" gives printf a
        // literal \n. "$1" is double-quoted so a URL containing & or ? stays one argument and one
        // log line.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(m_log).toUtf8());
        f.close();
        // Without the owner execute bit, a PATH lookup would skip the script and the real opener
        // would run.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_oldPath = qgetenv("PATH");
        // The old PATH follows the temporary directory after a ':' so every other command is still
        // found.
        qputenv("PATH", m_dir.path().toUtf8() + ':' + m_oldPath);
    }
    // Restores the PATH from before construction. This runs before the members are destroyed, so
    // PATH never points at the removed directory.
    ~RecordingOpener() { qputenv("PATH", m_oldPath); }
    QStringList opened() const
    {
        QFile f(m_log);
        // The log file exists only once the script has run at least once. A missing file therefore
        // means nothing was opened, and the result is an empty list.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Each call of the script wrote one line. SkipEmptyParts drops the empty piece after the
        // final newline.
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    // Declared before the other members, so the directory exists before the constructor body asks
    // for its path. It is removed with its contents when the opener is destroyed.
    QTemporaryDir m_dir;
    QString m_log;
    QByteArray m_oldPath;
};

QString writeImage(const QString& dir, const QString& name, const char* format, bool alpha = false)
{
    // The image is 60×40, and pictures() checks that size after reading the stored picture back.
    // The alpha variant starts fully transparent, so a PNG written with it carries real
    // transparency through the conversion on save.
    QImage img(60, 40, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    img.fill(alpha ? QColor(0, 0, 0, 0) : QColor(Qt::white));
    QPainter p(&img);
    p.fillRect(10, 10, 30, 20, QColor(30, 120, 200));
    p.end();
    const QString path = dir + QLatin1Char('/') + name;
    // qFatal aborts the whole test run rather than letting a test carry on without its picture
    // file.
    if (!img.save(path, format))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

// Each test builds its own MainWindowRig and TfrmMain, so no state carries over between tests
// except globals such as gLoginUser and gConfig. The rig's prompter records every message shown in
// shown/texts() and answers questions from the queued answers list.
class TstCustomerPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // QtTest calls init() before every test function, so each test starts with an empty
        // logged-in user.
        gLoginUser = TUser();
        TfrmMain::quitApplication = [] {}; // a window closed for good must not end later loops
    }

    // Opening by number: a nobody's number gives a new customer with the number filled in;
    // an entry linked to nobody gives an empty form; a stored customer is brought forward.
    void openByNumber_data()
    {
        // A caption is the number's digits, or " 新 規" for a new page without one, padded and
        // ending in E while the page is being edited or B while it is only shown. This follows the
        // editing column of each row.
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("telShown");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("caption");
        QTest::newRow("nobody's number") << "0299998888"
                                         << "0299998888" << true << "0299998888     E";
        // This entry's second field is empty, so it links to no customer. Its number is then not
        // filled in, and the page is an empty new form.
        QTest::newRow("entry linked to nobody") << "09033334444"
                                                << "" << true << " 新 規           E";
        QTest::newRow("customer's own number") << "0311112222"
                                               << "03-1111-2222" << false << "0311112222     B";
        // The related number reaches the customer through the TELS entry inserted below, whose
        // second field is the customer's number. The page shows the stored number with hyphens,
        // while the caption uses digits only.
        QTest::newRow("customer's related number") << "09011112222"
                                                   << "03-1111-2222" << false << "0311112222     B";
        QTest::newRow("empty") << ""
                               << "" << true << " 新 規           E";
    }
    void openByNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, telShown);
        QFETCH(bool, editing);
        QFETCH(QString, caption);
        MainWindowRig rig;
        TCust c;
        c.CUST_TEL = QStringLiteral("03-1111-2222");
        c.CUST_NAME = QStringLiteral("山田商店");
        rig.db->InsertCustData(c);
        // The four fields of a TELS entry are the number, the customer number it belongs to, the
        // caller name and its reading. saveNewCustomer reads the last two back as CALLER and
        // READ_NAME.
        rig.db->InsertTels({QStringLiteral("09011112222"),
                            QStringLiteral("0311112222"),
                            QStringLiteral("山田携帯"),
                            {}});
        rig.db->InsertTels({QStringLiteral("09033334444"), {}, QStringLiteral("誰か"), {}});
        TfrmMain w(*rig.center, {});
        // The window starts with no customer pages, so in every row the page opened lands on the
        // first customer page index.
        const int index = w.custPages()->OpenCustTab(number);
        QCOMPARE(index, PageTabBar::kFirstCustomerPage);
        QCOMPARE(w.PageMain->currentIndex(), index);
        TfraCust* f = current(w);
        QVERIFY(f);
        QCOMPARE(f->edtTel->text(), telShown);
        QCOMPARE(f->editing(), editing);
        QCOMPARE(w.PageMain->tabText(index), caption);
        QCOMPARE(f->btnOk->isEnabled(), editing);
        QCOMPARE(f->btnDelete->isEnabled(), !editing);
        // Opening it again brings the same page forward (a stored customer, or a new one
        // already being entered for that number); an empty number always opens a new page.
        w.PageMain->setCurrentIndex(0);
        const int again = w.custPages()->OpenCustTab(number);
        // The same page is reused only when there is a number and the first page took it. For
        // nobody's number both are set, so the page is reused. For the entry linked to nobody and
        // for the empty number, telShown is empty, so a second new page opens at a different
        // index.
        QCOMPARE(again == index, !number.isEmpty() && !telShown.isEmpty());
        QCOMPARE(w.PageMain->currentIndex(), again);
    }

    // A new customer typed in and saved is stored with every field; the page shows it.
    void saveNewCustomer()
    {
        MainWindowRig rig;
        // This user is what makes 鈴木 appear in the person-in-charge combo box, and the save then
        // stores the user ID 'suzuki'.
        rig.db->execute(QStringLiteral("insert into USER_M (USERID, USERNM, PASSWD, AUTH) values "
                                       "('suzuki', '鈴木', 'x', 0)"));
        // A phone-book entry with a placeholder caller. The save below has to overwrite its name
        // and reading with the customer's.
        rig.db->InsertTels({QStringLiteral("0312345678"), QStringLiteral("0312345678"),
                            QStringLiteral("発信者不明"), QStringLiteral("はっしんしゃふめい")});
        TfrmMain w(*rig.center, {}); // adds the option tables
        addOptions(*rig.db);
        w.RefreshTables(TUpTable::of({3, 6, 7})); // as the master windows do
        // Messages from building the window are cleared, so the isEmpty check after saving sees
        // only what the save showed.
        rig.prompter.clear();
        w.resize(900, 700);
        w.custPages()->OpenCustTab(QString());
        TfraCust* f = current(w);
        // The number is typed with hyphens. It is stored as typed in CUST_TEL but found by its
        // digits only, which is what the lookup by "0312345678" below proves. The fax number, by
        // contrast, is stored in FAX_NO_NON without hyphens.
        typeAscii(f->edtTel, QStringLiteral("03-1234-5678"));
        typeAscii(f->edtFax, QStringLiteral("03-1234-9999"));
        typeJapanese(f->edtCustName, QStringLiteral("オブライエン商会 O'Brien"));
        typeJapanese(f->edtCustKana, QStringLiteral("オブライエンショウカイ"));
        typeAscii(f->edtZip, QStringLiteral("105-0011"));
        typeJapanese(f->edtAddress, QStringLiteral("東京都港区芝公園４－２－８"));
        typeAscii(f->edtEmail, QStringLiteral("info@example.jp"));
        typeAscii(f->edtHpUrl, QStringLiteral("https://example.jp/"));
        f->cbxTantou->setCurrentIndex(f->cbxTantou->findText(QStringLiteral("鈴木")));
        f->dtpCustBirth->setDate(QDate(1980, 4, 1));
        // The expected age is the current year minus 1980, minus one while this year's April 1 is
        // still ahead. On 2024-03-31 that is 2024-1980-1 = 43; from 2024-04-01 it is 44.
        QCOMPARE(f->pnlAge->text(),
                 QString::number(
                     QDate::currentDate().year() - 1980 -
                     (QDate::currentDate() < QDate(QDate::currentDate().year(), 4, 1) ? 1 : 0)));
        f->cbxSex->setCurrentIndex(2);
        // The note field is on the second tab of the page, which must be current for the field to
        // take focus and input-method events.
        f->PageCust->setCurrentIndex(1);
        typeJapanese(f->memOthers, QStringLiteral("月末に請求書送付"));

        // Option editors: text, half-width, date, time, date and time, choice.
        OptionGrid* g = f->sgdOption10;
        // The first option grid is on tab 3. Column 1 is the value column, and row 0 is option 1
        // of kind 's', so the line editor appears there.
        f->PageCust->setCurrentIndex(3);
        g->setCurrentCell(0, 1);
        QVERIFY(g->edtOptValue->isVisibleTo(g));
        typeJapanese(g->edtOptValue, QStringLiteral("釣り"));
        // Return commits the value and moves the editor down one row, to option 2 of kind 'n'.
        // That kind takes half-width input only, which is why the input method is turned off.
        QTest::keyClick(g->edtOptValue, Qt::Key_Return);
        QCOMPARE(g->editorRow(), 1);
        QVERIFY(!g->edtOptValue->testAttribute(Qt::WA_InputMethodEnabled));
        QTest::keyClicks(g->edtOptValue, QStringLiteral("A-100"));
        QTest::keyClick(g->edtOptValue, Qt::Key_Return);
        QCOMPARE(g->editorRow(), 2);
        // Row 2 is option 3 of kind 'd'. Its cell is empty, so the date box starts unticked, and
        // the cell gets a value only once it is ticked.
        QVERIFY(g->pnlOptDate->isVisibleTo(g));
        QVERIFY(!g->chkOptDate->isChecked()); // empty cell: not ticked
        g->dtpOptDate->setDate(QDate(2024, 3, 5));
        g->chkOptDate->setChecked(true);
        QCOMPARE(g->cell(2).shown, QStringLiteral("2024/03/05"));
        // Row 3 is option 4 of kind 't', which edits a time only, so the date picker must be
        // hidden.
        g->moveToNextRow();
        QCOMPARE(g->editorRow(), 3);
        QVERIFY(!g->dtpOptDate->isVisibleTo(g));
        g->chkOptTime->setChecked(true);
        g->dtpOptTime->setTime(QTime(14, 30));
        QCOMPARE(g->cell(3).shown, QStringLiteral("14:30"));
        g->moveToNextRow();
        QCOMPARE(g->editorRow(), 4);
        // Row 4 is option 5 of kind 'e' (date and time). The time stays disabled until a date is
        // ticked, so a value without a date cannot be entered.
        QVERIFY(!g->dtpOptTime->isEnabled()); // until the date is ticked
        g->chkOptDate->setChecked(true);
        QVERIFY(g->dtpOptTime->isEnabled());
        g->dtpOptDate->setDate(QDate(2024, 12, 24));
        g->dtpOptTime->setTime(QTime(9, 5));
        QCOMPARE(g->cell(4).shown, QStringLiteral("2024/12/24 09:05"));
        g->moveToNextRow(); // row 5 has no label: row 6
        QCOMPARE(g->editorRow(), 6);
        QVERIFY(g->cbxOptNames->isVisibleTo(g));
        QCOMPARE(g->cbxOptNames->count(), 3);
        g->cbxOptNames->setCurrentIndex(2);
        Q_EMIT g->cbxOptNames->activated(2);
        // An option cell holds both the text shown and the value stored. For an 'm' option, the
        // stored value is the choice's code '02' from OPTION_D_M, not its name.
        QCOMPARE(g->cell(6), (OptionCell{QStringLiteral("ゴールド"), QStringLiteral("02")}));
        g->moveToNextRow(); // no labelled row below: back to the top
        QCOMPARE(g->editorRow(), 0);
        f->PageCust->setCurrentIndex(4);
        // Row 1 of the second grid is option 12, which the save stores in OPTION[11].
        f->sgdOption20->setCurrentCell(1, 1);
        typeJapanese(f->sgdOption20->edtOptValue, QStringLiteral("佐藤様"));

        const QString shots = screenshotDir();
        // Screenshots are taken only when a directory is given, so the test otherwise runs without
        // showing the window.
        if (!shots.isEmpty()) {
            f->PageCust->setCurrentIndex(3);
            g->setCurrentCell(4, 1);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.grab().save(shots + QStringLiteral("/customer-option-editor.png")));
        }

        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        // On failure, this prints every message the save showed.
        QVERIFY2(rig.prompter.shown.isEmpty(), qPrintable(rig.prompter.texts().join('|')));
        QVERIFY(!f->editing());
        // After saving, the page's caption switches to the stored number's digits and ends in B
        // for browsing.
        QCOMPARE(w.PageMain->tabText(w.PageMain->currentIndex()),
                 QStringLiteral("0312345678     B"));
        // After saving, the option grids return to read-only along with the rest of the page.
        QVERIFY(!g->editable());

        TCust back;
        // The customer is looked up by the number's digits only, although CUST_TEL was typed and
        // stored with hyphens.
        QVERIFY(rig.db->GetCustData(QStringLiteral("0312345678"), back));
        QCOMPARE(back.CUST_NO, f->custNo());
        QCOMPARE(back.CUST_TEL, QStringLiteral("03-1234-5678"));
        QCOMPARE(back.FAX_NO_NON, QStringLiteral("0312349999"));
        QCOMPARE(back.CUST_NAME, QStringLiteral("オブライエン商会 O'Brien"));
        QCOMPARE(back.CUST_KANA, QStringLiteral("オブライエンショウカイ"));
        QCOMPARE(back.ADDRESS, QStringLiteral("東京都港区芝公園４－２－８"));
        QCOMPARE(back.USERID, QStringLiteral("suzuki"));
        QCOMPARE(back.BIRTH_DT.date(), QDate(1980, 4, 1));
        QCOMPARE(back.SEX, qint16(2));
        QCOMPARE(back.OTHERS, QStringLiteral("月末に請求書送付"));
        // OPTION[i] belongs to option ID i+1. OPTION[5] is not checked because ID 6 does not
        // exist. OPTION[6] holds the choice code rather than the name.
        QCOMPARE(back.OPTION[0], QStringLiteral("釣り"));
        QCOMPARE(back.OPTION[1], QStringLiteral("A-100"));
        QCOMPARE(back.OPTION[2], QStringLiteral("2024/03/05"));
        QCOMPARE(back.OPTION[3], QStringLiteral("14:30"));
        QCOMPARE(back.OPTION[4], QStringLiteral("2024/12/24 09:05"));
        QCOMPARE(back.OPTION[6], QStringLiteral("02"));
        QCOMPARE(back.OPTION[11], QStringLiteral("佐藤様"));
        // The phone-book entry of the number takes the customer's name and reading.
        TTels tels;
        QVERIFY(rig.db->GetTels(QStringLiteral("0312345678"), tels));
        QCOMPARE(tels.CALLER, QStringLiteral("オブライエン商会 O'Brien"));
        QCOMPARE(tels.READ_NAME, QStringLiteral("オブライエンショウカイ"));
        // The page's related-number list is refreshed after the save and shows the new caller name
        // in column 1 of row 0.
        QCOMPARE(f->sgdTels->item(0, 1)->text(), QStringLiteral("オブライエン商会 O'Brien"));
        // A stored customer's page opens its home page without editing.
        QVERIFY(f->BtnHpUrl->isEnabled());
        QVERIFY(!f->edtHpUrl->isEnabled());

        // Browse mode: the edit button opens it again; a stored customer's page survives
        // cancel.
        QTest::mouseClick(f->btnEdit, Qt::LeftButton);
        QVERIFY(f->editing());
        typeJapanese(f->edtCustName, QStringLiteral("書きかけ"));
        // The page count is taken before cancelling, to show that cancelling a stored customer
        // keeps the page. Cancelling a new customer closes it, as cancelAndDelete shows.
        const int pages = w.PageMain->count();
        rig.prompter.answers = {PromptAnswer::Yes}; // throw the typing away
        QTest::mouseClick(f->btnCancel, Qt::LeftButton);
        QCOMPARE(w.PageMain->count(), pages);
        QVERIFY(!f->editing());
        QCOMPARE(f->edtCustName->text(), QStringLiteral("オブライエン商会 O'Brien"));
        // Cancelling reloads the stored data, so the choice made before saving comes back from the
        // database.
        QCOMPARE(f->sgdOption10->cell(6).shown, QStringLiteral("ゴールド"));

        if (!shots.isEmpty()) {
            f->PageCust->setCurrentIndex(0);
            QVERIFY(w.grab().save(shots + QStringLiteral("/customer-page.png")));
        }
    }

    void missingInputsRefused_data()
    {
        // Each row leaves out one required field. The message names it, and the cursor must land
        // in that field.
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QTest::newRow("number") << ""
                                << "山田"
                                << "代表電話番号を入力してください。"
                                << "edtTel";
        QTest::newRow("name") << "0311112222"
                              << ""
                              << "顧客名を入力してください。"
                              << "edtCustName";
    }
    void missingInputsRefused()
    {
        QFETCH(QString, tel);
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.custPages()->OpenCustTab(QString());
        TfraCust* f = current(w);
        f->edtTel->setText(tel);
        f->edtCustName->setText(name);
        // Starting on another tab shows that the refusal switches back to tab 0, where both fields
        // are.
        f->PageCust->setCurrentIndex(2);
        rig.prompter.clear();
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        QCOMPARE(rig.prompter.texts(), QStringList{message});
        QCOMPARE(rig.prompter.shown[0].icon, PromptIcon::Warning);
        QCOMPARE(f->PageCust->currentIndex(), 0);
        QLineEdit* expected = focused == QLatin1String("edtTel") ? f->edtTel : f->edtCustName;
        QCOMPARE(w.focusWidget(), expected);
        QVERIFY(f->editing());
        // The refused save must not have written a customer row.
        QCOMPARE(rows(*rig.db, QStringLiteral("select * from CUSTOMER")), 0);
    }

    // A new customer with a number that is already a customer's: refused, the typed data
    // stays, and Yes brings the stored customer's page forward.
    void duplicateNumber_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes opens the stored customer") << int(PromptAnswer::Yes);
        QTest::newRow("no stays") << int(PromptAnswer::No);
    }
    // The stored number is digits only, while the new customer's number is typed with hyphens. The
    // refusal therefore compares numbers with hyphens ignored.
    void duplicateNumber()
    {
        QFETCH(int, answer);
        MainWindowRig rig;
        TCust c;
        c.CUST_TEL = QStringLiteral("0311112222");
        c.CUST_NAME = QStringLiteral("先の顧客");
        rig.db->InsertCustData(c);
        TfrmMain w(*rig.center, {});
        rig.prompter.clear();
        const int stored = w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        const int fresh = w.custPages()->OpenCustTab(QString());
        TfraCust* f = current(w);
        f->edtTel->setText(QStringLiteral("03-1111-2222"));
        typeJapanese(f->edtCustName, QStringLiteral("後の顧客"));
        // The data column holds the answer as an int, so it is cast back to PromptAnswer here.
        rig.prompter.answers = {PromptAnswer(answer)};
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        QCOMPARE(rig.prompter.texts(),
                 QStringList{QStringLiteral("既に同じ代表電話番号が存在するため登録できません。"
                                            "\r\n登録済みの顧客情報を開いて確認しますか？")});
        QCOMPARE(rig.prompter.shown[0].icon, PromptIcon::Warning);
        QCOMPARE(rows(*rig.db, QStringLiteral("select * from CUSTOMER")), 1);
        QVERIFY(f->editing());
        // -1 as the customer number means the new customer was not stored.
        QCOMPARE(f->custNo(), -1);
        QCOMPARE(f->edtCustName->text(), QStringLiteral("後の顧客"));
        // Two pages come before the customer pages, plus the stored customer's page and the new
        // one make four. Yes brings the stored page forward without opening another.
        QCOMPARE(w.PageMain->count(), 4);
        QCOMPARE(w.PageMain->currentIndex(), answer == int(PromptAnswer::Yes) ? stored : fresh);
    }

    // Cancelling a new customer closes its page; deleting a stored one removes it and its
    // reception records, keeps its phone book and calls, and closes the page.
    void cancelAndDelete()
    {
        MainWindowRig rig;
        TCust c;
        c.CUST_TEL = QStringLiteral("0311112222");
        c.CUST_NAME = QStringLiteral("消す顧客");
        // The returned customer number is kept so the reception record below can point at this
        // customer.
        const int custNo = rig.db->InsertCustData(c);
        rig.db->InsertTels({QStringLiteral("0311112222"),
                            QStringLiteral("0311112222"),
                            QStringLiteral("消す顧客"),
                            {}});
        TLog log;
        log.DT_FROM = QDateTime::currentDateTime();
        log.TEL_NO = QStringLiteral("0311112222");
        log.TEL_TYPE = QStringLiteral("着信");
        rig.db->InsertLog(log);
        TAccept a;
        a.ACT_DT = QDateTime::currentDateTime();
        a.TITLE = QStringLiteral("問合せ");
        // Reception records keep the customer number as text.
        a.CUST_NO = QString::number(custNo);
        TfrmMain w(*rig.center, {});
        rig.db->InsertAccept(a);

        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        // A number nobody has opens a second, new page at index 3, after the stored customer's
        // page at 2.
        w.custPages()->OpenCustTab(QStringLiteral("0299998888"));
        QCOMPARE(w.PageMain->count(), 4);
        // Cancelling a new customer that was never saved closes its page. The stored customer's
        // page to its left then becomes current.
        QTest::mouseClick(current(w)->btnCancel, Qt::LeftButton);
        QCOMPARE(w.PageMain->count(), 3);
        QCOMPARE(w.PageMain->currentIndex(), 2);

        TfraCust* f = current(w);
        // Answering No to the delete question must leave the page and the data as they were.
        rig.prompter.answers = {PromptAnswer::No};
        QTest::mouseClick(f->btnDelete, Qt::LeftButton);
        QCOMPARE(rig.prompter.texts().last(),
                 QStringLiteral("このデータを削除してもよろしいですか？"));
        QCOMPARE(w.PageMain->count(), 3);
        rig.prompter.answers = {PromptAnswer::Yes};
        // Yes removes the customer and its reception record and closes the page, and page 0
        // becomes current. The phone-book entry and the call log row stay behind.
        QTest::mouseClick(f->btnDelete, Qt::LeftButton);
        QCOMPARE(w.PageMain->count(), 2);
        QCOMPARE(w.PageMain->currentIndex(), 0);
        QCOMPARE(rows(*rig.db, QStringLiteral("select * from CUSTOMER")), 0);
        QCOMPARE(rows(*rig.db, QStringLiteral("select * from ACCEPT_T")), 0);
        QCOMPARE(rows(*rig.db, QStringLiteral("select * from TELS")), 1);
        QCOMPARE(rows(*rig.db, QStringLiteral("select * from LOG")), 1);
    }

    // The close mark closes a page that is only shown; the page to its left becomes current.
    void closeMark()
    {
        MainWindowRig rig;
        TCust c;
        c.CUST_TEL = QStringLiteral("0311112222");
        c.CUST_NAME = QStringLiteral("顧客");
        rig.db->InsertCustData(c);
        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The new page opens at index 2 and is being edited. The stored customer's page opens
        // after it at index 3, only shown.
        w.custPages()->OpenCustTab(QString());
        const int shown = w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        QCOMPARE(shown, 3);
        // markRect gives where the close mark of that tab is drawn, and a click on its centre
        // closes the page.
        const QRect mark = w.pageTabs->markRect(shown);
        QTest::mouseClick(w.pageTabs, Qt::LeftButton, {}, mark.center());
        QCOMPARE(w.PageMain->count(), 3);
        QCOMPARE(w.PageMain->currentIndex(), 2);
        // A page being edited has no close mark.
        const QRect editing = w.pageTabs->markRect(2);
        QTest::mouseClick(w.pageTabs, Qt::LeftButton, {}, editing.center());
        QCOMPARE(w.PageMain->count(), 3);
    }

    // An "m" option whose stored choice was deleted shows empty and is saved empty.
    void staleChoice()
    {
        MainWindowRig rig;
        TCust c;
        c.CUST_TEL = QStringLiteral("0311112222");
        c.CUST_NAME = QStringLiteral("顧客");
        // Option 7 only has choices '01' and '02' once addOptions runs, so the stored '09' matches
        // no choice.
        c.OPTION[6] = QStringLiteral("09");
        c.OPTION[0] = QStringLiteral("読書");
        rig.db->InsertCustData(c);
        TfrmMain w(*rig.center, {});
        // The options are added after the window was built. The refresh is what makes the page
        // read them.
        addOptions(*rig.db);
        w.RefreshTables(TUpTable::of({6, 7}));
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        TfraCust* f = current(w);
        // A code with no matching choice gives a cell with both the shown text and the stored
        // value empty.
        QCOMPARE(f->sgdOption10->cell(6), OptionCell{});
        QCOMPARE(f->sgdOption10->cell(0).shown, QStringLiteral("読書"));
        QTest::mouseClick(f->btnEdit, Qt::LeftButton);
        // Saving without touching anything writes back the cleared choice, while the text option
        // keeps its value.
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        TCust back;
        QVERIFY(rig.db->GetCustData(QStringLiteral("0311112222"), back));
        QCOMPARE(back.OPTION[6], QString());
        QCOMPARE(back.OPTION[0], QStringLiteral("読書"));
    }

    // The option editor sits on the current row with that row's kind, however the row was
    // reached; what is typed there is stored in that row's option and nowhere else. Row 0
    // and row 2 are of other kinds than the row edited (row 1).
    void optionEditorFollowsTheRow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("way");
        // Six kinds times four ways of reaching the row give 24 rows.
        const QStringList kinds = {"s", "n", "d", "t", "e", "m"};
        const QStringList ways = {"enter", "tab", "down", "click"};
        for (const QString& kind : kinds) {
            for (const QString& way : ways)
                QTest::addRow("%s by %s", qPrintable(kind), qPrintable(way)) << kind << way;
        }
    }
    void optionEditorFollowsTheRow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, way);
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        rig.prompter.clear();
        // Above: a text row (arrows move from text); below: a row of yet another kind.
        const QString above =
            kind == QLatin1String("s") ? QStringLiteral("n") : QStringLiteral("s");
        const QString below =
            kind == QLatin1String("d") ? QStringLiteral("t") : QStringLiteral("d");
        // The two-argument arg fills %2 and %3 in one pass. That pass is made after %1, so the
        // name and kind are never themselves scanned for markers.
        const auto option = [&rig](int id, const QString& name, const QString& k) {
            rig.db->execute(
                QStringLiteral("insert into OPTION_M (OPTION_ID, DESP_NAME, FIELD_TYPE) "
                               "values (%1, '%2', '%3')")
                    .arg(id)
                    .arg(name, k));
        };
        option(1, QStringLiteral("前の項目"), above);
        option(2, QStringLiteral("対象の項目"), kind);
        option(3, QStringLiteral("後の項目"), below);
        // These choices belong to option 2 and matter only when its kind is 'm'.
        rig.db->execute(QStringLiteral("insert into OPTION_D_M (OPTION_ID, DID, DNAME, LIST_ID) "
                                       "values (2, '01', '一般', '1')"));
        rig.db->execute(QStringLiteral("insert into OPTION_D_M (OPTION_ID, DID, DNAME, LIST_ID) "
                                       "values (2, '02', 'ゴールド', '2')"));
        w.RefreshTables(TUpTable::of({6, 7}));
        w.resize(900, 700);
        w.show();
        // The window must be active for focus, and the focus checks below, to work.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Nobody has this number, so the page is a new customer being edited and the option grid
        // accepts input.
        w.custPages()->OpenCustTab(QStringLiteral("0312345678"));
        TfraCust* f = current(w);
        // A name is typed so the save at the end is not refused for a missing name.
        typeJapanese(f->edtCustName, QStringLiteral("補足の顧客"));
        f->PageCust->setCurrentIndex(3);
        OptionGrid* g = f->sgdOption10;
        // Clicks the label column of a row. The editor must still appear over column 1 of that
        // row.
        const auto clickRow = [g](int row) {
            const QRect r = g->visualRect(g->model()->index(row, 0));
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        };
        // A click starts on row 2 so clicking row 1 is a real move. The keyboard ways start on row
        // 0, so a single Return, Tab or Down reaches row 1.
        clickRow(way == QLatin1String("click") ? 2 : 0);
        // Focus moves into the grid through events, so this waits until it lands in the grid or
        // one of its editors.
        QTRY_VERIFY(QApplication::focusWidget() && g->isAncestorOf(QApplication::focusWidget()));
        if (way == QLatin1String("click"))
            clickRow(1);
        else
            QTest::keyClick(QApplication::focusWidget(),
                            way == QLatin1String("enter") ? Qt::Key_Return
                            : way == QLatin1String("tab") ? Qt::Key_Tab
                                                          : Qt::Key_Down);
        QCOMPARE(g->currentRow(), 1);
        QCOMPARE(g->editorRow(), 1);
        // 'm' edits through the combo box, 's' and 'n' through the line editor, and 'd', 't' and
        // 'e' through the date and time panel.
        QWidget* editor = kind == QLatin1String("m") ? static_cast<QWidget*>(g->cbxOptNames)
                          : QStringList{"s", "n"}.contains(kind)
                              ? static_cast<QWidget*>(g->edtOptValue)
                              : g->pnlOptDate;
        QVERIFY(editor->isVisible());
        for (QWidget* other : {static_cast<QWidget*>(g->edtOptValue), g->pnlOptDate,
                               static_cast<QWidget*>(g->cbxOptNames)})
            QCOMPARE(other->isVisible(), other == editor);
        // The editor must cover exactly row 1's value cell, wherever the row was reached from.
        QCOMPARE(editor->geometry(), g->visualRect(g->model()->index(1, 1)));
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused == editor || editor->isAncestorOf(focused));

        QString expected;
        if (kind == QLatin1String("s")) {
            typeJapanese(focused, QStringLiteral("読書と旅行"));
            expected = QStringLiteral("読書と旅行");
        } else if (kind == QLatin1String("n")) {
            QTest::keyClicks(focused, QStringLiteral("A-100"));
            expected = QStringLiteral("A-100");
        } else if (kind == QLatin1String("m")) {
            g->cbxOptNames->setCurrentIndex(2);
            Q_EMIT g->cbxOptNames->activated(2);
            expected = QStringLiteral("02");
        } else if (kind == QLatin1String("t")) {
            QVERIFY(!g->dtpOptDate->isVisible());
            // The click lands 5 pixels from the check box's left edge, where its box is drawn, so
            // a real click ticks it. For kind 't' this enables the time alone.
            QTest::mouseClick(g->chkOptTime, Qt::LeftButton, {},
                              QPoint(5, g->chkOptTime->height() / 2));
            g->dtpOptTime->setTime(QTime(14, 30));
            expected = QStringLiteral("14:30");
        } else {
            QTest::mouseClick(g->chkOptDate, Qt::LeftButton, {},
                              QPoint(5, g->chkOptDate->height() / 2));
            g->dtpOptDate->setDate(QDate(2024, 12, 24));
            // Only the 'e' kind shows the time picker next to the date.
            QCOMPARE(g->dtpOptTime->isVisible(), kind == QLatin1String("e"));
            if (kind == QLatin1String("e"))
                g->dtpOptTime->setTime(QTime(9, 5));
            expected = kind == QLatin1String("e") ? QStringLiteral("2024/12/24 09:05")
                                                  : QStringLiteral("2024/12/24");
        }
        // Only one of the 24 rows takes a screenshot.
        if (kind == QLatin1String("e") && way == QLatin1String("enter"))
            shoot(&w, QStringLiteral("option-grid-editor"));
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        QVERIFY2(rig.prompter.shown.isEmpty(), qPrintable(rig.prompter.texts().join('|')));
        // OPTION_01 to OPTION_03 belong to options 1 to 3. Only option 2, the row edited, may hold
        // a value.
        const FbResult back =
            rig.db->query(QStringLiteral("select OPTION_01, OPTION_02, OPTION_03 from CUSTOMER"));
        QCOMPARE(back.rowCount(), 1);
        QCOMPARE(back.value(0, 0).toString(), QString());
        QCOMPARE(back.value(0, 1).toString(), expected);
        QCOMPARE(back.value(0, 2).toString(), QString());
    }

    // Typing that was not saved is not thrown away unasked: closing the program (its button,
    // the window's close) and 取消 ask first, starting on いいえ; いいえ keeps everything as
    // typed. Nothing typed, no question.
    void unsavedInputAsked_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("record"); // a reception record is typed in, else the customer
        QTest::addColumn<bool>("typed");
        QTest::addColumn<PromptAnswer>("answer");
        // Three ways times (two kinds of input times two answers, plus one row with nothing typed)
        // give 15 rows. The nothing-typed row uses the customer, not a record.
        for (const char* way : {"close button", "window close", "cancel"}) {
            for (bool record : {false, true}) {
                for (PromptAnswer a : {PromptAnswer::No, PromptAnswer::Yes})
                    QTest::addRow("%s, %s, %s", way, record ? "reception record" : "customer",
                                  a == PromptAnswer::Yes ? "yes" : "no")
                        << QString::fromLatin1(way) << record << true << a;
            }
            QTest::addRow("%s, nothing typed", way)
                << QString::fromLatin1(way) << false << false << PromptAnswer::No;
        }
    }
    void unsavedInputAsked()
    {
        QFETCH(QString, way);
        QFETCH(bool, record);
        QFETCH(bool, typed);
        QFETCH(PromptAnswer, answer);
        // Reception records are turned on so a record tab can be opened on the page.
        MainWindowRig rig(QStringLiteral("[BASIC]\nUSE_ACCEPT=1\n"));
        storeCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The tooltip confirms that this button ends the program, not just a page.
        QCOMPARE(w.btnClose->toolTip(), QStringLiteral("画面を閉じて終了します。"));
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        TfraCust* f = current(w);
        QLineEdit* field = nullptr;
        TfraAccept* acceptFrame = nullptr;
        if (record) {
            // -1 opens a new reception record, which starts in editing. Its frame is the one on
            // the history tab now current.
            f->OpenAcceptTab(-1, QString(), false);
            acceptFrame = f->acceptTabs()->frameAt(f->PageHistory->currentIndex());
            QVERIFY(acceptFrame && acceptFrame->editing());
            field = acceptFrame->edtTitle;
        } else {
            // A stored customer opens for browsing, so Edit is needed before the name field takes
            // typing.
            QTest::mouseClick(f->btnEdit, Qt::LeftButton);
            field = f->edtCustName;
        }
        // The text before typing is what a Yes to the cancel question must restore.
        const QString before = field->text();
        if (typed)
            typeJapanese(field, QStringLiteral("書きかけ"));
        const QString shown = field->text();
        rig.prompter.clear();
        rig.prompter.answers = {answer};
        const bool cancel = way == QLatin1String("cancel");
        if (way == QLatin1String("close button"))
            QTest::mouseClick(w.btnClose, Qt::LeftButton);
        else if (way == QLatin1String("window close"))
            w.close();
        else
            QTest::mouseClick(record ? acceptFrame->btnCancel : f->btnCancel, Qt::LeftButton);

        // Without typing no question is asked. The two closing ways end the program, while cancel
        // does not.
        if (!typed) {
            QVERIFY(rig.prompter.shown.isEmpty());
            QCOMPARE(w.closedForGood(), !cancel);
            return;
        }
        QCOMPARE(rig.prompter.shown.size(), 1);
        // The question starts on the cautious answer, so pressing Enter keeps the typing.
        QCOMPARE(rig.prompter.shown.first().start, PromptDefault::Cautious);
        QCOMPARE(rig.prompter.texts().first(), cancel ? QStringLiteral("編集中のデータがあります。"
                                                                       "保存せずに取り消しますか？")
                                                      : QStringLiteral("編集中のデータがあります。"
                                                                       "保存せずに閉じますか？"));
        const bool kept = answer == PromptAnswer::No;
        // For the closing ways, No keeps the window open with the typing as it was, and Yes closes
        // it for good.
        if (!cancel) {
            QCOMPARE(w.closedForGood(), !kept);
            QCOMPARE(w.isVisible(), kept);
            QCOMPARE(field->text(), shown); // the window is still there either way
            return;
        }
        // For cancel, Yes closes a new record's tab, or it ends a customer's editing and restores
        // the text from before typing. No leaves both as typed.
        if (record) {
            QCOMPARE(f->acceptTabs()->count(), kept ? 1 : 0); // a new record: its tab closes
            if (kept)
                QCOMPARE(field->text(), shown);
        } else {
            QCOMPARE(f->editing(), kept);
            QCOMPARE(field->text(), kept ? shown : before);
        }
        QVERIFY(!w.closedForGood());
    }

    // The real question box before typing is thrown away starts on いいえ: Enter keeps it.
    void discardQuestionStartsOnNo()
    {
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        w.resize(900, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.custPages()->OpenCustTab(QString());
        typeJapanese(current(w)->edtCustName, QStringLiteral("書きかけの顧客"));
        // While the scope lives, prompts go to the GUI prompter instead of the rig's recording
        // one, so a real QMessageBox opens.
        GuiPrompter gui;
        PrompterScope scope(&gui);
        QString text;
        QString defaultButton;
        // The callback runs on the open question box. It notes the text and the default button's
        // label, then presses Return, which activates the default button.
        const auto watch = onQuestionBox([&](QMessageBox* box) {
            text = box->text();
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            shoot(box, QStringLiteral("discard-question"));
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::mouseClick(w.btnClose, Qt::LeftButton);
        QCOMPARE(text, QStringLiteral("編集中のデータがあります。保存せずに閉じますか？"));
        // The default button is the No button, labelled with its & mnemonic.
        QCOMPARE(defaultButton, QStringLiteral("いいえ(&N)"));
        QVERIFY(!w.closedForGood());
        QVERIFY(w.isVisible());
        QCOMPARE(current(w)->edtCustName->text(), QStringLiteral("書きかけの顧客"));
    }

    // Ended where nobody can answer (session end, a signal): the log names what was lost.
    void endWithUnsavedInputIsLogged()
    {
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        rig.prompter.clear();
        w.custPages()->OpenCustTab(QString());
        typeJapanese(current(w)->edtCustName, QStringLiteral("書きかけの顧客"));
        // This second page gets no typing, and the log line below must name only the first.
        w.custPages()->OpenCustTab(QString()); // untouched: not named
        // FormDestroy is called directly, as at the end of a session. No question may be shown,
        // and the loss is written to the log instead.
        w.FormDestroy();
        QVERIFY(rig.prompter.shown.isEmpty());
        const QString log = TestEnv::currentLogs();
        // Either line ending is accepted, and the last 400 characters of the log are printed on
        // failure.
        QVERIFY2(log.contains(QStringLiteral("unsaved input discarded: 顧客 新規\n")) ||
                     log.contains(QStringLiteral("unsaved input discarded: 顧客 新規\r\n")),
                 qPrintable(log.right(400)));
    }

    // The birthday: empty when there is none (not today's date), typed part by part from the
    // year, an arrow key changing the part just typed, and cleared by its check box.
    void birthdayPicker()
    {
        MainWindowRig rig;
        storeCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        TfraCust* f = current(w);
        // A customer without a birthday shows an empty picker and no age, not today's date.
        QCOMPARE(f->dtpCustBirth->text().trimmed(), QString());
        QCOMPARE(f->pnlAge->text(), QString());

        QTest::mouseClick(f->btnEdit, Qt::LeftButton);
        f->dtpCustBirth->setFocus();
        QTRY_VERIFY(f->dtpCustBirth->hasFocus());
        // Eight digits fill year, month and day in turn, as the picker moves to the next part
        // after each is complete.
        QTest::keyClicks(f->dtpCustBirth, QStringLiteral("19800410"));
        QCOMPARE(f->dtpCustBirth->date(), QDate(1980, 4, 10));
        // Up changes the part typed last, the day: 10 becomes 11.
        QTest::keyClick(f->dtpCustBirth, Qt::Key_Up); // the day, typed last
        QCOMPARE(f->dtpCustBirth->date(), QDate(1980, 4, 11));
        // Typing a date ticks the birthday box by itself and fills in the age.
        QVERIFY(f->chkCustBirth->isChecked());
        QVERIFY(!f->pnlAge->text().isEmpty());
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        TCust back;
        QVERIFY(rig.db->GetCustData(QStringLiteral("0311112222"), back));
        QCOMPARE(back.BIRTH_DT.date(), QDate(1980, 4, 11));
        // After saving, the picker shows the date in yyyy/MM/dd form.
        QCOMPARE(f->dtpCustBirth->text(), QStringLiteral("1980/04/11"));

        // Cleared by the check box: empty again, stored as none.
        QTest::mouseClick(f->btnEdit, Qt::LeftButton);
        // Unticking the box empties both the date and the age. The save then stores no birthday,
        // an invalid BIRTH_DT.
        f->chkCustBirth->click();
        QCOMPARE(f->dtpCustBirth->text().trimmed(), QString());
        QCOMPARE(f->pnlAge->text(), QString());
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        QVERIFY(rig.db->GetCustData(QStringLiteral("0311112222"), back));
        QVERIFY(!back.BIRTH_DT.isValid());

        // Visiting the empty picker without typing leaves it empty.
        QTest::mouseClick(f->btnEdit, Qt::LeftButton);
        // Merely passing the cursor through the empty picker must not fill in a date, nor count as
        // a change.
        f->dtpCustBirth->setFocus();
        QTRY_VERIFY(f->dtpCustBirth->hasFocus());
        f->edtCustName->setFocus();
        QTRY_VERIFY(f->edtCustName->hasFocus());
        QCOMPARE(f->dtpCustBirth->text().trimmed(), QString());
        QVERIFY(!f->hasUnsavedChanges());
    }

    // A new customer typed in during a call: after saving, the caller's name panel and the
    // tab's hint name the customer.
    void savedDuringACall()
    {
        // AUTO_CUST_INFO=1 makes an incoming call open the caller's customer page.
        MainWindowRig rig(QStringLiteral("[BASIC]\nAUTO_CUST_INFO=1\n"));
        TfrmMain w(*rig.center, {});
        rig.center->TelReceiveProc(QStringLiteral("0455556666"), {}, 1, {});
        const int page = w.PageMain->currentIndex();
        TfraCust* f = current(w);
        QVERIFY(f && f->editing());
        QCOMPARE(w.edtCall->text(), QStringLiteral("0455556666"));
        // Before saving, the unknown caller is shown with the placeholder name.
        QCOMPARE(w.pnlCallName->text(), QStringLiteral("発信者不明"));
        typeJapanese(f->edtCustName, QStringLiteral("横浜商会"));
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        QVERIFY(!f->editing());
        QCOMPARE(w.pnlCallName->text(), QStringLiteral("横浜商会"));
        // Once saved, the call panel, the tab's tooltip and the caption all follow the stored
        // customer.
        QCOMPARE(w.PageMain->tabToolTip(page), QStringLiteral("横浜商会"));
        QCOMPARE(w.PageMain->tabText(page), QStringLiteral("0455556666     B"));
    }

    // A text longer than its column, pasted into a field, is refused with a message naming
    // the field; the field keeps what it had. A text that fits is taken.
    void longInputRefused_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("width");
        // The column widths are 40 characters for the numbers and 100 for the name and the text
        // option. The message names the field by these labels.
        QTest::newRow("FAX番号") << "FAX番号" << 40;
        QTest::newRow("代表電話番号") << "代表電話番号" << 40;
        QTest::newRow("顧客名") << "顧客名" << 100;
        QTest::newRow("option text") << "趣味" << 100;
    }
    void longInputRefused()
    {
        QFETCH(QString, field);
        QFETCH(int, width);
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        addOptions(*rig.db);
        w.RefreshTables(TUpTable::of({6, 7}));
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.custPages()->OpenCustTab(QString());
        TfraCust* f = current(w);
        QLineEdit* edit = field == QStringLiteral("FAX番号")        ? f->edtFax
                          : field == QStringLiteral("代表電話番号") ? f->edtTel
                          : field == QStringLiteral("顧客名")       ? f->edtCustName
                                                                    : f->sgdOption10->edtOptValue;
        // The text option's editor appears only on tab 3, on row 0's value cell, so both must be
        // set before it takes focus.
        if (edit == f->sgdOption10->edtOptValue) {
            f->PageCust->setCurrentIndex(3);
            f->sgdOption10->setCurrentCell(0, 1);
        }
        edit->setFocus();
        // The field holds "03-1" before pasting, so the refused paste can be shown to leave it
        // unchanged.
        QTest::keyClicks(edit, QStringLiteral("03-1"));
        rig.prompter.clear();
        // The clipboard holds width+7 characters, for example 47 nines for the fax field. That is
        // more than its 40 even before counting the 4 already there.
        QApplication::clipboard()->setText(QString(width + 7, QLatin1Char('9')));
        QTest::keySequence(edit, QKeySequence::Paste);
        QCOMPARE(
            rig.prompter.texts(),
            QStringList{
                QStringLiteral("「%1」に入力できるのは%2文字までです。").arg(field).arg(width)});
        QCOMPARE(edit->text(), QStringLiteral("03-1"));
        rig.prompter.clear();
        // width-4 nines plus the 4 characters already in the field give exactly the width, for
        // example 36+4 = 40. A text reaching the limit is therefore taken.
        QApplication::clipboard()->setText(QString(width - 4, QLatin1Char('9')));
        QTest::keySequence(edit, QKeySequence::Paste);
        QVERIFY(rig.prompter.shown.isEmpty());
        QCOMPARE(edit->text().size(), width);
    }

    // Pictures chosen through the file chooser are stored on save: JPEG and BMP as they are,
    // PNG as a JPEG; a file that is no picture is refused with a message.
    void pictures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QByteArray>("storedStart");
        // storedStart is the signature the stored bytes must begin with: the JPEG start marker or
        // the BMP "BM". A PNG is written with transparency and must come back as JPEG bytes.
        QTest::newRow("jpeg") << "face.jpg" << QByteArray("JPG") << QByteArray("\xFF\xD8", 2);
        QTest::newRow("jpeg upper case")
            << "FACE.JPG" << QByteArray("JPG") << QByteArray("\xFF\xD8", 2);
        QTest::newRow("bitmap") << "face.bmp" << QByteArray("BMP") << QByteArray("BM");
        QTest::newRow("png") << "face.png" << QByteArray("PNG") << QByteArray("\xFF\xD8", 2);
        QTest::newRow("not a picture") << "face.txt" << QByteArray() << QByteArray();
    }
    void pictures()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        QFETCH(QByteArray, storedStart);
        MainWindowRig rig;
        QTemporaryDir dir;
        QString path = dir.path() + QLatin1Char('/') + file;
        // An empty format marks the row whose file is plain text under a picture's name.
        if (format.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("just text");
        } else {
            path = writeImage(dir.path(), file, format.constData(), format == "PNG");
        }
        TCust c;
        c.CUST_TEL = QStringLiteral("0311112222");
        c.CUST_NAME = QStringLiteral("顧客");
        rig.db->InsertCustData(c);
        TfrmMain w(*rig.center, {});
        rig.prompter.clear();
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        TfraCust* f = current(w);
        // The picture button is disabled while browsing, so Edit comes first.
        QVERIFY(!f->btnAvater->isEnabled()); // browse mode
        QTest::mouseClick(f->btnEdit, Qt::LeftButton);
        // The rig's prompter answers the file chooser with this path.
        rig.prompter.paths = {path};
        QTest::mouseClick(f->btnAvater, Qt::LeftButton);
        QTest::mouseClick(f->btnOk, Qt::LeftButton);
        const QByteArray stored = rig.db->query(QStringLiteral("select AVATER from CUSTOMER"))
                                      .bytes(0, QStringLiteral("AVATER"));
        // A file that is not a picture leaves AVATER empty, and exactly one message is shown.
        if (storedStart.isEmpty()) {
            QVERIFY(stored.isEmpty());
            QCOMPARE(rig.prompter.shown.size(), 1);
            QVERIFY(
                rig.prompter.texts()[0].startsWith(QStringLiteral("画像を読み込めませんでした。")));
            return;
        }
        QVERIFY(stored.startsWith(storedStart));
        // Opened again, the page shows the picture.
        w.custPages()->closePage(2);
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        QVERIFY(!current(w)->picture().isNull());
        QCOMPARE(current(w)->picture().image().size(), QSize(60, 40));
    }

    // Map, home page and e-mail go to the desktop's opener; missing inputs are asked for.
    void shellActions_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("mapUrl");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("warning");
        QTest::newRow("map url") << "BtnMapUrl"
                                 << "https://maps.example.jp/x?y=1"
                                 << "東京都"
                                 << "https://maps.example.jp/x?y=1"
                                 << "";
        QTest::newRow("map search by address")
            << "BtnMapUrl"
            << ""
            << "東京都 港区"
            << "https://www.google.co.jp/maps?hl=ja&source=hp&q=%e6%9d%b1%e4%ba%ac%e9%83%bd+%e6%b8"
               "%af%e5%8c%ba&lr=&um=1&ie=UTF-8&sa=N&tab=wl"
            << "";
        QTest::newRow("map without either") << "BtnMapUrl"
                                            << ""
                                            << ""
                                            << ""
                                            << "地図URLを入力してください。";
        QTest::newRow("home page") << "BtnHpUrl"
                                   << ""
                                   << ""
                                   << "https://example.jp/"
                                   << "";
        // A trailing '!' marks the row where the home page field is left empty. It is stripped
        // before the button is looked up.
        QTest::newRow("home page missing") << "BtnHpUrl!"
                                           << ""
                                           << ""
                                           << ""
                                           << "ホームページを入力してください。";
        QTest::newRow("e-mail") << "BtnEmail"
                                << ""
                                << ""
                                << "mailto:info@example.jp"
                                << "";
    }
    void shellActions()
    {
        QFETCH(QString, button);
        QFETCH(QString, mapUrl);
        QFETCH(QString, address);
        QFETCH(QString, opened);
        QFETCH(QString, warning);
        // Constructed first, so PATH points at the recorder before the window can run anything,
        // and is restored only after the window and rig are gone.
        RecordingOpener opener;
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        w.custPages()->OpenCustTab(QString());
        TfraCust* f = current(w);
        f->edtMapUrl->setText(mapUrl);
        f->edtAddress->setText(address);
        if (!button.endsWith(QLatin1Char('!')))
            f->edtHpUrl->setText(QStringLiteral("https://example.jp/"));
        f->edtEmail->setText(QStringLiteral("info@example.jp"));
        button.remove(QLatin1Char('!'));
        rig.prompter.clear();
        QPushButton* b = button == QLatin1String("BtnMapUrl")  ? f->BtnMapUrl
                         : button == QLatin1String("BtnHpUrl") ? f->BtnHpUrl
                                                               : f->BtnEmail;
        QTest::mouseClick(b, Qt::LeftButton);
        if (warning.isEmpty()) {
            QCOMPARE(rig.prompter.texts(), QStringList());
            // Percent escapes are the same in either case; the desktop gets upper case.
            QTRY_COMPARE(opener.opened().join(QString()).toLower(), opened.toLower());
        } else {
            QCOMPARE(rig.prompter.texts(), QStringList{warning});
            // The wait gives a wrongly started opener time to write its line before the log is
            // checked as empty.
            QTest::qWait(200);
            QCOMPARE(opener.opened(), QStringList());
        }
    }

    // The related numbers and the calls of the customer, refreshed when a call comes in;
    // the double click on a call's columns.
    void listsOfThePage()
    {
        MainWindowRig rig(QStringLiteral("[BASIC]\nUSE_ACCEPT=1\n"));
        TCust c;
        c.CUST_TEL = QStringLiteral("0311112222");
        c.CUST_NAME = QStringLiteral("山田商店");
        const int custNo = rig.db->InsertCustData(c);
        rig.db->InsertTels({QStringLiteral("0311112222"), QStringLiteral("0311112222"),
                            QStringLiteral("山田商店"), QStringLiteral("やまだしょうてん")});
        // The related number belongs to the customer through its second field, so the page opened
        // by it shows the customer.
        rig.db->InsertTels({QStringLiteral("09011112222"),
                            QStringLiteral("0311112222"),
                            QStringLiteral("山田携帯"),
                            {}});
        TLog log;
        log.DT_FROM = QDateTime(QDate(2024, 5, 1), QTime(10, 0));
        log.TEL_NO = QStringLiteral("09011112222");
        log.TEL_TYPE = QStringLiteral("着信");
        log.TEL_MEMO = QStringLiteral("折り返し");
        // The call's number is kept so the reception record can be linked to it, and the memo
        // checks can name it.
        const int logNo = rig.db->InsertLog(log);
        TfrmMain w(*rig.center, {});
        gConfig.useAccept = true; // the start-up's question about reception records said No
        TAccept a;
        a.ACT_DT = QDateTime(QDate(2024, 5, 1), QTime(10, 5));
        a.TITLE = QStringLiteral("見積依頼");
        a.CONTENT = QStringLiteral("来週までに見積");
        a.CUST_NO = QString::number(custNo);
        a.LOG_NO = QString::number(logNo);
        const int actNo = rig.db->InsertAccept(a);

        // The page is opened through the related number. The key panel then shows the customer's
        // own number, and both TELS entries are listed.
        w.custPages()->OpenCustTab(QStringLiteral("09011112222"));
        TfraCust* f = current(w);
        QCOMPARE(f->pnlTelsKey->text(), QStringLiteral("0311112222"));
        QCOMPARE(f->sgdTels->rowCount(), 2);
        QCOMPARE(f->sgdTels->item(1, 1)->text(), QStringLiteral("山田携帯"));
        QCOMPARE(f->logModel()->rowCount(), 1);
        // The call row's reception column holds the number of the record that names this call in
        // LOG_NO.
        QCOMPARE(f->logModel()->cell(0, CallLog::ColAct), QString::number(actNo));
        QVERIFY(f->sgdLog->isColumnHidden(CallLog::ColCaller));
        QVERIFY(!f->sgdLog->isColumnHidden(CallLog::ColAct));
        QCOMPARE(f->sgdAccept->rowCount(), 1);
        // The date column shows seconds too, and must be wide enough for the whole text.
        QCOMPARE(f->sgdAccept->item(0, 0)->text(), QStringLiteral("2024/05/01 10:05:00"));
        // The date column shows its date and time whole.
        QVERIFY(f->sgdAccept->columnWidth(0) >
                f->sgdAccept->fontMetrics().horizontalAdvance(f->sgdAccept->item(0, 0)->text()));
        QCOMPARE(f->richContent->toPlainText(), QStringLiteral("来週までに見積"));
        QVERIFY(f->btnActEdit->isEnabled());

        QSignalSpy memo(f, &TfraCust::memoRequested);
        QSignalSpy book(f, &TfraCust::phoneBookRequested);
        // The memo column opens the main window's memo window on the call.
        QString memoShown;
        // A zero-delay timer fires inside the memo window's modal loop. It reads the memo and
        // rejects the window, so the double click returns.
        QTimer::singleShot(0, &w, [&w, &memoShown] {
            memoShown = w.memoWindow()->text();
            w.memoWindow()->reject();
        });
        f->sgdLogDblClick(0, CallLog::ColMemo);
        QCOMPARE(memoShown, QStringLiteral("折り返し"));
        QCOMPARE(w.memoWindow()->memoLogNo, logNo);
        // The number column and a related number open the phone book entry window.
        auto tels = rejectNextDialog();
        f->sgdLogDblClick(0, CallLog::ColTelNo);
        QCOMPARE(*tels, QStringLiteral("電話帳登録"));
        // The reception column opens the call's record on a tab for reading, as checked further
        // down.
        f->sgdLogDblClick(0, CallLog::ColAct);
        tels = rejectNextDialog();
        f->sgdTelsDblClick(0);
        QCOMPARE(*tels, QStringLiteral("電話帳登録"));
        // One memo request was emitted, carrying the call number and its memo. There were two
        // phone-book requests: one for the call's number and one for related-number row 0, which
        // is the customer's own number.
        QCOMPARE(memo.size(), 1);
        QCOMPARE(memo[0][0].toInt(), logNo);
        QCOMPARE(memo[0][1].toString(), QStringLiteral("折り返し"));
        QCOMPARE(book.size(), 2);
        QCOMPARE(book[0][0].toString(), QStringLiteral("09011112222"));
        QCOMPARE(book[1][0].toString(), QStringLiteral("0311112222"));
        // The reception mark opens the call's record on a tab of the page, to be read.
        QCOMPARE(f->acceptTabs()->count(), 1);
        QCOMPARE(f->acceptTabs()->frameAt(2)->actNo(), actNo);
        QVERIFY(!f->acceptTabs()->frameAt(2)->editing());

        // A call of another related number appears after the refresh a call makes.
        rig.center->TelReceiveProc(QStringLiteral("0311112222"), {}, 1, {});
        QCOMPARE(f->logModel()->rowCount(), 2);
    }

    // Only the current page of the history tabs is on screen: the reception list must not be
    // painted under a new reception record, nor under the call list.
    void onlyTheCurrentHistoryPageShows_data()
    {
        QTest::addColumn<bool>("newRecord");
        QTest::newRow("page opened") << false;
        QTest::newRow("new reception record") << true;
    }
    void onlyTheCurrentHistoryPageShows()
    {
        QFETCH(bool, newRecord);
        MainWindowRig rig(QStringLiteral("[BASIC]\nUSE_ACCEPT=1\n"));
        storeCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        TfrmMain w(*rig.center, {});
        gConfig.useAccept = true; // the start-up's question about reception records said No
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        TfraCust* f = current(w);
        if (newRecord)
            f->OpenAcceptTab(-1, QString(), false);
        // Pending show and layout events are processed before visibility is checked.
        QApplication::processEvents();
        QVERIFY(f->PageHistory->isTabVisible(f->PageHistory->indexOf(f->tabAcceptHistory)));
        // Each history tab's widget is visible exactly when it is the current tab.
        for (int i = 0; i < f->PageHistory->count(); ++i)
            QVERIFY2(f->PageHistory->widget(i)->isVisible() ==
                         (i == f->PageHistory->currentIndex()),
                     qPrintable(f->PageHistory->tabText(i)));
    }

    // Pages do not pile up: past the set number of pages, opening one more closes the oldest
    // page that holds no unsaved typing and is not the page being looked at.
    void pagesDoNotPileUp_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QList<int>>("typedInto");
        QTest::addColumn<int>("lookingAt"); // the page current before the last one opens
        QTest::addColumn<QList<int>>("left");
        // Traced, with every page a new number: with limit 3 and 6 opened, pages 0–2 are closed
        // oldest first, leaving 3, 4 and 5. Typing in page 0 makes page 1 the one closed. With
        // every page typed into, nothing can close and the limit is passed. Looking at page 0 when
        // page 2 opens spares it, so page 1 closes.
        QTest::newRow("unchanged pages") << 3 << 6 << QList<int>{} << -1 << QList<int>{3, 4, 5};
        QTest::newRow("oldest has typing") << 3 << 4 << QList<int>{0} << -1 << QList<int>{0, 2, 3};
        QTest::newRow("every page has typing")
            << 2 << 3 << QList<int>{0, 1} << -1 << QList<int>{0, 1, 2};
        QTest::newRow("page looked at stays") << 2 << 3 << QList<int>{} << 0 << QList<int>{0, 2};
    }
    void pagesDoNotPileUp()
    {
        QFETCH(int, limit);
        QFETCH(int, opened);
        QFETCH(QList<int>, typedInto);
        QFETCH(int, lookingAt);
        QFETCH(QList<int>, left);
        // The section sets the page limit, which the check below reads back from gConfig.
        MainWindowRig rig(QStringLiteral("[CUST_FRAME]\nMAX_PAGES=%1\n").arg(limit));
        QCOMPARE(gConfig.maxCustPages, limit);
        TfrmMain w(*rig.center, {});
        // Numbers are "029999" plus i padded to four digits: i = 3 gives "0299990003". The last
        // four digits thus tell which page is which.
        const auto number = [](int i) {
            return QStringLiteral("029999%1").arg(i, 4, 10, QChar(u'0'));
        };
        for (int i = 0; i < opened; ++i) {
            // Just before the last page opens, the looked-at page is opened again, which brings it
            // forward and makes it current.
            if (i == opened - 1 && lookingAt >= 0)
                w.custPages()->OpenCustTab(number(lookingAt));
            w.custPages()->OpenCustTab(number(i));
            if (typedInto.contains(i))
                typeJapanese(current(w)->edtCustName, QStringLiteral("書きかけ"));
        }
        QApplication::processEvents();
        QList<int> shown;
        for (int p = CustPages::kFirstPage; p < w.PageMain->count(); ++p)
            shown << w.custPages()->frameAt(p)->edtTel->text().right(4).toInt();
        QCOMPARE(shown, left);
        QCOMPARE(current(w)->edtTel->text(), number(opened - 1));
    }

    // An Alt key goes to the innermost frame around the cursor that has a button for it:
    // the reception record, then its customer page, then the main window. That frame owns
    // the key even when its button is disabled. One key presses one button.
    void altKeysGoToTheFrameWithTheFocus_data()
    {
        QTest::addColumn<QString>(
            "state"); // browse, editing (the customer), record (being written)
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("pressed"); // empty: no button
        QTest::newRow("save the customer") << "editing"
                                           << "custName" << int(Qt::Key_V) << "cust.save";
        QTest::newRow("cancel the customer") << "editing"
                                             << "custName" << int(Qt::Key_C) << "cust.cancel";
        QTest::newRow("save the record") << "record"
                                         << "recordTitle" << int(Qt::Key_V) << "record.save";
        QTest::newRow("cancel the record") << "record"
                                           << "recordTitle" << int(Qt::Key_C) << "record.cancel";
        QTest::newRow("main window's key from a record")
            << "record"
            << "recordTitle" << int(Qt::Key_I) << "main.custInfo";
        QTest::newRow("dial from the number field") << "record"
                                                    << "edtCall" << int(Qt::Key_C) << "main.call";
        QTest::newRow("page's disabled cancel owns the key")
            << "browse"
            << "custLog" << int(Qt::Key_C) << "cust.cancel";
        QTest::newRow("new customer from the page") << "browse"
                                                    << "custLog" << int(Qt::Key_A) << "cust.add";
        QTest::newRow("new record from the reception list")
            << "browse"
            << "acceptList" << int(Qt::Key_A) << "history.add";
        QTest::newRow("empty reception list's delete owns the key")
            << "browse"
            << "acceptList" << int(Qt::Key_D) << "history.delete";
        QTest::newRow("memo") << "browse"
                              << "edtCall" << int(Qt::Key_M) << "main.memo";
        QTest::newRow("save outside any page") << "editing"
                                               << "edtCall" << int(Qt::Key_V) << "";
    }
    void altKeysGoToTheFrameWithTheFocus()
    {
        QFETCH(QString, state);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, pressed);
        MainWindowRig rig(QStringLiteral("[BASIC]\nUSE_ACCEPT=1\n"));
        storeCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        TfrmMain w(*rig.center, {});
        gConfig.useAccept = true;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        TfraCust* f = current(w);
        TfraAccept* record = nullptr;
        if (state == QLatin1String("editing"))
            f->btnEdit->click();
        if (state == QLatin1String("record")) {
            f->OpenAcceptTab(-1, QString(), false);
            record = f->acceptTabs()->frameAt(f->PageHistory->currentIndex());
            QVERIFY(record && record->editing());
        }
        // The reception list is on screen only while its history tab is current, and the
        // visibility check below needs it on screen.
        if (focus == QLatin1String("acceptList"))
            f->PageHistory->setCurrentWidget(f->tabAcceptHistory);
        QApplication::processEvents();
        // The record's title exists only in the rows that open a record.
        const QHash<QString, QWidget*> places = {
            {QStringLiteral("custName"), f->edtCustName},
            {QStringLiteral("recordTitle"), record ? record->edtTitle : nullptr},
            {QStringLiteral("edtCall"), w.edtCall},
            {QStringLiteral("custLog"), f->sgdLog},
            {QStringLiteral("acceptList"), f->sgdAccept}};
        QWidget* at = places.value(focus);
        QVERIFY(at && at->isVisible());
        at->setFocus();
        QCOMPARE(QApplication::focusWidget(), at);

        QHash<QString, QAbstractButton*> buttons = {
            {QStringLiteral("cust.save"), f->btnOk},
            {QStringLiteral("cust.cancel"), f->btnCancel},
            {QStringLiteral("cust.add"), f->btnAdd},
            {QStringLiteral("history.add"), f->btnActAdd},
            {QStringLiteral("history.delete"), f->btnActDelete},
            {QStringLiteral("main.custInfo"), w.btnCustInfo},
            {QStringLiteral("main.call"), w.btnCall},
            {QStringLiteral("main.memo"), w.btnMemo}};
        if (record) {
            buttons.insert(QStringLiteral("record.save"), record->btnSave);
            buttons.insert(QStringLiteral("record.cancel"), record->btnCancel);
        }
        const QKeySequence alt(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(key)));
        // buttonFor must name the owning button even when that button is disabled. For an empty
        // 'pressed', QHash::value returns null, meaning no frame owns the key.
        QCOMPARE(FrameKeys::buttonFor(at, alt), buttons.value(pressed));
        if (pressed == QLatin1String("main.memo"))
            return; // the memo window is modal: which button the key presses is enough
        QStringList clicked;
        for (auto it = buttons.cbegin(); it != buttons.cend(); ++it) {
            const QString name = it.key();
            connect(it.value(), &QAbstractButton::clicked, this,
                    [&clicked, name] { clicked << name; });
        }
        // A disabled owner still takes the key but clicks nothing, so no click is then expected at
        // all.
        const bool enabled = !pressed.isEmpty() && buttons.value(pressed)->isEnabled();
        QTest::keyClick(at, static_cast<Qt::Key>(key), Qt::AltModifier);
        // Exactly one button, the expected one, may be clicked by one key press.
        QCOMPARE(clicked, enabled ? QStringList{pressed} : QStringList());
    }

    // The cursor after the user opens a page goes to the first field to fill in; a page
    // switching to reading keeps the cursor on the page; a question gives it back.
    void focusAfterOpening_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        QTest::newRow("新規 on a page") << "add"
                                        << "new.tel";
        QTest::newRow("顧客情報 for a new number") << "custInfo:0299998888"
                                                   << "new.name";
        QTest::newRow("顧客情報 for a customer") << "custInfo:0311112222"
                                                 << "page.edit";
        QTest::newRow("saved") << "save"
                               << "page.edit";
        QTest::newRow("cancelled") << "cancel"
                                   << "page.edit";
        QTest::newRow("question answered No") << "question"
                                              << "page.name";
    }
    void focusAfterOpening()
    {
        QFETCH(QString, how);
        QFETCH(QString, expected);
        MainWindowRig rig;
        storeCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        TfrmMain w(*rig.center, {});
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        TfraCust* page = current(w);
        GuiPrompter gui;
        // Real message boxes are used only for the question row, where rejectNextDialog must find
        // a real dialog.
        std::optional<PrompterScope> realBoxes;
        if (how == QLatin1String("add")) {
            page->sgdLog->setFocus();
            // Alt+A from the page's call list is the page's new-customer key, which opens a new
            // page.
            QTest::keyClick(page->sgdLog, Qt::Key_A, Qt::AltModifier);
        } else if (how.startsWith(QLatin1String("custInfo:"))) {
            w.edtCall->setText(how.section(QLatin1Char(':'), 1));
            w.edtCall->setFocus();
            QTest::keyClick(w.edtCall, Qt::Key_I, Qt::AltModifier);
        } else {
            page->btnEdit->click();
            typeJapanese(page->edtCustName, QStringLiteral("山田商店本店"));
            if (how == QLatin1String("cancel"))
                page->edtCustName->undo(); // nothing changed: no question
            if (how == QLatin1String("question")) {
                realBoxes.emplace(&gui);
                rejectNextDialog(); // "いいえ" to dropping the typing
            }
            // Alt+V saves and Alt+C cancels, both from inside the name field.
            QTest::keyClick(page->edtCustName, how == QLatin1String("save") ? Qt::Key_V : Qt::Key_C,
                            Qt::AltModifier);
        }
        // Waits until no question box is left open before checking focus.
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        w.activateWindow(); // as the window manager does when the question closes
        QTRY_VERIFY(QApplication::activeWindow() == &w);
        TfraCust* now = current(w);
        const QHash<QString, QWidget*> places = {{QStringLiteral("new.tel"), now->edtTel},
                                                 {QStringLiteral("new.name"), now->edtCustName},
                                                 {QStringLiteral("page.edit"), page->btnEdit},
                                                 {QStringLiteral("page.name"), page->edtCustName}};
        // Only the page.* expectations stay on the same page. The others open a different one.
        QCOMPARE(now == page, expected.startsWith(QLatin1String("page")));
        QWidget* want = places.value(expected);
        QTRY_COMPARE(QApplication::focusWidget(), want);
    }

    // The inputs' colours follow the mode and the cursor: light yellow for reading, white for
    // editing, light red behind the input with the cursor.
    void inputColours()
    {
        MainWindowRig rig;
        storeCustomer(*rig.db, QStringLiteral("0311112222"), QStringLiteral("山田商店"));
        TfrmMain w(*rig.center, {});
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.custPages()->OpenCustTab(QStringLiteral("0311112222"));
        TfraCust* f = current(w);
        const auto base = [](const QWidget* input) {
            return input->palette().color(QPalette::Base);
        };
        // While browsing, every kind of input shows the light yellow base.
        for (const QWidget* input : std::initializer_list<const QWidget*>{
                 f->edtCustName, f->edtTel, f->edtZip, f->cbxSex, f->dtpCustBirth, f->memOthers})
            QCOMPARE(base(input), QColor(0xff, 0xff, 0xe1));
        f->btnEdit->click();
        f->edtCustName->setFocus();
        // The colour follows focus changes, so it is polled until it turns light red.
        QTRY_COMPARE(base(f->edtCustName), QColor(0xff, 0xc8, 0xc8));
        QCOMPARE(base(f->edtFax), QColor(Qt::white));
        f->edtFax->setFocus();
        QTRY_COMPARE(base(f->edtFax), QColor(0xff, 0xc8, 0xc8));
        QCOMPARE(base(f->edtCustName), QColor(Qt::white));
        // The text itself stays black whatever the background.
        QCOMPARE(f->edtCustName->palette().color(QPalette::Text), QColor(Qt::black));
    }

    // With reception records off, the reception list is hidden and calls carry no marks.
    void withoutReceptionRecords()
    {
        // The rig here carries no USE_ACCEPT setting, so reception records are off.
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        w.custPages()->OpenCustTab(QString());
        TfraCust* f = current(w);
        QVERIFY(!f->PageHistory->isTabVisible(f->PageHistory->indexOf(f->tabAcceptHistory)));
        QVERIFY(f->sgdLog->isColumnHidden(CallLog::ColAct));
    }

    // A phone rings with a customer's number: the customer's page opens and is current; a
    // ring from a nobody's number opens a new customer with the number filled in. The call
    // log's double click on the name opens the page too.
    void ringOpensTheCallersPage()
    {
        // The MOBILE section sets up the phone link the simulator uses, and AUTO_CUST_INFO makes a
        // call open the caller's page.
        MainWindowRig rig(QStringLiteral("[MOBILE]\nPORT_NO_S=\"1\"\n[BASIC]\nAUTO_CUST_INFO=1\n"));
        TCust c;
        c.CUST_TEL = QStringLiteral("03-1111-2222");
        c.CUST_NAME = QStringLiteral("山田商店");
        rig.db->InsertCustData(c);
        rig.db->InsertTels({QStringLiteral("0311112222"),
                            QStringLiteral("0311112222"),
                            QStringLiteral("山田商店"),
                            {}});
        PhoneSimulator phone(namedPhoneOptions());
        QVERIFY(startNamedPhone(phone));
        TfrmMain w(*rig.center, {});
        QVERIFY(showWithPhoneReached(w, *rig.center));

        phone.ring(QStringLiteral("0311112222"), 1);
        // The ring travels through the phone link, so the test waits up to 10 s for the caller's
        // page to appear.
        QTRY_COMPARE_WITH_TIMEOUT(w.PageMain->count(), 3, 10000);
        QCOMPARE(w.PageMain->currentIndex(), 2);
        QCOMPARE(current(w)->edtCustName->text(), QStringLiteral("山田商店"));
        QVERIFY(!current(w)->editing());
        QCOMPARE(current(w)->logModel()->rowCount(), 1);

        // Another call of the same customer brings the same page forward.
        w.PageMain->setCurrentIndex(0);
        // The second call is fed in directly. It must bring page 2 forward without opening another
        // and add a row to its call list.
        rig.center->TelReceiveProc(QStringLiteral("0311112222"), {}, 1, {});
        QCOMPARE(w.PageMain->currentIndex(), 2);
        QCOMPARE(w.PageMain->count(), 3);
        QCOMPARE(current(w)->logModel()->rowCount(), 2);

        // An unknown number opens a new page at 3 with the number filled in, in editing.
        rig.center->TelReceiveProc(QStringLiteral("0455556666"), {}, 1, {});
        QCOMPARE(w.PageMain->count(), 4);
        QCOMPARE(w.PageMain->currentIndex(), 3);
        QCOMPARE(current(w)->edtTel->text(), QStringLiteral("0455556666"));
        QVERIFY(current(w)->editing());

        // The call log's name column: the customer of the row.
        w.PageMain->setCurrentIndex(0);
        QCOMPARE(w.logModel()->rowCount(), 3);
        int row = -1;
        // The row with the customer's number is searched for, since the log's order is not fixed
        // here. The last match is kept.
        for (int r = 0; r < w.logModel()->rowCount(); ++r) {
            if (w.logModel()->cell(r, CallLog::ColTelNo) == QLatin1String("0311112222"))
                row = r;
        }
        QVERIFY(row >= 0);
        // Current index, click handler, then double click, in the order a user's clicks deliver
        // them. The double click must bring page 2 forward rather than open a fourth customer
        // page.
        w.sgdLog->setCurrentIndex(w.logModel()->index(row, CallLog::ColCaller));
        w.sgdLogClick();
        w.sgdLogDblClick(row, CallLog::ColCaller);
        QCOMPARE(w.PageMain->currentIndex(), 2);
        QCOMPARE(w.PageMain->count(), 4);
    }
};

// QTEST_MAIN creates the application and runs every private slot as a test. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstCustomerPage)
#include "tst_customerpage.moc"
