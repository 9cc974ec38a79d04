// The user manual from the windows: F1 in every window opens the page it names, the main
// window's ヘルプ button opens the contents, a desktop without a browser gets the file to open
// named, and every page's links and pictures lead somewhere.
//
// The browser is a stand-in xdg-open on PATH that writes down what it was asked to open.
// With RIBBOTA_MANUAL_SHOTS set to a folder, every window is also saved there as the picture
// its page shows (scripts/manual-shots.sh, so the manual's pictures are the real windows).
#include "MainWindowRig.h"
#include "WindowDriving.h"
#include "app/Globals.h"
#include "calls/CallCenter.h"
#include "records/CodeMaster.h"
#include "records/SearchDefinition.h"
#include "records/SettingsEdit.h"
#include "ui/accept/TfrmActSearch.h"
#include "ui/common/HelpLink.h"
#include "ui/common/RibbotaApplication.h"
#include "ui/customers/CustPages.h"
#include "ui/devices/TfrmEntryTelPort.h"
#include "ui/devices/TfrmMobileCheckInterval.h"
#include "ui/devices/TfrmMobileName.h"
#include "ui/devices/TfrmSerialDevices.h"
#include "ui/devices/TfrmSetTelPort.h"
#include "ui/links/TfrmInterface.h"
#include "ui/main/TfrmMain.h"
#include "ui/main/TfrmMemo.h"
#include "ui/output/TfrmDelete.h"
#include "ui/output/TfrmExport.h"
#include "ui/output/TfrmTotal.h"
#include "ui/phonebook/TfrmSearch.h"
#include "ui/phonebook/TfrmTels.h"
#include "ui/records/TfrmCodeMaster.h"
#include "ui/records/TfrmCustOption.h"
#include "ui/records/TfrmCustOptionEdit.h"
#include "ui/records/TfrmLogin.h"
#include "ui/records/TfrmSearchUser.h"
#include "ui/records/TfrmUser.h"
#include "ui/settings/TfrmSet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace {

// One value for each window that has a page and a picture in the manual; the three Main values are
// the main window with a different page brought forward.
enum class Window
{
    MainCalls,
    MainReception,
    MainCustomer,
    Memo,
    SetTelPort,
    EntryTelPort,
    MobileName,
    MobileCheckInterval,
    SerialDevices,
    Tels,
    Search,
    ActSearch,
    CodeMaster,
    CustOption,
    CustOptionEdit,
    User,
    SearchUser,
    Login,
    Settings,
    SettingsLink,
    Interface,
    Export,
    Total,
    Delete
};

// Every window with the page F1 opens and the picture that page shows.
const struct
{
    // The window that make builds for this row.
    Window w;
    // File in the help folder that F1 in this window must open.
    const char* page;
    // Picture name: the data row's name, the shot's file name, and the image the page must show as
    // images/<name>.png.
    const char* picture;
} kRows[] = {
    {Window::MainCalls, "calls.html", "main-calls"},
    {Window::MainReception, "reception.html", "main-reception"},
    {Window::MainCustomer, "customers.html", "main-customer"},
    {Window::Memo, "calls.html", "memo"},
    {Window::SetTelPort, "phones.html", "set-tel-port"},
    {Window::EntryTelPort, "phones.html", "entry-tel-port"},
    {Window::MobileName, "phones.html", "mobile-name"},
    {Window::MobileCheckInterval, "phones.html", "mobile-check-interval"},
    {Window::SerialDevices, "phones.html", "serial-devices"},
    {Window::Tels, "customers.html", "tels"},
    {Window::Search, "customers.html", "search"},
    {Window::ActSearch, "reception.html", "act-search"},
    {Window::CodeMaster, "masters.html", "code-master"},
    {Window::CustOption, "masters.html", "cust-option"},
    {Window::CustOptionEdit, "masters.html", "cust-option-edit"},
    {Window::User, "masters.html", "user"},
    {Window::SearchUser, "masters.html", "search-user"},
    {Window::Login, "masters.html", "login"},
    {Window::Settings, "settings.html", "settings"},
    {Window::SettingsLink, "settings.html", "settings-link"},
    {Window::Interface, "links.html", "interface"},
    {Window::Export, "export.html", "export"},
    {Window::Total, "totals.html", "total"},
    {Window::Delete, "delete.html", "delete"},
};

