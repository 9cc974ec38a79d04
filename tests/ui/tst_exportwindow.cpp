// The export window driven through its controls, the file read back and compared with what the
// export-data command writes for the same choices; the command's exit status and messages; the
// main window's button. With RIBBOTA_SHOTS set to a folder, the window is saved there idle and
// while it writes.

#include "MainWindowRig.h"
#include "WindowDriving.h"
#include "app/Config.h"
#include "app/RegistrySettings.h"
#include "ui/main/TfrmMain.h"
#include "ui/output/TfrmExport.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

// Tests the export window and the export-data command. Each test slot builds its own Rig: a fresh
// database filled by addData, an empty output folder, and a prompter whose recorded messages start
// empty. A window test drives TfrmExport through QTest clicks and typing, then compares every
// message the prompter recorded. Before the database file is handed to export-data through
// runTool, the rig's own connection is closed. The window's file and the command's file are then
// compared byte for byte.
Q_DECLARE_METATYPE(ExportKind)

namespace {

// Configuration text every Rig starts from; Rig also sets gConfig.useAccept itself once the tables
// exist.
const QString kIni = QStringLiteral("[BASIC]\nUSE_ACCEPT=1\n");

// An unreadable or absent file reads as "<missing>", so comparisons show a plain value and
// command() can check for this marker to prove no file was left behind.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// On an open failure QVERIFY returns from this helper only; the failure is recorded, but the
// calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// status keeps -1 when the process times out or does not exit normally; out and err then stay
// empty.
struct ToolRun
{
    int status = -1;
    QString out, err;
};

// Runs export-data from the build folder and waits at most 60 seconds; on a timeout the default
// ToolRun is returned without reading any output.
ToolRun runTool(const QStringList& args)
{
    QProcess p;
    p.start(TestEnv::buildDir() + QStringLiteral("/export-data"), args);
    ToolRun r;
    if (!p.waitForFinished(60000))
        return r;
    // An exit code counts only after a normal exit, so a crash reports -1 and not a stray code.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Calls on two days, a reception record, a customer with a memo of two lines, a phone book
// entry of characters Shift-JIS has only in its Windows form.
void addData(TdmCmn& dm)
{
    FbConnection& db = dm.connection();
    // Both call rows share this statement; only the first has a memo, which holds a line break and
    // quotes, so the line-break option and CSV quoting both affect the output.
    const QString log = QStringLiteral("insert into LOG (LOG_NO, DT_FROM, TEL_NO, TEL_TYPE, "
                                       "PORT_NO, TEL_MEMO) values (?, ?, ?, ?, ?, ?)");
    // 2010/04/01 and 2010/04/02 both fall inside the April period the tests pass as --from and
    // --to.
    db.execute(log, {1, QDateTime(QDate(2010, 4, 1), QTime(9, 0)), QStringLiteral("0311112222"),
                     QStringLiteral("着信"), 1234, QStringLiteral("折り返し\r\n\"至急\"")});
    db.execute(log, {2, QDateTime(QDate(2010, 4, 2), QTime(10, 0)), QStringLiteral("0311112222"),
                     QStringLiteral("発信"), 1234, QVariant()});
    // The TELS row uses the same number as the call rows.
    db.execute(QStringLiteral("insert into TELS (TEL_NO, CUST_TEL_NON, CALLER, READ_NAME) values "
                              "(?, ?, ?, ?)"),
               {QStringLiteral("0311112222"), QStringLiteral("0311112222"),
                QStringLiteral("～－①髙﨑ﾀﾞﾐｰ"), QStringLiteral("たかさき")});
    // OTHERS holds a CRLF, so the customer export differs depending on whether line breaks are
    // kept or removed.
    db.execute(QStringLiteral("insert into CUSTOMER (CUST_NO, CUST_NAME, CUST_TEL, OTHERS) "
                              "values (1, '髙﨑商店', '03-1111-2222', ?)"),
               {QStringLiteral("一行目\r\n二行目")});
    // Dated inside the April period and tied through CUST_NO 1 to the customer inserted above.
    db.execute(QStringLiteral("insert into ACCEPT_T (ACT_NO, ACT_DT, TITLE, CONTENT, CUST_NO) "
                              "values (1, '2010/04/01 09:01:00', '見積', ?, 1)"),
               {QStringLiteral("来週\r\nまでに")});
}

} // namespace

// Every slot makes a new Rig, so rows and slots share nothing but the global config and the stored
// window settings.
class TstExportWindow : public QObject
{
    Q_OBJECT

