// The link window ("外部接続登録") driven through its controls with the INTERFACE table read
// back, and the link menu of the main window's customer-information button.
#include "../ui/MainWindowRig.h"
#include "../ui/WindowDriving.h"
#include "app/Config.h"
#include "records/InterfaceTable.h"
#include "ui/customers/CustPages.h"
#include "ui/links/LinkMenu.h"
#include "ui/links/TfrmInterface.h"
#include "ui/main/TfrmMain.h"
#include "ui/phonebook/TfrmSearch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Selecting all and pressing Delete empties the field through real key events before the new text
// goes in, so an edit of a stored value replaces it rather than appending to it.
void retype(QLineEdit* field, const QString& text)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    type(field, text);
}

// Focus is set before the index changes, so the change arrives while the combo box has focus. A
// text that is not in the list gives findText -1, and setCurrentIndex(-1) leaves the box with no
// current item.
void choose(QComboBox* box, const QString& text)
{
    box->setFocus();
    box->setCurrentIndex(box->findText(text));
}

// A check box is ticked where its box is (a click beside the caption does nothing).
void tick(QCheckBox* box)
{
    // The click lands six pixels in from the left at half the widget's height, e.g. y = 10 for a
    // box 20 pixels high.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Builds a row with a fixed program path, the name reused as caption, start request 7 and end
// request 8. Only the key, name, type and the three flag strings vary between tests, and those
// flags are what the check boxes are compared against.
InterfaceRow row(const QString& ifNo, const QString& name, const QString& type,
                 const QString& everyClose, const QString& textPort, const QString& textDt)
{
    InterfaceRow r;
    r.IF_NO = ifNo;
    r.link.IF_NAME = name;
    r.link.IF_TYPE = type;
    r.link.EXEC_PATH = QStringLiteral("/usr/bin/true");
    r.link.CAPTION = name;
    r.link.START_REQ = 7;
    r.link.END_REQ = 8;
    r.link.EVERY_CLOSE = everyClose;
    r.link.TEXT_PORT = textPort;
    r.link.TEXT_DT = textDt;
    return r;
}

} // namespace

// Each slot builds its own MainWindowRig and calls InitTables before any window opens, then drives
// the widgets with mouse and key events and reads the INTERFACE table back through stored().
class TstLinkWindow : public QObject
{
    Q_OBJECT