// The sample customer's number, also used to open that customer's tab in the main window.
const QString kCustomerTel = QStringLiteral("0312345678");

// A day with a few calls and one customer, so that the pictures show what a user sees.
void fillSampleDay(MainWindowRig& rig)
{
    QString why;
    // InitTables may ask about upgrading the schema; Yes lets it go ahead, and No afterwards
    // declines later questions, while a failed upgrade stops the whole run because no picture
    // could be made.
    rig.prompter.defaultAnswer = PromptAnswer::Yes;
    if (!rig.db->InitTables(&why))
        qFatal("schema upgrade: %s", qPrintable(why));
    rig.prompter.defaultAnswer = PromptAnswer::No;
    TCust c;
    c.CUST_TEL = kCustomerTel;
    c.CUST_NAME = QStringLiteral("山田商店");
    c.CUST_KANA = QStringLiteral("ヤマダショウテン");
    // The returned number ties the reception record below to this customer.
    const int custNo = rig.db->InsertCustData(c);
    rig.db->InsertTels(
        {kCustomerTel, kCustomerTel, c.CUST_NAME, QStringLiteral("やまだしょうてん")});
    rig.db->InsertTels({QStringLiteral("09087654321"),
                        {},
                        QStringLiteral("佐藤 一郎"),
                        QStringLiteral("さとういちろう")});
    // Three calls today at 09:12 plus 0, 47 and 95 minutes, that is 09:12, 09:59 and 10:47, so
    // windows opened on the current date show them.
    const QDateTime morning(QDate::currentDate(), QTime(9, 12));
    const struct
    {
        int minutes;
        const char* tel;
        const char* type;
    } calls[] = {
        {0, "0312345678", "着信"}, {47, "09087654321", "着信"}, {95, "0312345678", "発信"}};
    for (const auto& call : calls) {
        TLog log;
        log.DT_FROM = morning.addSecs(call.minutes * 60);
        log.TEL_NO = QString::fromLatin1(call.tel);
        log.TEL_TYPE = QString::fromUtf8(call.type);
        log.PORT_NO = 5678;
        rig.db->InsertLog(log);
    }
    TAccept a;
    a.ACT_DT = morning.addSecs(5 * 60);
    a.TITLE = QStringLiteral("見積の依頼");
    a.CONTENT = QStringLiteral("来週までに見積書を送付する。");
    a.CUST_NO = QString::number(custNo);
    rig.db->InsertAccept(a);
    // Prompts from filling are dropped so that tests start with an empty prompter.
    rig.prompter.clear();
}

} // namespace

class TstManual : public QObject
{
    Q_OBJECT

    QTemporaryDir m_bin;
    QString m_opened;
    // PATH as it was at start, used to rebuild PATH after a test changes it.
    QString m_path;
    QString m_exeDir;

    // The manual as copied into the build folder; the trailing slash lets page names be appended.
    QString helpDir() const { return TestEnv::buildDir() + QStringLiteral("/help/"); }

    // What the stand-in browser was asked to open, waiting a little for it to run.
    QStringList opened(int atLeast)
    {
        QStringList lines;
        // Fewer lines than asked for after the wait: the caller compares and reports.
        (void)QTest::qWaitFor(
            [&] {
                QFile f(m_opened);
                if (!f.open(QIODevice::ReadOnly))
                    return false;
                lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                return lines.size() >= atLeast;
            },
            5000);
        return lines;
    }