    struct Rig
    {
        Rig() : main(kIni)
        {
            // The first start's question about reception records answered yes.
            main.prompter.defaultAnswer = PromptAnswer::Yes;
            // InitTables asks its question through the prompter; the default must be Yes before
            // this call.
            QVERIFY(main.db->InitTables());
            // Back to No, so any question a test did not plan for is declined.
            main.prompter.defaultAnswer = PromptAnswer::No;
            gConfig.useAccept = true;
            addData(*main.db);
            // The output folder sits under the environment root; pathMessages depends on that to
            // resolve the relative path "out/../out/a.txt".
            dir = main.env.root() + QStringLiteral("/out");
            QDir().mkpath(dir);
            // Tests compare the full list of prompter texts, so the messages from setup must not
            // be counted.
            main.prompter.clear();
        }
        // The database file handed to export-data as --db.
        QString dbPath() const { return main.env.root() + QStringLiteral("/RIBBODB.FDB"); }
        MainWindowRig main;
        QString dir;
    };

    // Indexed by ExportKind's value; the order here must match the other two helpers: calls,
    // reception, customers, phone book.
    static QWidget* tabOf(TfrmExport& w, ExportKind kind)
    {
        QWidget* tabs[] = {w.tabTel, w.tabTai, w.tabCust, w.tabTels};
        return tabs[static_cast<int>(kind)];
    }
    static QLineEdit* pathOf(TfrmExport& w, ExportKind kind)
    {
        QLineEdit* edits[] = {w.EdtPath, w.EdtTaiPath, w.EdtCustPath, w.EdtTelsPath};
        return edits[static_cast<int>(kind)];
    }
    // The phone book tab has no line-break box, so callers must check for nullptr.
    static QCheckBox* optionOf(TfrmExport& w, ExportKind kind)
    {
        QCheckBox* boxes[] = {w.cbxDelCrlfTel, w.cbxDelCrlfTai, w.cbxDelCrlfCust, nullptr};
        return boxes[static_cast<int>(kind)];
    }
    // Clears the edit and then types the path key by key, so the window sees a typed path;
    // keptBetweenRuns depends on typed paths being treated differently from chosen ones.
    static void setPath(QLineEdit* e, const QString& path)
    {
        e->selectAll();
        e->del();
        type(e, path);
    }

private Q_SLOTS:
    // Each tab's file is the one export-data writes for the same choices.
    void sameFileAsTheCommand_data()
    {
        QTest::addColumn<ExportKind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("delCrlf");
        QTest::addColumn<QStringList>("toolArgs");
        // The same period the window uses: its from-date comes from the constructor and its
        // to-dates are set below.
        const QStringList april = {"--from", "2010/04/01", "--to", "2010/04/30"};
        QTest::newRow("calls, line breaks removed")
            << ExportKind::Calls << "calls.csv" << true
            << QStringList{"--kind", "calls"} + april + QStringList{"--no-crlf"};
        QTest::newRow("calls, line breaks kept")
            << ExportKind::Calls << "calls.txt" << false << QStringList{"--kind", "calls"} + april;
        QTest::newRow("reception")
            << ExportKind::Accepts << "acc.csv" << true
            << QStringList{"--kind", "accepts"} + april + QStringList{"--no-crlf"};
        QTest::newRow("customers, line breaks kept")
            << ExportKind::Customers << "cust.csv" << false << QStringList{"--kind", "customers"};
        QTest::newRow("phone book")
            << ExportKind::PhoneBook << "tels.csv" << true << QStringList{"--kind", "phonebook"};
    }