    // The stored rows as "IF_NO IF_NAME IF_TYPE EXEC_PATH COMMAND TEXT_PATH CAPTION START_REQ
    // END_REQ EVERY_CLOSE TEXT_PORT TEXT_DT".
    static QStringList stored(TdmCmn& db)
    {
        // A new InterfaceTable is made and refreshed on every call, so the list reflects what the
        // window has written by this point in the test.
        InterfaceTable t(db);
        t.refresh();
        QStringList out;
        for (const InterfaceRow& r : t.rows()) {
            const TInterface& l = r.link;
            // The fields are joined with '|', so a caption containing spaces stays in one field
            // and an empty COMMAND or TEXT_PATH shows up as two adjacent bars.
            out << QStringList{r.IF_NO,
                               l.IF_NAME,
                               l.IF_TYPE,
                               l.EXEC_PATH,
                               l.COMMAND,
                               l.TEXT_PATH,
                               l.CAPTION,
                               QString::number(l.START_REQ),
                               QString::number(l.END_REQ),
                               l.EVERY_CLOSE,
                               l.TEXT_PORT,
                               l.TEXT_DT}
                       .join(QLatin1Char('|'));
        }
        return out;
    }

private Q_SLOTS:
    // Runs one row through the whole cycle: add it, check the stored text, edit it while switching
    // its type, then delete it behind a No and a Yes answer.
    void addEditDeleteThroughTheControls()
    {
        MainWindowRig rig;
        QVERIFY(rig.db->InitTables());
        rig.prompter.clear();
        TfrmInterface w(*rig.db);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.btnDelete->isEnabled()); // nothing to delete yet
        QVERIFY(w.btnAdd->isEnabled());
        // In browse mode the field panel stays disabled until Add or Edit is pressed.
        QVERIFY(!w.pnlFields->isEnabled());

        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        // Add puts the window into adding mode. In that mode the key field is editable and Close
        // is disabled until OK or Cancel.
        QVERIFY(w.adding());
        QVERIFY(w.edtIFNo->isEnabled());
        QVERIFY(!w.btnClose->isEnabled());
        type(w.edtIFNo, QStringLiteral("3"));
        type(w.edtIFName, QStringLiteral("顧客台帳"));
        choose(w.IFType, QStringLiteral("TXT"));
        type(w.edtKidoPrg, QStringLiteral("/opt/crm/crm"));
        type(w.edtKidoCmnd, QStringLiteral("--watch"));
        type(w.edtTextOutPath, QStringLiteral("/tmp/crm/tel.txt"));
        // Only the text-port box is ticked, so the stored row should end in "0|1|0", meaning
        // EVERY_CLOSE 0, TEXT_PORT 1 and TEXT_DT 0.
        tick(w.cbxTextPort);
        type(w.edtWinCap, QStringLiteral("顧客台帳 - 受付"));
        type(w.edtStartReq, QStringLiteral("10"));
        type(w.edtEndReq, QStringLiteral("20"));
        shoot(&w, QStringLiteral("link-window-edit"));
        QTest::mouseClick(w.btnOk, Qt::LeftButton);
        QVERIFY(!w.editing());
        // Traced field by field: key 3, then name, type, program, command, text path, caption,
        // start 10, end 20 and the three flags exactly as typed and ticked.
        QCOMPARE(stored(*rig.db),
                 QStringList{QStringLiteral("3|顧客台帳|TXT|/opt/crm/crm|--watch|/tmp/crm/tel.txt|"
                                            "顧客台帳 - 受付|10|20|0|1|0")});
        QVERIFY(w.btnDelete->isEnabled());
        shoot(&w, QStringLiteral("link-window-browse"));

        // Another type while editing: the fields follow at once, nothing typed is lost, and
        // the start request an EXE row does not show stays as stored.
        QTest::mouseClick(w.btnEdit, Qt::LeftButton);
        // Edit locks the key field and places focus on the name field, so the key of an existing
        // row cannot change.
        QVERIFY(!w.edtIFNo->isEnabled());
        QCOMPARE(QApplication::focusWidget(), w.edtIFName);
        retype(w.edtIFName, QStringLiteral("顧客台帳２"));
        choose(w.IFType, QStringLiteral("EXE"));
        // Switching to EXE disables the text path, hides the start-request field and changes its
        // label to the WM_COPYDATA form.
        QVERIFY(!w.edtTextOutPath->isEnabled());
        QVERIFY(w.edtStartReq->isHidden());
        QCOMPARE(w.lblStartReq->text(), QStringLiteral("開始リクエスト =  WM_COPYDATA"));
        // The disabled text path still shows what was stored, and the stored row below keeps it,
        // together with start request 10, even though the type is now EXE.
        QCOMPARE(w.edtTextOutPath->text(), QStringLiteral("/tmp/crm/tel.txt"));
        shoot(&w, QStringLiteral("link-window-exe"));
        QTest::mouseClick(w.btnOk, Qt::LeftButton);
        QCOMPARE(stored(*rig.db), QStringList{QStringLiteral(
                                      "3|顧客台帳２|EXE|/opt/crm/crm|--watch|/tmp/crm/tel.txt|"
                                      "顧客台帳 - 受付|10|20|0|1|0")});