    // The window asked for, made the way its button makes it; the main window is kept in
    // main (the other windows are its children, as in the program).
    std::unique_ptr<QWidget> make(Window which, MainWindowRig& rig, std::unique_ptr<TfrmMain>& main,
                                  TUser& user)
    {
        TdmCmn& db = *rig.db;
        // A fresh main window is built on every call and handed out through main, so it outlives
        // the child and is destroyed after it.
        main = std::make_unique<TfrmMain>(*rig.center, QStringList{});
        main->resize(1000, 680);
        rig.prompter.clear(); // the start-up's offer of the port settings
        QWidget* parent = main.get();
        switch (which) {
        case Window::MainCalls:
        case Window::MainReception:
        case Window::MainCustomer:
            // The three main-window cases have no separate window: a null result tells the caller
            // to show main itself.
            return nullptr;
        case Window::Memo:
            return std::make_unique<TfrmMemo>(parent);
        case Window::SetTelPort:
            return std::make_unique<TfrmSetTelPort>(rig.center->supervisor(), parent);
        case Window::EntryTelPort:
            return std::make_unique<TfrmEntryTelPort>(parent);
        case Window::MobileName:
            return std::make_unique<TfrmMobileName>(QStringLiteral("09012345678"), parent);
        case Window::MobileCheckInterval:
            return std::make_unique<TfrmMobileCheckInterval>(parent);
        case Window::SerialDevices:
            return std::make_unique<TfrmSerialDevices>(parent);
        case Window::Tels:
            return std::make_unique<TfrmTels>(db, rig.center->speaker(), parent);
        case Window::Search:
            return std::make_unique<TfrmSearch>(SearchDefinition::kCustomers, db, parent);
        case Window::ActSearch:
            return std::make_unique<TfrmActSearch>(db, &rig.center->masters(), parent);
        case Window::CodeMaster:
            return std::make_unique<TfrmCodeMaster>(db, CodeMasterKind::acceptTypes(), parent);
        case Window::CustOption:
            return std::make_unique<TfrmCustOption>(db, parent);
        case Window::CustOptionEdit:
            return std::make_unique<TfrmCustOptionEdit>(db, 1, QStringLiteral("業種"),
                                                        QStringLiteral("m"), parent);
        case Window::User:
            return std::make_unique<TfrmUser>(db, parent);
        case Window::SearchUser:
            return std::make_unique<TfrmSearchUser>(db, parent);
        case Window::Login:
            return std::make_unique<TfrmLogin>(db, user, parent);
        case Window::Settings:
        // Both rows use the same window; windowPages switches SettingsLink to its second tab.
        case Window::SettingsLink: {
            SettingsEdit::Effects effects;
            // No-op effects let the settings window be built without the main window acting on
            // what it changes.
            effects.showAcceptTab = [](bool) {};
            effects.residentMode = [](bool) {};
            effects.db = &db;
            return std::make_unique<TfrmSet>(effects, parent);
        }
        case Window::Interface:
            return std::make_unique<TfrmInterface>(db, parent);
        case Window::Export:
            return std::make_unique<TfrmExport>(db, QDate::currentDate(), parent);
        case Window::Total:
            return std::make_unique<TfrmTotal>(db, QDate::currentDate(), true, parent);
        case Window::Delete:
            return std::make_unique<TfrmDelete>(db, parent);
        }
        // Reached only for a value outside the enum, since each enumerator returns inside the
        // switch.
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The Japanese font is applied first so that the shots show the windows as users see them.
        RibbotaApplication::applyJapaneseFont();
        QVERIFY(m_bin.isValid());
        m_opened = m_bin.filePath(QStringLiteral("opened"));
        const QString opener = m_bin.filePath(QStringLiteral("xdg-open"));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + m_opened.toUtf8() + "'\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_path = qEnvironmentVariable("PATH");
        qputenv("PATH", (m_bin.path() + QLatin1Char(':') + m_path).toLocal8Bit());
        QVERIFY2(QFileInfo(helpDir() + QStringLiteral("index.html")).isFile(),
                 "the manual is copied into the build folder");
    }