    void sameFileAsTheCommand()
    {
        QFETCH(ExportKind, kind);
        QFETCH(QString, name);
        QFETCH(bool, delCrlf);
        QFETCH(QStringList, toolArgs);
        Rig rig;
        // For example, rig.dir/calls.csv; the command's copy is written beside it as
        // tool-calls.csv.
        const QString mine = rig.dir + QLatin1Char('/') + name;
        {
            // The window lives in a block so it is destroyed before its database connection is
            // closed for the command.
            TfrmExport w(*rig.main.db, QDate(2010, 4, 1));
            w.show();
            w.PageControl1->setCurrentWidget(tabOf(w, kind));
            // Both to-dates are set whatever the tab is; the tabs without a period ignore them.
            w.dtToTel->setDate(QDate(2010, 4, 30));
            w.dtToTai->setDate(QDate(2010, 4, 30));
            setPath(pathOf(w, kind), mine);
            // Clicked only when the box differs from the wanted state, because the box starts from
            // stored settings.
            if (QCheckBox* option = optionOf(w, kind); option && option->isChecked() != delCrlf)
                QTest::mouseClick(option, Qt::LeftButton);
            // Names the shot after the file's stem, for example "export-calls"; both calls rows
            // share that name.
            shoot(&w, QStringLiteral("export-") + name.section(QLatin1Char('.'), 0, 0));
            QTest::mouseClick(w.btnOk, Qt::LeftButton);
            // Exactly one message, the done text with the full path, proves the export ran with no
            // question asked.
            QCOMPARE(rig.main.prompter.texts(),
                     QStringList{DataExport::kDone + QStringLiteral("\r\n") + mine});
            QVERIFY(w.btnOk->isEnabled());
            QVERIFY(w.ProgressBar1->isHidden());
        }
        const QString theirs = rig.dir + QStringLiteral("/tool-") + name;
        rig.main.db->disconnect(); // the embedded engine lets one process open the file
        const ToolRun r =
            runTool(QStringList{"--db", rig.dbPath()} + toolArgs + QStringList{theirs});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.status, 0);
        QCOMPARE(readFile(mine), readFile(theirs));
        QVERIFY(readFile(mine).count("\r\n") >= 2); // rows below the header
    }