        // Answers are consumed in order: the first delete is refused, so the row stays, and the
        // second is accepted.
        rig.prompter.answers = {PromptAnswer::No, PromptAnswer::Yes};
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(stored(*rig.db).size(), 1);
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        // Both clicks showed the same confirmation text, once per click.
        QCOMPARE(rig.prompter.texts(),
                 QStringList(2, QStringLiteral("このデータを削除してもよろしいですか？")));
        QCOMPARE(stored(*rig.db), QStringList());
        // Once the table is empty, Delete is disabled and the fields are cleared.
        QVERIFY(!w.btnDelete->isEnabled());
        QCOMPARE(w.edtIFName->text(), QString());
    }

    // One row per type, plus "closing" variants that tick the close box. For example, EXE closing
    // switches the start label to the WM_USER form and disables the end request, while plain EXE
    // keeps the end request enabled.
    void fieldStates_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("textPath");
        QTest::addColumn<bool>("caption"); // caption and the close box
        QTest::addColumn<bool>("nameOptions");
        QTest::addColumn<bool>("startShown");
        QTest::addColumn<bool>("startEnabled");
        QTest::addColumn<QString>("startLabel");
        QTest::addColumn<bool>("endEnabled");
        const QString user = QStringLiteral("開始リクエスト =  WM_USER + ");
        const QString copy = QStringLiteral("開始リクエスト =  WM_COPYDATA");
        QTest::newRow("EXE") << "EXE" << false << false << true << false << false << false << copy
                             << true;
        QTest::newRow("EXE closing")
            << "EXE" << true << false << true << false << false << false << user << false;
        QTest::newRow("TXT") << "TXT" << false << true << true << true << true << true << user
                             << true;
        QTest::newRow("TXT closing")
            << "TXT" << true << true << true << true << true << false << user << false;
        QTest::newRow("URL") << "URL" << false << false << false << false << true << false << user
                             << false;
    }
    void fieldStates()
    {
        QFETCH(QString, type);
        QFETCH(bool, closes);
        QFETCH(bool, textPath);
        QFETCH(bool, caption);
        QFETCH(bool, nameOptions);
        QFETCH(bool, startShown);
        QFETCH(bool, startEnabled);
        QFETCH(QString, startLabel);
        QFETCH(bool, endEnabled);
        MainWindowRig rig;
        QVERIFY(rig.db->InitTables());
        TfrmInterface w(*rig.db);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        choose(w.IFType, type);
        // Ticking only happens in the closing rows. Those rows are EXE and TXT, whose close box is
        // enabled, so the check below confirms that the tick took effect.
        if (closes)
            tick(w.chkClose);
        QCOMPARE(w.chkClose->isChecked(), closes);
        // The command field is enabled for every type in the data table.
        QCOMPARE(w.edtKidoCmnd->isEnabled(), true);
        QCOMPARE(w.edtTextOutPath->isEnabled(), textPath);
        QCOMPARE(w.edtWinCap->isEnabled(), caption);
        QCOMPARE(w.chkClose->isEnabled(), caption);
        QCOMPARE(w.cbxTextPort->isEnabled(), nameOptions);
        QCOMPARE(w.cbxTextDt->isEnabled(), nameOptions);
        QCOMPARE(w.edtStartReq->isVisible(), startShown);
        QCOMPARE(w.edtStartReq->isEnabled(), startEnabled);
        QCOMPARE(w.lblStartReq->text(), startLabel);
        QCOMPARE(w.edtEndReq->isEnabled(), endEnabled);
        // The send-message label follows caption && !closes, e.g. TXT gives true, TXT closing
        // gives false, and URL gives false because its caption is off.
        QCOMPARE(w.lblSendMsg->isEnabled(), caption && !closes);
        // Fields the type switches off are painted in the button face colour, the others in
        // the window colour while editing.
        const auto base = [](QWidget* f) { return f->palette().color(QPalette::Base); };
        // The expected colour is taken from the window's own palette: Button for a switched-off
        // text path, Base otherwise.
        QCOMPARE(base(w.edtTextOutPath),
                 w.palette().color(textPath ? QPalette::Base : QPalette::Button));
        QCOMPARE(base(w.edtKidoCmnd), w.palette().color(QPalette::Base));
        // After Cancel the window is back in browse mode, where the command field is painted in
        // the ToolTipBase colour.
        QTest::mouseClick(w.btnCancel, Qt::LeftButton);
        QCOMPARE(base(w.edtKidoCmnd), w.palette().color(QPalette::ToolTipBase));
    }

    // Three rows with keys 1, 2 and 5. The last row has empty flag strings, and these show as
    // unticked, the same as "0".
    void navigatorShowsEachRowsCheckBoxes()
    {
        MainWindowRig rig;
        QVERIFY(rig.db->InitTables());
        InterfaceTable t(*rig.db);
        t.insert(
            row(QStringLiteral("1"), QStringLiteral("一"), QStringLiteral("TXT"), "1", "0", "1"));
        t.insert(
            row(QStringLiteral("2"), QStringLiteral("二"), QStringLiteral("EXE"), "0", "1", "0"));
        t.insert(row(QStringLiteral("5"), QStringLiteral("五"), QStringLiteral("URL"), "", "", ""));
        TfrmInterface w(*rig.db);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Renders the current row as "name close port dt" with 1 or 0 per box, e.g. row 1 gives "一
        // 1 0 1" from flags "1", "0", "1".
        const auto boxes = [&w] {
            return QStringList{w.edtIFName->text(), w.chkClose->isChecked() ? "1" : "0",
                               w.cbxTextPort->isChecked() ? "1" : "0",
                               w.cbxTextDt->isChecked() ? "1" : "0"}
                .join(QLatin1Char(' '));
        };
        QCOMPARE(boxes(), QStringLiteral("一 1 0 1"));
        QTest::mouseClick(w.btnNext, Qt::LeftButton);
        QCOMPARE(boxes(), QStringLiteral("二 0 1 0"));
        QTest::mouseClick(w.btnLast, Qt::LeftButton);
        QCOMPARE(boxes(), QStringLiteral("五 0 0 0"));
        QTest::mouseClick(w.btnNext, Qt::LeftButton); // stays on the last row
        QCOMPARE(boxes(), QStringLiteral("五 0 0 0"));
        QTest::mouseClick(w.btnPrior, Qt::LeftButton);
        QCOMPARE(boxes(), QStringLiteral("二 0 1 0"));
        QTest::mouseClick(w.btnFirst, Qt::LeftButton);
        QCOMPARE(boxes(), QStringLiteral("一 1 0 1"));

        // The search window moves to the row picked there.
        whenModal([](QWidget* modal) {
            auto* search = qobject_cast<TfrmSearch*>(modal);
            QVERIFY(search);
            // Picks row 2 of the search grid's proxy. After OK the window is expected to show 五,
            // the third row inserted above.
            search->DBGrid1->setCurrentIndex(search->proxy->index(2, 0));
            QTest::mouseClick(search->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnSearch, Qt::LeftButton);
        QCOMPARE(boxes(), QStringLiteral("五 0 0 0"));
    }

    // The database refuses a row (here a key that exists): a Japanese message naming the
    // field, and the window stays in edit mode with what was typed. Closing then asks; No
    // keeps the window.
    void refusedRowAndClosingWhileEditing()
    {
        MainWindowRig rig;
        QVERIFY(rig.db->InitTables());
        InterfaceTable t(*rig.db);
        t.insert(
            row(QStringLiteral("1"), QStringLiteral("一"), QStringLiteral("EXE"), "0", "0", "0"));
        rig.prompter.clear();
        TfrmInterface w(*rig.db);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.btnAdd, Qt::LeftButton);
        // Key 1 already exists from the insert above, so the database rejects the new row.
        type(w.edtIFNo, QStringLiteral("1"));
        type(w.edtIFName, QStringLiteral("重複"));
        choose(w.IFType, QStringLiteral("URL"));
        QTest::mouseClick(w.btnOk, Qt::LeftButton);
        QCOMPARE(rig.prompter.texts(),
                 QStringList{QStringLiteral("入力された「外部接続番号」は既に登録されています。")});
        // After the refusal the window is still adding, the typed name is kept, and the table
        // still holds only the one original row.
        QVERIFY(w.adding());
        QCOMPARE(w.edtIFName->text(), QStringLiteral("重複"));
        QCOMPARE(stored(*rig.db).size(), 1);

        const QString ask =
            QStringLiteral("データが編集状態です。キャンセルして画面を閉じてもよろしいですか？");
        rig.prompter.clear();
        rig.prompter.answers = {PromptAnswer::No};
        // With No, close() returns false and the window stays visible, still in adding mode.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QVERIFY(w.adding());
        rig.prompter.answers = {PromptAnswer::Yes};
        // Escape takes the same closing path and asks again; this time Yes hides the window.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        // Two identical prompts were shown, one per attempt to close.
        QCOMPARE(rig.prompter.texts(), QStringList(2, ask));
        // The unsaved row was discarded, so only the original row remains.
        QCOMPARE(stored(*rig.db).size(), 1);
    }

    // The main window: the link items with the default in bold, the default link run by the
    // customer-information button (a text file named with port 0), and the own customer page.
    void linkMenuOnTheMainWindow()
    {
        QTemporaryDir texts;
        // IF_NO=2 in the INI makes the TXT row the default link, which is marked in bold in the
        // menu.
        MainWindowRig rig(QStringLiteral("[LINK]\nENABLED=1\nIF_NO=2\n"));
        QVERIFY(rig.db->InitTables());
        InterfaceTable t(*rig.db);
        t.insert(row(QStringLiteral("1"), QStringLiteral("販売管理"), QStringLiteral("URL"), "0",
                     "0", "0"));
        InterfaceRow txt = row(QStringLiteral("2"), QStringLiteral("顧客台帳"),
                               QStringLiteral("TXT"), "0", "1", "0");
        txt.link.TEXT_PATH = texts.path() + QStringLiteral("/tel.txt");
        // Clearing the caption leaves this TXT link with nothing but its text path.
        txt.link.CAPTION.clear();
        t.insert(txt);
        rig.prompter.clear();
        TfrmMain w(*rig.center, {});
        QVERIFY(!w.startupAborted());
        const auto items = [&w] {
            QStringList out;
            for (QAction* a : w.PopLinkMenu->actions())
                out << a->text() + (a->font().bold() ? QStringLiteral("*") : QString());
            return out;
        };
        // The "*" suffix comes from a bold action font. The default link is bold, and the last
        // item opens the program's own customer page.
        QCOMPARE(items(), (QStringList{QStringLiteral("販売管理"), QStringLiteral("顧客台帳*"),
                                       QStringLiteral("リボタの顧客情報")}));
        gConfig.linkIfNo = 1;
        // After linkIfNo changes, SetLinkMenuDefault moves the bold mark to the new default. The
        // value is set back to 2 afterwards so the button runs the TXT link.
        w.SetLinkMenuDefault();
        QCOMPARE(items(), (QStringList{QStringLiteral("販売管理*"), QStringLiteral("顧客台帳"),
                                       QStringLiteral("リボタの顧客情報")}));
        gConfig.linkIfNo = 2;

        rig.prompter.clear(); // what the start-up offered (no phones configured)
        w.edtCall->setText(QStringLiteral("0312345678"));
        QTest::mouseClick(w.btnCustInfo, Qt::LeftButton);
        // With TEXT_PORT "1", the port number goes into the file name before the extension:
        // tel.txt with port 0 becomes tel0.txt.
        QFile file(texts.path() + QStringLiteral("/tel0.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file holds the number typed in edtCall followed by a single newline. Running the
        // link showed no prompt.
        QCOMPARE(file.readAll(), QByteArray("0312345678\n"));
        QCOMPARE(rig.prompter.texts(), QStringList());

        const int pages = w.custPages()->pageCount();
        // The last menu action is the program's own customer information, and triggering it adds
        // exactly one page.
        w.PopLinkMenu->actions().last()->trigger();
        QCOMPARE(w.custPages()->pageCount(), pages + 1);
    }
};

// QTEST_MAIN builds the application object and runs each private slot of TstLinkWindow in turn.
QTEST_MAIN(TstLinkWindow)
#include "tst_linkwindow.moc"