    void init()
    {
        // Each test starts with no record file, so it sees only what it opened itself.
        QFile::remove(m_opened);
        // The logged-in user is reset, since a test may change it.
        gLoginUser = TUser();
    }

    void windowPages_data()
    {
        QTest::addColumn<int>("windowIndex");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("picture");
        // One row per kRows entry, named by its picture; the window goes in as an int and is cast
        // back in windowPages.
        for (const auto& r : kRows)
            QTest::newRow(r.picture) << static_cast<int>(r.w) << QString::fromLatin1(r.page)
                                     << QString::fromLatin1(r.picture);
    }

    // F1 opens the window's own page, which exists and shows the window's picture.
    void windowPages()
    {
        QFETCH(int, windowIndex);
        const auto window = static_cast<Window>(windowIndex);
        QFETCH(QString, page);
        QFETCH(QString, picture);
        MainWindowRig rig(QStringLiteral("[BASIC]\nUSE_ACCEPT=1\n"));
        fillSampleDay(rig);
        // gExeDir must point at the build folder, where the copied manual lives.
        gExeDir = TestEnv::buildDir() + QLatin1Char('/');
        TUser user;
        std::unique_ptr<TfrmMain> main;
        std::unique_ptr<QWidget> w = make(window, rig, main, user);
        // The window under test: the child when make built one, else the main window.
        QWidget* shown = w ? w.get() : main.get();
        if (window == Window::MainReception)
            main->PageMain->setCurrentWidget(main->tabAccept);
        if (window == Window::MainCustomer)
            main->custPages()->OpenCustTab(kCustomerTel);
        if (window == Window::SettingsLink)
            if (auto* tabs = shown->findChild<QTabWidget*>())
                tabs->setCurrentIndex(1);
        if (w)
            w->setWindowModality(Qt::NonModal);
        main->show();
        shown->show();
        // Made active so that the F1 key event goes to this window.
        QApplication::setActiveWindow(shown);
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        shoot(shown, picture);

        QTest::keyClick(shown, Qt::Key_F1);
        const QStringList urls = opened(1);
        // F1 must open exactly one URL, a local file URL for the row's page in the help folder.
        QCOMPARE(urls.size(), 1);
        const QString file = QUrl(urls.first()).toLocalFile();
        QCOMPARE(file, helpDir() + page);
        QVERIFY(QFileInfo(file).isFile());
        QFile html(file);
        QVERIFY(html.open(QIODevice::ReadOnly));
        // The page must show the picture taken above, as an img src of images/<picture>.png.
        QVERIFY2(QString::fromUtf8(html.readAll())
                     .contains(QStringLiteral("src=\"images/%1.png\"").arg(picture)),
                 qPrintable(page + QStringLiteral(" does not show ") + picture));
        // No message may be shown on the way.
        QCOMPARE(rig.prompter.texts(), QStringList());
    }

    // The ヘルプ button opens the contents; a desktop without a browser (no xdg-open, or one
    // that finds no program for the page and ends with 3) gets the file named; without the
    // file it says so.
    void helpButton_data()
    {
        QTest::addColumn<QString>("opener"); // on PATH: "records", "fails" or none
        QTest::addColumn<bool>("manualThere");
        QTest::addColumn<QString>("opens");
        QTest::addColumn<QString>("message");
        const QString index = helpDir() + QStringLiteral("index.html");
        const QString noBrowser =
            QStringLiteral("プログラムの起動に失敗しました。\nヘルプを表示する"
                           "ブラウザを起動できませんでした。次のファイルを"
                           "ブラウザで開いてください。\n") +
            index;
        QTest::newRow("browser") << "records" << true << index << QString();
        QTest::newRow("no xdg-open") << QString() << true << QString() << noBrowser;
        QTest::newRow("xdg-open finds no browser") << "fails" << true << QString() << noBrowser;
        QTest::newRow("no manual") << "records" << false << QString()
                                   << QStringLiteral("ヘルプファイルが見つかりません。");
    }

