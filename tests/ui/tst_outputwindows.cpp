// The history deletion window and the totals window driven as a user would, the main window's
// two buttons, and both reports written as PDF and read back with pdftotext: titles, labels,
// ranking order, "その他" with its sum, and the headings repeated on every page.

#include "DataSandbox.h"
#include "MainWindowRig.h"
#include "WindowDriving.h"
#include "app/Config.h"
#include "data/FbResult.h"
#include "data/TdmCmn.h"
#include "output/HistoryDelete.h"
#include "platform/IniFile.h"
#include "ui/common/GuiPrompter.h"
#include "ui/common/RibbotaApplication.h"
#include "ui/main/LogGridModel.h"
#include "ui/main/TfrmMain.h"
#include "ui/output/TfrmDelete.h"
#include "ui/output/TfrmTotal.h"
#include "ui/output/TotalsPrinter.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

// A fixed day keeps the totals, the date columns and the printed header predictable whatever day
// the test runs.
const QDate kDay(2024, 6, 10);

// Pads i to two digits after "03000000", so number(1) is "0300000001" and number(10) is
// "0300000010"; every number has the same length.
QString number(int i)
{
    return QStringLiteral("03000000%1").arg(i, 2, 10, QLatin1Char('0'));
}

void addCall(TdmCmn& db, const QString& tel, const QDateTime& when, const QString& memo = {})
{
    // Every call added here is incoming ("着信") and has no memo unless one is given.
    TLog log;
    log.DT_FROM = when;
    log.TEL_NO = tel;
    log.TEL_TYPE = QStringLiteral("着信");
    log.TEL_MEMO = memo;
    db.InsertLog(log);
}

// Ten numbers with 10, 9, ... 1 calls on kDay; numbers 1 to 3 belong to one customer.
void fillTotals(TdmCmn& db)
{
    // Number i gets 11 - i calls, so the counts run 10, 9, …, 1 and add up to 55.
    for (int i = 1; i <= 10; ++i) {
        TTels t;
        t.TEL_NO = number(i);
        // Numbers 1 to 3 carry number(1) as their customer key, so that group totals 10 + 9 + 8 =
        // 27. Numbers 4 to 10 have an empty key and total 7 + 6 + … + 1 = 28.
        t.CUST_TEL_NON = i <= 3 ? number(1) : QString();
        t.CALLER = QStringLiteral("番号%1").arg(i);
        db.InsertTels(t);
        // Call k of number i is at hour k, minute i, so all calls fall on kDay and no two share a
        // time.
        for (int k = 0; k < 11 - i; ++k)
            addCall(db, number(i), QDateTime(kDay, QTime(k, i)));
    }
    // The customer row is keyed on number(1), matching the key given to numbers 1 to 3.
    TCust c;
    c.CUST_TEL = number(1);
    c.CUST_TEL_NON = number(1);
    c.CUST_NAME = QStringLiteral("山田商店");
    db.InsertCustData(c);
}

// The PDF's text, one entry per page.
QStringList pdfPages(const QString& path)
{
    // With -layout and "-" as output, the text goes to standard output with columns kept apart by
    // spaces.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // On timeout the list is empty, so the page-count checks fail instead of reading half a file.
    if (!p.waitForFinished(30000))
        return {};
    // pdftotext ends each page with a form feed, so the split leaves one empty entry after the
    // last page.
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    // Blank trailing entries are dropped so that size() equals the real page count.
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The words of each non-empty line of a page.
QList<QStringList> pageLines(const QString& page)
{
    QList<QStringList> out;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        // simplified() collapses the layout spacing, so each column cell becomes one word.
        // Dropping empty lines makes index 0 the title, 1 the date and page line, and 2 the
        // headings.
        const QStringList words = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty())
            out << words;
    }
    return out;
}

} // namespace