    // The path checks put the focus into the path; a workbook gets .xlsx and is named.
    void pathMessages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("focusOnPath");
        // "DIR" stands for the rig's output folder and is replaced in both the path and the
        // expected message.
        QTest::newRow("empty") << ""
                               << "出力先を入力してください。" << true;
        QTest::newRow("missing folder") << "DIR/none/a.csv"
                                        << "出力先ディレクトリが見つかりません。" << true;
        QTest::newRow("no extension") << "DIR/a"
                                      << "拡張子を入力してください。" << true;
        QTest::newRow("text") << "DIR/a.csv" << DataExport::kDone + QStringLiteral("\r\nDIR/a.csv")
                              << false;
        // Typed relative to the working folder (the data folder in the tests): named in full.
        QTest::newRow("relative") << "out/../out/a.txt"
                                  << DataExport::kDone + QStringLiteral("\r\nDIR/a.txt") << false;
        // The written name gets .xlsx in place of .xls, and the message names that file.
        QTest::newRow("workbook") << "DIR/book.xls"
                                  << DataExport::kDone + QStringLiteral("\r\nDIR/book.xlsx")
                                  << false;
    }

    void pathMessages()
    {
        QFETCH(QString, path);
        QFETCH(QString, message);
        QFETCH(bool, focusOnPath);
        Rig rig;
        TfrmExport w(*rig.main.db, QDate(2010, 4, 1));
        w.show();
        // replace changes the fetched copy, which is then typed into the calls path.
        setPath(w.EdtPath, path.replace(QStringLiteral("DIR"), rig.dir));
        // Focus starts away from the path, so focus on the path afterwards can only come from the
        // check.
        w.btnOk->setFocus();
        const QString before = QDir::currentPath();
        // With the root as working folder, "out/../out/a.txt" resolves to root/out/a.txt, which is
        // rig.dir/a.txt.
        QDir::setCurrent(rig.main.env.root());
        QTest::mouseClick(w.btnOk, Qt::LeftButton);
        // Restored straight after the click, before any comparison can end the slot early.
        QDir::setCurrent(before);
        QCOMPARE(rig.main.prompter.texts(),
                 QStringList{message.replace(QStringLiteral("DIR"), rig.dir)});
        QCOMPARE(w.focusWidget() == w.EdtPath, focusOnPath);
    }

    // A path chosen with "参照..." is kept, a typed one is not; the line-break options are kept
    // when the window closes.
    void keptBetweenRuns()
    {
        Rig rig;
        const QString chosen = rig.dir + QStringLiteral("/chosen");
        // Queued answer for the file dialog behind the 参照 button; the window adds ".txt".
        rig.main.prompter.paths << chosen;
        {
            TfrmExport w(*rig.main.db, QDate(2010, 4, 1));
            w.PageControl1->setCurrentWidget(w.tabTai);
            QTest::mouseClick(w.btnRefTai, Qt::LeftButton);
            QCOMPARE(w.EdtTaiPath->text(), chosen + QStringLiteral(".txt"));
            // The typed path replaces the chosen one in the edit, but only the chosen one is
            // stored.
            setPath(w.EdtTaiPath, rig.dir + QStringLiteral("/typed.csv"));
            // The box starts checked, so this click unchecks it; the tab for calls stays checked.
            QTest::mouseClick(w.cbxDelCrlfTai, Qt::LeftButton);
        }
        // Read after the block has destroyed the window, which is when the settings are written.
        const RegistrySettings s = RegistryStore::read(RegistrySettings{}.width);
        QCOMPARE(s.expTaiPath, chosen + QStringLiteral(".txt"));
        QVERIFY(!s.exportDelCrlfTai);
        QVERIFY(s.exportDelCrlfTel);
        TfrmExport again(*rig.main.db, QDate(2010, 4, 1));
        QCOMPARE(again.EdtTaiPath->text(), chosen + QStringLiteral(".txt"));
        QVERIFY(!again.cbxDelCrlfTai->isChecked());
        QVERIFY(again.cbxDelCrlfTel->isChecked());
    }

    // Stopping while the file is written leaves the old file; the buttons come back.
    void stopKeepsTheOldFile()
    {
        Rig rig;
        const QString path = rig.dir + QStringLiteral("/calls.csv");
        // Known old content, so a stopped run can be shown to have left the file untouched.
        writeFile(path, "old");
        TfrmExport w(*rig.main.db, QDate(2010, 4, 1));
        w.show();
        setPath(w.EdtPath, path);
        bool sawRunning = false;
        // The click below returns only after the export ends, so this zero timer can fire only
        // inside the run; it records that the window is busy, then presses stop.
        QTimer::singleShot(0, &w, [&] {
            sawRunning = w.running() && !w.btnOk->isEnabled() && w.ProgressBar1->isVisible();
            shoot(&w, QStringLiteral("export-running"));
            QTest::mouseClick(w.btnStop, Qt::LeftButton);
        });
        QTest::mouseClick(w.btnOk, Qt::LeftButton);
        QVERIFY(sawRunning);
        // A stopped run shows no message at all.
        QCOMPARE(rig.main.prompter.texts(), QStringList());
        QCOMPARE(readFile(path), QByteArray("old"));
        QVERIFY(w.btnOk->isEnabled());
        QVERIFY(w.btnClose->isEnabled());
        QVERIFY(w.ProgressBar1->isHidden());
    }

    // The phone book asks before it replaces a file, then about the values Shift-JIS lacks.
    void questions_data()
    {
        QTest::addColumn<QList<PromptAnswer>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QByteArray>("startsWith");
        // Cancel at the replace question ends things after one question, with the old file kept.
        QTest::newRow("keep the old file")
            << QList<PromptAnswer>{PromptAnswer::Cancel} << 1 << QByteArray("old");
        // Replace accepted but UTF-8 refused: two questions, and the old file is still there.
        QTest::newRow("no UTF-8") << QList<PromptAnswer>{PromptAnswer::Ok, PromptAnswer::Cancel}
                                  << 2 << QByteArray("old");
        // Both accepted: the done message follows and the file begins with the UTF-8 byte order
        // mark.
        QTest::newRow("UTF-8") << QList<PromptAnswer>{PromptAnswer::Ok, PromptAnswer::Ok} << 3
                               << QByteArray("\xEF\xBB\xBF");
    }

    void questions()
    {
        QFETCH(QList<PromptAnswer>, answers);
        QFETCH(int, questions);
        QFETCH(QByteArray, startsWith);
        Rig rig;
        // A name with a character that has no Shift-JIS form, which brings up the second question.
        rig.main.db->connection().execute(
            QStringLiteral("insert into TELS (TEL_NO, CALLER) values ('0900', ?)"),
            {QStringLiteral("𠮷野")});
        const QString path = rig.dir + QStringLiteral("/tels.csv");
        writeFile(path, "old");
        // Answers are given in the order the questions come.
        rig.main.prompter.answers = answers;
        TfrmExport w(*rig.main.db, QDate(2010, 4, 1));
        w.PageControl1->setCurrentWidget(w.tabTels);
        setPath(w.EdtTelsPath, path);
        QTest::mouseClick(w.btnOk, Qt::LeftButton);
        const QStringList shown = rig.main.prompter.texts();
        // The full sequence; each row expects only its first questions entries.
        const QStringList asked = {
            QStringLiteral("同名のファイルが存在します。削除してよろしいですか？"),
            DataExport::utf8Question(1, {{2, QStringLiteral("名前"), QStringLiteral("𠮷")}}),
            DataExport::kDone + QStringLiteral("\r\n") + path + QStringLiteral("（UTF-8）")};
        QCOMPARE(shown, asked.mid(0, questions));
        QVERIFY(readFile(path).startsWith(startsWith));
    }

    // The command's exit status and its messages.
    void command_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        // "OUT" stands for the rig's output folder in every argument.
        QTest::newRow("written") << QStringList{"--kind", "phonebook", "OUT/a.csv"} << 0 << "";
        QTest::newRow("workbook") << QStringList{"--kind", "customers", "OUT/a.XLS"} << 0 << "";
        // Usage errors end with status 2; failures during the run end with status 1.
        QTest::newRow("no kind") << QStringList{"OUT/a.csv"} << 2 << "使い方";
        QTest::newRow("unknown kind") << QStringList{"--kind", "x", "OUT/a.csv"} << 2 << "使い方";
        // Only --from is given, so the calls export refuses for lack of a full period.
        QTest::newRow("period missing")
            << QStringList{"--kind", "calls", "--from", "2010/04/01", "OUT/a.csv"} << 2
            << "期間を --from yyyy/mm/dd --to yyyy/mm/dd で指定してください。";
        QTest::newRow("no folder") << QStringList{"--kind", "phonebook", "OUT/x/a.csv"} << 1
                                   << "出力先ディレクトリが見つかりません。";
        // A value without a Shift-JIS form: the run ends and names it, unless told otherwise.
        QTest::newRow("no Shift-JIS form")
            << QStringList{"--kind", "phonebook", "OUT/sjis.csv", "--add", "𠮷野"} << 1
            << "Shift-JISで表せない文字を含む値が1件あるため、出力しませんでした。\n"
               "データの2行目「名前」の「𠮷」";
        QTest::newRow("no Shift-JIS form, cp932")
            << QStringList{"--kind",       "phonebook", "--encoding", "cp932",
                           "OUT/sjis.csv", "--add",     "𠮷野"}
            << 1 << "Shift-JISで表せない文字を含む値が1件あるため";
        QTest::newRow("no Shift-JIS form, auto")
            << QStringList{"--kind",       "phonebook", "--encoding", "auto",
                           "OUT/sjis.csv", "--add",     "𠮷野"}
            << 0 << "警告: Shift-JISで表せない文字を含む値が1件あるため、UTF-8";
        QTest::newRow("no Shift-JIS form, utf8")
            << QStringList{"--kind",       "phonebook", "--encoding", "utf8",
                           "OUT/sjis.csv", "--add",     "𠮷野"}
            << 0 << "";
        // Each character here has a Shift-JIS form, so the file stays Shift-JIS and no warning is
        // printed.
        QTest::newRow("JIS forms stay Shift-JIS")
            << QStringList{"--kind", "phonebook", "OUT/sjis.csv", "--add", "10〜12時−5"} << 0 << "";
        QTest::newRow("unknown encoding")
            << QStringList{"--kind", "phonebook", "--encoding", "sjis", "OUT/a.csv"} << 2
            << "使い方";
        // The database file does not exist, so the run fails with status 1.
        QTest::newRow("no database")
            << QStringList{"--db", "OUT/none.fdb", "--kind", "phonebook", "OUT/a.csv"} << 1
            << "データ出力に失敗しました。";
    }

    void command()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        Rig rig;
        // "--add NAME": a phone book entry of that name, for the test only.
        if (const qsizetype at = args.indexOf(QStringLiteral("--add")); at >= 0) {
            rig.main.db->connection().execute(
                QStringLiteral("insert into TELS (TEL_NO, CALLER) values ('0900', ?)"),
                {args.at(at + 1)});
            // The option and its value are dropped, so export-data never sees them.
            args.remove(at, 2);
        }
        // Closed before the command opens the same file.
        rig.main.db->disconnect();
        for (QString& a : args)
            a.replace(QStringLiteral("OUT"), rig.dir);
        // Rows that name their own --db keep it; all others get the rig's database first.
        if (!args.contains(QStringLiteral("--db")))
            args = QStringList{"--db", rig.dbPath()} + args;
        const ToolRun r = runTool(args);
        QCOMPARE(r.status, status);
        // Only the start of stderr is compared, and the whole text is printed if it does not
        // match.
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.startsWith(err), qPrintable(r.err));
        if (status == 0)
            QVERIFY(r.out.startsWith(DataExport::kDone));
        // What --encoding asks for, and nothing left behind by a refused run.
        const QByteArray written = readFile(rig.dir + QStringLiteral("/sjis.csv"));
        if (args.contains(QStringLiteral("utf8")) || args.contains(QStringLiteral("auto")))
            QVERIFY(written.startsWith("\xEF\xBB\xBF"));
        else if (status == 0 && args.contains(rig.dir + QStringLiteral("/sjis.csv")))
            QVERIFY(written.contains("10\x81\x60"
                                     "12\x8E\x9E\x81\x7C"
                                     "5"));
        else
            QCOMPARE(written, QByteArray("<missing>"));
    }

    // The main window's button opens the window with the day of the call log.
    void mainWindowButton()
    {
        Rig rig;
        // The main window runs on the rig's center with no further options.
        TfrmMain main(*rig.main.center, {});
        main.DateTimePicker1->setDate(QDate(2010, 4, 2));
        QDate shownFrom, shownTo;
        // Runs once the export window opens modally; clicking close lets the modal call return.
        whenModal([&](QWidget* w) {
            auto* e = qobject_cast<TfrmExport*>(w);
            QVERIFY(e);
            // The from-date of the reception tab and the to-date of the calls tab both start at
            // the day chosen in the main window.
            shownFrom = e->dtFromTai->date();
            shownTo = e->dtToTel->date();
            e->btnClose->click();
        });
        main.BtnExport->click();
        QCOMPARE(shownFrom, QDate(2010, 4, 2));
        QCOMPARE(shownTo, QDate(2010, 4, 2));
    }
};

QTEST_MAIN(TstExportWindow)
#include "tst_exportwindow.moc"