    void helpButton()
    {
        QFETCH(QString, opener);
        QFETCH(bool, manualThere);
        QFETCH(QString, opens);
        QFETCH(QString, message);
        MainWindowRig rig;
        TfrmMain w(*rig.center, {});
        rig.prompter.clear();
        // Without the manual, gExeDir points at the rig's root, where the help folder does not
        // exist.
        gExeDir = manualThere ? TestEnv::buildDir() + QLatin1Char('/')
                              : rig.env.root() + QLatin1Char('/');
        const QString failing = rig.env.root() + QStringLiteral("/bin");
        if (opener == QLatin1String("fails")) {
            QVERIFY(QDir().mkpath(failing));
            QFile script(failing + QStringLiteral("/xdg-open"));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nexit 3\n");
            script.close();
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        }
        // PATH gets the folder chosen for the row, followed by the system folders; the row without
        // xdg-open gets only the rig's root, so no system xdg-open is found either.
        const QString path = opener == QLatin1String("records") ? m_bin.path()
                             : opener.isEmpty()                 ? rig.env.root()
                                                                : failing;
        qputenv("PATH", (path + QStringLiteral(":/usr/bin:/bin")).toLocal8Bit());
        if (opener.isEmpty())
            qputenv("PATH", path.toLocal8Bit());
        w.btnHelp->click();
        if (!message.isEmpty())
            QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.texts().size(), 1, 5000);
        // PATH is restored before the checks, because a failing compare returns at once and would
        // leave later tests with a different PATH.
        qputenv("PATH", (m_bin.path() + QLatin1Char(':') + m_path).toLocal8Bit());
        QCOMPARE(rig.prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(rig.prompter.shown.first().icon, PromptIcon::Warning);
        if (!opens.isEmpty())
            QCOMPARE(QUrl(opened(1).value(0)).toLocalFile(), opens);
        else
            QVERIFY(!QFileInfo::exists(m_opened));
    }

    // Every link between the pages and every picture leads to a page of the manual or to a
    // picture that windowPages makes; every page is reachable from the contents.
    void manualLinks()
    {
        // The pages are read from the source folder, not from the build copy that F1 opens.
        const QDir dir(TestEnv::sourceDir() + QStringLiteral("/help"));
        const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
        QVERIFY(pages.contains(QStringLiteral("index.html")));
        QSet<QString> made;
        for (const auto& r : kRows)
            made.insert(QString::fromLatin1(r.picture));
        // Captures the target of each href or src without a fragment; targets containing a colon,
        // such as links with a scheme, are skipped. Example: href="phones.html#ports" gives
        // phones.html, while href="#top" does not match because the target needs at least one
        // character.
        const QRegularExpression ref(QStringLiteral("(href|src)=\"([^\"#:]+)(#[^\"]*)?\""));
        QFile indexFile(dir.filePath(QStringLiteral("index.html")));
        QVERIFY(indexFile.open(QIODevice::ReadOnly));
        const QString index = QString::fromUtf8(indexFile.readAll());
        for (const QString& p : pages) {
            QFile f(dir.filePath(p));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            // Every page except the contents must be linked from index.html by its exact file
            // name.
            if (p != QLatin1String("index.html"))
                QVERIFY2(index.contains(QStringLiteral("href=\"%1\"").arg(p)),
                         qPrintable(p + QStringLiteral(" is not in the contents")));
            for (auto it = ref.globalMatch(text); it.hasNext();) {
                const QString target = it.next().captured(2);
                // images/ is 7 characters and chopped(4) removes .png, so images/memo.png gives
                // memo, which must be a picture from kRows.
                if (target.startsWith(QLatin1String("images/")))
                    QVERIFY2(made.contains(target.mid(7).chopped(4)),
                             qPrintable(p + QStringLiteral(": no window makes ") + target));
                else
                    QVERIFY2(dir.exists(target), qPrintable(p + QStringLiteral(": ") + target));
            }
        }
    }
};

QTEST_MAIN(TstManual)
#include "tst_manual.moc"