class TstOutputWindows : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<DataSandbox> m_box;
    std::unique_ptr<TdmCmn> m_db;

    void freshDatabase()
    {
        // The database handle is released before the sandbox that opened it is destroyed.
        m_db.reset();
        m_box.reset(); // its prompter scope ends before the next one begins
        m_box = std::make_unique<DataSandbox>();
        // Each test slot starts from a new sandbox with an upgraded database, so rows and saved
        // choices never carry over between tests.
        m_db = m_box->openUpgraded();
    }

    int logRows()
    {
        // Reads column N of the first result row, so the count always covers the whole LOG table.
        return m_db->query(QStringLiteral("select count(*) as N from LOG")).toInt(0, "N");
    }

private Q_SLOTS:
    void initTestCase()
    {
        RibbotaApplication::applyJapaneseFont();
        // The PDF checks all depend on pdftotext, so its absence stops the run here with a clear
        // message.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext (poppler-utils) is needed");
    }
    void init() { freshDatabase(); }

    // Opens on this month, deletes the typed months, refuses a wrong year with the focus on it;
    // the question starts on No, and Esc closes the window without asking.
    void deleteWindow()
    {
        // These four calls bracket April to June 2010: the last second of March, the first instant
        // of April, the last second of June and the first of July. Deleting 04 to 06 removes only
        // the middle two.
        addCall(*m_db, number(1), QDateTime(QDate(2010, 3, 31), QTime(23, 59, 59)));
        addCall(*m_db, number(1), QDateTime(QDate(2010, 4, 1), QTime(0, 0)));
        addCall(*m_db, number(1), QDateTime(QDate(2010, 6, 30), QTime(23, 59, 59)));
        addCall(*m_db, number(1), QDateTime(QDate(2010, 7, 1), QTime(0, 0)));
        TfrmDelete w(*m_db);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QDate today = QDate::currentDate();
        QCOMPARE(w.EdtFromYear->text(), today.toString(QStringLiteral("yyyy")));
        QCOMPARE(w.BoxToMon->currentText(), today.toString(QStringLiteral("MM")));
        QCOMPARE(w.BoxFromMon->count(), 12);
        QTRY_VERIFY(w.EdtFromYear->hasFocus());

        QSignalSpy deleted(&w, &TfrmDelete::historyDeleted);
        auto& p = m_box->prompter();
        w.EdtFromYear->clear();
        type(w.EdtFromYear, QStringLiteral("2010"));
        w.BoxFromMon->setCurrentText(QStringLiteral("04"));
        w.EdtToYear->clear();
        type(w.EdtToYear, QStringLiteral("2010"));
        w.BoxToMon->setCurrentText(QStringLiteral("06"));
        shoot(&w, QStringLiteral("delete"));
        // The scripted prompter answers Yes to the deletion question.
        p.answers = {PromptAnswer::Yes};
        QTest::mouseClick(w.btnOk, Qt::LeftButton);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(logRows(), 2);
        QCOMPARE(p.texts().last(), HistoryDelete::kDone);
        // Whichever question was shown must have offered No as its starting answer.
        for (const ScriptedPrompter::Shown& shown : p.shown) {
            if (shown.text == HistoryDelete::kQuestion)
                QCOMPARE(shown.start, PromptDefault::Cautious);
        }
        // A successful deletion leaves the window open.
        QVERIFY(w.isVisible());

        p.clear();
        w.EdtFromYear->clear();
        type(w.EdtFromYear, QStringLiteral("abc"));
        // Focus is moved away so that the check at 316 proves the window puts it back on the bad
        // year.
        w.EdtToYear->setFocus();
        p.answers = {PromptAnswer::Yes};
        QTest::mouseClick(w.btnOk, Qt::LeftButton);
        // The question comes before the year is checked, so even with Yes queued the result is the
        // question and then kBadFrom, with nothing deleted.
        QCOMPARE(p.texts(), (QStringList{HistoryDelete::kQuestion, HistoryDelete::kBadFrom}));
        QVERIFY(w.EdtFromYear->hasFocus());
        QCOMPARE(deleted.count(), 1);

        p.clear();
        p.answers = {PromptAnswer::Yes};
        // A Yes is queued but Esc must not use it: no prompt appears and both remaining rows
        // survive.
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(p.texts(), QStringList{});
        QVERIFY(!w.isVisible());
        QCOMPARE(logRows(), 2);
    }

    // The real question box: いいえ is its default button, so Enter keeps the calls.
    void deleteQuestionStartsOnNo()
    {
        // One minute ago falls in the current month, which is the range the window opens on.
        addCall(*m_db, number(1), QDateTime::currentDateTime().addSecs(-60));
        GuiPrompter gui;
        // While the scope lives, prompts go to the GUI prompter, so a real QMessageBox appears.
        PrompterScope scope(&gui);
        TfrmDelete w(*m_db);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QString defaultButton;
        const auto watch = onQuestionBox([&](QMessageBox* box) {
            defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
            shoot(box, QStringLiteral("delete-question"));
            // Return triggers the box's default button, so a surviving row proves that button was
            // No.
            QTest::keyClick(box, Qt::Key_Return);
        });
        QTest::mouseClick(w.btnOk, Qt::LeftButton);
        QCOMPARE(defaultButton, QStringLiteral("いいえ(&N)"));
        QCOMPARE(logRows(), 1);
    }

    // The main window's button: the day's calls deleted, the call log reloaded, the number
    // and the name cleared.
    void mainWindowDeletes()
    {
        // Closes the per-test handle; this test works on the rig's own database.
        m_db.reset();
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        w.show();
        addCall(*rig.db, number(1), QDateTime::currentDateTime().addSecs(-60));
        // The call was added after the window was shown, so the call log is reloaded before it is
        // checked.
        w.RefreshTables(TUpTable::of({0}));
        QVERIFY(w.logModel()->isDataRow(0));
        w.edtCall->setText(number(1));
        w.pnlCallName->setText(QStringLiteral("番号1"));
        // Answers are used in order: Yes for the question, then Ok for the message that follows.
        rig.prompter.answers = {PromptAnswer::Yes, PromptAnswer::Ok};
        // BitDelete opens the delete window modally, so the handler must click OK and then close
        // it, or the click at 367 would not return.
        whenModal([](QWidget* d) {
            auto* del = qobject_cast<TfrmDelete*>(d);
            QVERIFY(del);
            QTest::mouseClick(del->btnOk, Qt::LeftButton);
            QTest::mouseClick(del->btnClose, Qt::LeftButton);
        });
        QTest::mouseClick(w.BitDelete, Qt::LeftButton);
        QCOMPARE(rig.db->query(QStringLiteral("select count(*) as N from LOG")).toInt(0, "N"), 0);
        QVERIFY(!w.logModel()->isDataRow(0));
        QCOMPARE(w.edtCall->text(), QString());
        QCOMPARE(w.pnlCallName->text(), QString());
    }

    // The control rules and the saved choices.
    void totalWindowRules()
    {
        fillTotals(*m_db);
        {
            TfrmTotal w(*m_db, kDay, false);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.dtpFrom->date(), kDay);
            QCOMPARE(w.dtpTo->date(), kDay);
            // Saved nothing yet: count per number, incoming, ten.
            QCOMPARE(w.cbxValue->currentText(), QStringLiteral("通話回数"));
            QCOMPARE(w.cbxItem->currentIndex(), 0);
            QVERIFY(w.gbxTel->isVisible());
            QVERIFY(!w.gbxCust->isVisible());
            QVERIFY(w.rabTelAll->isChecked());
            QVERIFY(!w.rabTelOne->isEnabled());
            QVERIFY(!w.edtTelNum->isEnabled());
            QCOMPARE(w.edtTelNum->value(), 10);
            QVERIFY(w.pnlPort->isHidden());
            // Turning on the top-rows choice is what enables the count field.
            w.cbxTelAll->click();
            QVERIFY(w.edtTelNum->isEnabled());

            w.cbxItem->setCurrentIndex(1);
            QVERIFY(w.gbxCust->isVisible());
            QVERIFY(!w.gbxTel->isVisible());

            // Listing: per number only, individual numbers allowed, no top rows.
            w.cbxValue->setCurrentIndex(0);
            QCOMPARE(w.cbxItem->currentIndex(), 0);
            QVERIFY(!w.cbxItem->isEnabled());
            QVERIFY(!w.cbxTelAll->isEnabled());
            QVERIFY(!w.cbxTelAll->isChecked());
            QVERIFY(w.edtTelTel->isEnabled());
            // Typing a number switches to the single-number choice and looks up its name in the
            // phone book.
            type(w.edtTelTel, number(2));
            QVERIFY(w.rabTelOne->isChecked());
            QCOMPARE(w.pnlTelName->text(), QStringLiteral("番号2"));
            shoot(&w, QStringLiteral("total-list"));
            // These choices are what 424 to 428 expect to find saved: value 1, item 1, customer
            // top on with 3, and kubun button 2.
            w.cbxValue->setCurrentIndex(1);
            w.cbxItem->setCurrentIndex(1);
            w.cbxCustAll->click();
            w.edtCustNum->setValue(3);
            w.kubunButtons->button(2)->click();
            shoot(&w, QStringLiteral("total-customer"));
            QTest::mouseClick(w.btnClose, Qt::LeftButton);
        }
        // Each read opens the file anew, so the values come from disk and not from the closed
        // window.
        const auto saved = [](const char* key) {
            return IniFile(iniFile().path())
                .readString(QStringLiteral("TOTAL"), QLatin1String(key));
        };
        QCOMPARE(saved("VALUE"), QStringLiteral("1"));
        QCOMPARE(saved("ITEM"), QStringLiteral("1"));
        QCOMPARE(saved("KUBUN"), QStringLiteral("2"));
        QCOMPARE(saved("CUST_TOP"), QStringLiteral("1"));
        QCOMPARE(saved("CUST_NUM"), QStringLiteral("3"));
        TfrmTotal again(*m_db, kDay, true);
        // The window is never shown, so visibility is checked relative to the window itself.
        QVERIFY(again.gbxCust->isVisibleTo(&again));
        QVERIFY(again.cbxCustAll->isChecked());
        QCOMPARE(again.edtCustNum->value(), 3);
        QVERIFY(again.kubunButtons->button(2)->isChecked());
        QVERIFY(!again.pnlPort->isHidden());
        QVERIFY(!again.edtPort->isEnabled());
    }

    // OK with top 3: the preview opens; "PDFに保存" writes the ranking: title, labels, the
    // rows by total with "その他" placed by its sum, and "合計：" with the sum of all.
    void rankingThroughPreview_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("sum");
        // With top 3 per number, numbers 1 to 3 keep their rows (10, 9, 8) and numbers 4 to 10
        // fold into その他 with 28. Because 28 is larger than 10, その他 is ranked first.
        QTest::newRow("per number")
            << 0 << QStringList{"発着信電話番号別", "NO", "電話番号", "名前", "通話回数[回]"}
            << QStringList{"1 - その他 28", "2 0300000001 番号1 10", "3 0300000002 番号2 9",
                           "4 0300000003 番号3 8"}
            << "55";
        // Only two customer groups exist: 28 for the keyless numbers and 27 for the 山田 group.
        QTest::newRow("per customer")
            << 1
            << QStringList{"顧客別", "NO", "代表電話番号", "顧客名", "通話回数[回]"}
            // The group without a representative number: its full-width space key reads as
            // a blank.
            << QStringList{"1 番号9 28", "2 0300000001 番号3 27"} << "55";
    }
    void rankingThroughPreview()
    {
        QFETCH(int, item);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, rows);
        QFETCH(QString, sum);
        fillTotals(*m_db);
        TfrmTotal w(*m_db, kDay, false);
        w.cbxItem->setCurrentIndex(item);
        // Per number, the top choice is on, so the limit of 3 applies. Per customer it is left
        // off, and both groups print.
        QCheckBox* top = item == 0 ? w.cbxTelAll : w.cbxCustAll;
        top->setChecked(item == 0);
        (item == 0 ? w.edtTelNum : w.edtCustNum)->setValue(3);
        w.show();
        const QString pdf = m_box->env().root() + QStringLiteral("/ranking.pdf");
        // The queued path answers the save-file prompt that the savePdf action raises.
        m_box->prompter().paths = {pdf};
        bool previewed = false;
        whenModal([&](QWidget* d) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(d);
            QVERIFY(preview);
            QCOMPARE(preview->windowTitle(), QStringLiteral("印刷プレビュー"));
            auto* save = preview->findChild<QAction*>(QStringLiteral("savePdf"));
            QVERIFY(save);
            QCOMPARE(save->text(), QStringLiteral("PDFに保存"));
            preview->resize(900, 700);
            shoot(preview, QStringLiteral("preview-%1").arg(item));
            save->trigger();
            previewed = true;
            // Rejecting closes the preview, so the click at 487 returns.
            preview->reject();
        });
        QTest::mouseClick(w.btnPrint, Qt::LeftButton);
        // Fails if the print button never opened a preview.
        QVERIFY(previewed);
        const QStringList pages = pdfPages(pdf);
        QCOMPARE(pages.size(), 1);
        const QList<QStringList> lines = pageLines(pages[0]);
        QCOMPARE(lines[0], QStringList{labels[0]});
        QVERIFY(lines[1].contains(QStringLiteral("ページ")));
        QCOMPARE(lines[2], labels.mid(1));
        QStringList body;
        // The body runs from the line after the headings up to, but not including, the final total
        // line.
        for (int i = 3; i < lines.size() - 1; ++i)
            body << lines[i].join(QLatin1Char(' '));
        QCOMPARE(body, rows);
        QCOMPARE(lines.last(), (QStringList{"合計：", sum}));
    }

    // The call list on landscape pages: every page repeats the title and the headings; the
    // memo is printed on one line.
    void callListPages()
    {
        TTels t;
        t.TEL_NO = number(1);
        t.CALLER = QStringLiteral("山田");
        m_db->InsertTels(t);
        for (int k = 0; k < 90; ++k)
            addCall(*m_db, number(1), QDateTime(kDay, QTime(8, 0).addSecs(k * 60)),
                    k == 0 ? QStringLiteral("見積もり\r\n送付済み") : QString());
        // Value 0 drives the listing directly through CallTotals, without the window.
        TotalsChoice c;
        c.value = 0;
        c.from = kDay;
        c.to = kDay;
        CallTotals totals(*m_db);
        TotalsReport report;
        QVERIFY(totals.btnPrintClick(c, report));
        const QString pdf = m_box->env().root() + QStringLiteral("/list.pdf");
        // A fixed print time makes the second line of each page exactly "2024/06/10 17:30:00 n
        // ページ".
        QVERIFY(TotalsPrinter(report, QDateTime(kDay, QTime(17, 30))).savePdf(pdf));
        const QString shots = qEnvironmentVariable("RIBBOTA_SHOTS");
        if (!shots.isEmpty())
            QFile::copy(pdf, shots + QStringLiteral("/call-list.pdf"));
        const QStringList pages = pdfPages(pdf);
        // Ninety one-minute calls on landscape pages need at least three pages.
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        int rows = 0;
        for (int i = 0; i < pages.size(); ++i) {
            const QList<QStringList> lines = pageLines(pages[i]);
            QCOMPARE(lines[0], QStringList{"発着信電話番号別"});
            QCOMPARE(lines[1],
                     (QStringList{"2024/06/10", "17:30:00", QString::number(i + 1), "ページ"}));
            QCOMPARE(lines[2], (QStringList{"発着信日時", "電話番号", "名前", "発着信区分",
                                            "ポート", "メモ"}));
            // Each page has three heading lines. A total of 90 body lines shows that no call was
            // lost or repeated across page breaks, and that the two-line memo took a single line.
            rows += lines.size() - 3;
        }
        QCOMPARE(rows, 90);
        const QStringList first = pageLines(pages[0])[3];
        // The memo's CRLF is removed, so "見積もり" and "送付済み" print joined as one word.
        QCOMPARE(first, (QStringList{"2024/06/10", "08:00:00", number(1), "山田", "着信", "0",
                                     "見積もり送付済み"}));
    }
};

QTEST_MAIN(TstOutputWindows)
#include "tst_outputwindows.moc"
