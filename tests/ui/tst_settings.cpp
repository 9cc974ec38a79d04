// The settings window driven through its controls, the configuration file read back after
// OK; the linked customers' search window; and a ring named by an external SQLite database.
// With RIBBOTA_SHOTS set to a folder, both tabs of the settings window are saved there.
#include "MainWindowRig.h"
#include "NamedPhone.h"
#include "PhoneSimulator.h"
#include "SqliteCustomers.h"
#include "app/Config.h"
#include "app/Globals.h"
#include "calls/CallLog.h"
#include "calls/Speaker.h"
#include "data/JpegCodec.h"
#include "devices/MobileNames.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"
#include "platform/AppPaths.h"
#include "platform/Autostart.h"
#include "ui/main/LogGridModel.h"
#include "ui/main/TfrmMain.h"
#include "ui/phonebook/TfrmSearch.h"
#include "ui/settings/TfrmSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace {

// A speech engine that plays nothing and instead appends each phrase as "kana@speed" to a list
// owned by the caller, so a test can compare what would have been spoken. For example,
// play("やまだしょうてんから", 180) appends "やまだしょうてんから@180", which is the entry buttons() expects. create()
// always reports success and release() does nothing.
class RecordingEngine : public SpeechEngine
{
public:
    // The list is only pointed to, not owned, so it must outlive the engine. Rig keeps this order
    // by declaring said before main.
    explicit RecordingEngine(QStringList* said) : m_said(said) {}
    bool create() override { return true; }
    void play(const QString& kana, int speed) override
    {
        *m_said << kana + QLatin1Char('@') + QString::number(speed);
    }
    void release() override {}

private:
    // The caller's list; each play() call adds one entry to it.
    QStringList* m_said;
};

// Clears the edit by selecting everything and pressing Delete, then delivers the new text as one
// input-method commit, the way Japanese text arrives from an input method. Unlike setText, the
// text goes through the widget's own input handling.
void typeText(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    // A commit string with no preedit inserts the whole text at the cursor in a single event.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(e, &commit);
}

QString readIni(const QString& sectionKey)
{
    const QStringList p = sectionKey.split(QLatin1Char('/'));
    return IniFile(iniFile().path()).readString(p[0], p[1], QStringLiteral("<none>"));
}

// Returns the configuration file's raw bytes, or empty bytes when it cannot be opened. Tests use
// it to prove that an OK which was refused left the file unchanged, byte for byte.
QByteArray iniBytes()
{
    QFile f(iniFile().path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Saves a picture only when RIBBOTA_SHOTS is set. It creates the folder if needed and writes
// "<name>.png" there.
void shoot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("RIBBOTA_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

// Each test function builds its own rig, so no configuration file, database or global state
// carries over from one function to the next, apart from restartRequested, which the rig and
// setupButtonRestarts reset by hand.
class TstSettings : public QObject
{
    Q_OBJECT

    // The settings window on its own, with what it changes outside recorded.
    struct Rig
    {
        // Builds the main-window rig on the given configuration text, then replaces its call
        // center with one that speaks through RecordingEngine into said. The speaker, and any
        // speech it produces, is therefore recorded rather than played.
        explicit Rig(const QString& ini) : main(ini)
        {
            main.center =
                std::make_unique<CallCenter>(*main.db, std::make_unique<RecordingEngine>(&said));
            QVERIFY(main.db->InitTables());
            // Drops whatever the prompter gathered during setup, so later checks of its texts and
            // answers see only the settings window.
            main.prompter.clear();
            // The effect callbacks capture this and record each call as "tab=0/1" or
            // "resident=0/1" in calls, in the order the window makes them. Every TfrmSet is
            // declared after its Rig, so it is destroyed first and never calls into a dead rig.
            effects.showAcceptTab = [this](bool on) { calls << QStringLiteral("tab=%1").arg(on); };
            effects.residentMode = [this](bool on) {
                calls << QStringLiteral("resident=%1").arg(on);
            };
            effects.db = main.db.get();
            effects.speaker = &main.center->speaker();
            // startupEntry checks that the autostart entry's Exec line holds this path in quotes.
            effects.exePath = QStringLiteral("/opt/ribbota3/ribbota3");
            // restartRequested is global, so it starts false here and is cleared again in the
            // destructor; a request from one test must never be seen by the next.
            restartRequested = false;
        }
        ~Rig() { restartRequested = false; }
        // Declared before main, so it is built before the engine that points to it and destroyed
        // after that engine.
        QStringList said;
        MainWindowRig main;
        SettingsEdit::Effects effects;
        // The outside effects the window triggered, compared as a whole, order included, with the
        // row's calls column.
        QStringList calls;
    };

    // A control of the window by its name, as a user reaches it.
    static QWidget* control(TfrmSet& w, const QString& name)
    {
        // Maps the names used in the data rows' steps to the window's widgets, so a row can name a
        // control as plain text.
        const QHash<QString, QWidget*> all = {
            {QStringLiteral("cbxStartup"), w.cbxStartup},
            {QStringLiteral("chkAutoCustInfo"), w.chkAutoCustInfo},
            {QStringLiteral("chkJouchu"), w.chkJouchu},
            {QStringLiteral("chkJouchuOpen"), w.chkJouchuOpen},
            {QStringLiteral("chkJouchuKidou"), w.chkJouchuKidou},
            {QStringLiteral("chkShowBalloon"), w.chkShowBalloon},
            {QStringLiteral("cbxLoginAuth"), w.cbxLoginAuth},
            {QStringLiteral("cbxUseAccept"), w.cbxUseAccept},
            {QStringLiteral("cbxKanaType"), w.cbxKanaType},
            {QStringLiteral("spnMaxCustPages"), w.spnMaxCustPages},
            {QStringLiteral("chkSoundCall"), w.chkSoundCall},
            {QStringLiteral("TrackBarSpeed"), w.TrackBarSpeed},
            {QStringLiteral("cbxName1"), w.cbxName1},
            {QStringLiteral("edtRead1"), w.edtRead1},
            {QStringLiteral("cbxName2"), w.cbxName2},
            {QStringLiteral("edtRead2"), w.edtRead2},
            {QStringLiteral("btnAvaterStrech"), w.btnAvaterStrech},
            {QStringLiteral("btnClear"), w.btnClear},
            {QStringLiteral("cbxBackup"), w.cbxBackup},
            {QStringLiteral("editBackup"), w.editBackup},
            {QStringLiteral("chkCustLink"), w.chkCustLink},
            {QStringLiteral("cbxCustProgName"), w.cbxCustProgName},
            {QStringLiteral("chkAutoKido"), w.chkAutoKido},
            {QStringLiteral("cbxCustDbLink"), w.cbxCustDbLink},
            {QStringLiteral("edtCustDbLinkPath"), w.edtCustDbLinkPath},
            {QStringLiteral("edtCustDbLinkTableName"), w.edtCustDbLinkTableName},
            {QStringLiteral("edtCustDbLinkQuoteStr"), w.edtCustDbLinkQuoteStr},
        };
        // An unknown name stops the whole run with qFatal, so a misspelled step cannot pass by
        // silently doing nothing.
        QWidget* c = all.value(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }

    // Steps: "click:<button>", "index:<combo>=<n>", "value:<slider>=<n>", "text:<edit>=<text>"
    // (%1 in a text: the test's folder). A click on a disabled control does nothing, as for
    // a user.
    static void act(TfrmSet& w, const QString& step, const QString& root)
    {
        // The verb is the text before the first colon and the target the text after it. If the
        // target holds '=', the argument is everything after the first '='. For example,
        // "text:edtCustDbLinkPath=Driver=SQLite3;Database=%1/ext.db" gives verb "text", target
        // "edtCustDbLinkPath" and argument "Driver=SQLite3;Database=%1/ext.db".
        const qsizetype colon = step.indexOf(QLatin1Char(':'));
        const QString verb = step.left(colon);
        QString target = step.mid(colon + 1);
        QString arg;
        if (const qsizetype eq = target.indexOf(QLatin1Char('=')); eq >= 0) {
            arg = target.mid(eq + 1);
            target = target.left(eq);
        }
        QWidget* c = control(w, target);
        // QAbstractButton::click does nothing on a disabled button, so this branch needs no
        // enabled check of its own.
        if (verb == QLatin1String("click")) {
            static_cast<QAbstractButton*>(c)->click();
        } else if (verb == QLatin1String("index")) {
            // setCurrentIndex alone does not emit activated; emitting it by hand reaches the
            // handlers that a choice made with the mouse in the list would reach.
            if (c->isEnabled()) {
                auto* combo = static_cast<QComboBox*>(c);
                combo->setCurrentIndex(arg.toInt());
                Q_EMIT combo->activated(arg.toInt()); // as a choice in the list does
            }
        } else if (verb == QLatin1String("value")) {
            // For a spin box, the current text is selected and the digits are typed as keys, so
            // the value passes through the spin box's own text handling; "value:spnMaxCustPages=4"
            // replaces the shown value with 4. Any other control is treated as a slider and set
            // directly. A disabled spin box fails both branches and is left as it is.
            if (auto* spin = qobject_cast<QSpinBox*>(c); spin && spin->isEnabled()) {
                spin->selectAll();
                QTest::keyClicks(spin, arg);
            } else if (c->isEnabled()) {
                static_cast<QSlider*>(c)->setValue(arg.toInt());
            }
        } else if (verb == QLatin1String("text")) {
            // "%1" in the argument becomes the test's folder; an argument without "%1" is typed
            // unchanged.
            if (c->isEnabled())
                typeText(static_cast<QLineEdit*>(c),
                         arg.contains(QLatin1String("%1")) ? arg.arg(root) : arg);
        } else {
            qFatal("unknown step %s", qPrintable(step));
        }
    }

private slots:
    // QtTest calls this once, before the first test function, so the lock folder is chosen before
    // any rig opens a database.
    void initTestCase() { FreshDatabase::useProcessLockDir(); }

    // What the user does, and what the configuration file holds after OK.
    void okStoresTheControls_data()
    {
        // Each row gives the configuration text to start from (empty for none), the steps, the
        // prompter's answer to the restart question, whether that question must appear, whether OK
        // must save, the SECTION/KEY=value pairs expected afterwards, and the outside calls.
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("restartAnswer"); // the answer to the restart question
        QTest::addColumn<bool>("restartAsked");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QStringList>("expected"); // SECTION/KEY=value
        QTest::addColumn<QStringList>("calls");    // what changed outside, in order

        // A configuration with the link and the external reference both on; two rows start from it
        // and turn one of them off.
        const QString link = QStringLiteral("[LINK]\nENABLED=1\nCUST_DB_LINK=1\nDB_PATH=dsn=old\n"
                                            "TABLE_NAME=KOKYAKU\n");
        // Only the kana type is changed, yet OK writes other keys with their default values.
        // SPEAK/SPEED stays unwritten while speech is off, and the effects still run with tab=0
        // and resident=0.
        QTest::newRow("kana type only")
            << QString() << QStringList{"index:cbxKanaType=2"} << false << false << true
            << QStringList{"COMMON/KANA_TYPE=2", "BASIC/USE_ACCEPT=0", "LINK/IF_NO=-1",
                           "SPEAK/ENABLED=0",    "SPEAK/SPEED=<none>", "BANNER/STRETCH=1"}
            << QStringList{"tab=0", "resident=0"};
        // Entry 0 of the first name list leaves FOOT1 unwritten, which matches
        // showsTheStoredValues, where INDEX1=0 disables the first read box. The text typed in the
        // second box is stored as FOOT2, with INDEX2=2.
        QTest::newRow("speech on, first name none, second text typed")
            << QString()
            << QStringList{"click:chkSoundCall", "value:TrackBarSpeed=200", "index:cbxName1=0",
                           "text:edtRead2=さんへ、でんわです"}
            << false << false << true
            << QStringList{"SPEAK/ENABLED=1", "SPEAK/SPEED=200",
                           "SPEAK/INDEX1=0",  "SPEAK/FOOT1=<none>",
                           "SPEAK/INDEX2=2",  "SPEAK/FOOT2=さんへ、でんわです"}
            << QStringList{"tab=0", "resident=0"};
        // The slider is moved to 250 before speech is turned off. After OK, the stored SPEED of 90
        // and FOOT1 are still the values from the starting configuration.
        QTest::newRow("speech off keeps the stored speech values")
            << QStringLiteral("[SPEAK]\nENABLED=1\nSPEED=90\nFOOT1=です\n")
            << QStringList{"value:TrackBarSpeed=250", "click:chkSoundCall"} << false << false
            << true << QStringList{"SPEAK/ENABLED=0", "SPEAK/SPEED=90", "SPEAK/FOOT1=です"}
            << QStringList{"tab=0", "resident=0"};
        // Turns on resident mode and two of its options. JOUCHU_KIDOU was not clicked and is
        // written as 0; the resident callback reports 1.
        QTest::newRow("resident mode with its options")
            << QString()
            << QStringList{"click:chkJouchu", "click:chkJouchuOpen", "click:chkShowBalloon"}
            << false << false << true
            << QStringList{"BASIC/JOUCHU=1", "BASIC/JOUCHU_OPEN=1", "BASIC/JOUCHU_KIDOU=0",
                           "BASIC/SHOW_BALLOON=1"}
            << QStringList{"tab=0", "resident=1"};
        // Turning on reception records asks for a restart; when the answer is OK, the settings are
        // saved and the accept-tab callback reports 1.
        QTest::newRow("reception records ask for a restart")
            << QString() << QStringList{"click:cbxUseAccept"} << true << true << true
            << QStringList{"BASIC/USE_ACCEPT=1"} << QStringList{"tab=1", "resident=0"};
        // Cancel on the restart question saves nothing: the kana type change made in the same
        // session is lost, no key is written, no callback runs, and the file's bytes stay as they
        // were.
        QTest::newRow("restart declined writes nothing")
            << QString() << QStringList{"click:cbxUseAccept", "index:cbxKanaType=1"} << false
            << true << false << QStringList{"BASIC/USE_ACCEPT=<none>", "COMMON/KANA_TYPE=<none>"}
            << QStringList{};
        // Clicking the stretch button twice returns it to its starting state, and the stored value
        // is 1, as in the untouched rows; the restart question is still asked.
        QTest::newRow("logo adjusted twice still asks")
            << QString() << QStringList{"click:btnAvaterStrech", "click:btnAvaterStrech"} << true
            << true << true << QStringList{"BANNER/STRETCH=1"}
            << QStringList{"tab=0", "resident=0"};
        // The link is turned on, auto-launch is checked, and then the link is turned off again;
        // AUTO_LAUNCH is stored as 0 along with the link.
        QTest::newRow("auto launch without the link")
            << QString()
            << QStringList{"click:chkCustLink", "click:chkAutoKido", "click:chkCustLink"} << false
            << false << true
            << QStringList{"LINK/ENABLED=0", "LINK/AUTO_LAUNCH=0", "LINK/CUST_DB_LINK=0"}
            << QStringList{"tab=0", "resident=0"};
        // The tel field name CUST_TEL_NON is stored although no step typed it. The "%1" in the
        // expected DB_PATH is replaced with the folder before comparing.
        QTest::newRow("external database switched on")
            << QString()
            << QStringList{"click:chkCustLink", "click:cbxCustDbLink",
                           "text:edtCustDbLinkPath=Driver=SQLite3;Database=%1/ext.db",
                           "text:edtCustDbLinkTableName=顧客", "text:edtCustDbLinkQuoteStr=\""}
            << true << true << true
            << QStringList{"LINK/ENABLED=1",
                           "LINK/CUST_DB_LINK=1",
                           "LINK/DB_PATH=Driver=SQLite3;Database=%1/ext.db",
                           "LINK/TABLE_NAME=顧客",
                           "LINK/CUST_TEL_FNAME=CUST_TEL_NON",
                           "LINK/QUOTE_STR=\""}
            << QStringList{"tab=0", "resident=0"};
        // Starting from link, turning the link off stores ENABLED=0 and CUST_DB_LINK=0 but keeps
        // the DB_PATH and TABLE_NAME from the file. No restart is asked.
        QTest::newRow("link cleared keeps the database settings, no restart")
            << link << QStringList{"click:chkCustLink"} << false << false << true
            << QStringList{"LINK/ENABLED=0", "LINK/CUST_DB_LINK=0", "LINK/DB_PATH=dsn=old",
                           "LINK/TABLE_NAME=KOKYAKU"}
            << QStringList{"tab=0", "resident=0"};
        // Starting from link, checking the own customer page stores CUST_DB_LINK=0 while
        // LINK/ENABLED stays 1, and a restart is asked.
        QTest::newRow("own customer page clears the external reference")
            << link << QStringList{"click:chkAutoCustInfo"} << true << true << true
            << QStringList{"BASIC/AUTO_CUST_INFO=1", "LINK/CUST_DB_LINK=0", "LINK/ENABLED=1"}
            << QStringList{"tab=0", "resident=0"};
        // The spin box is typed into, and the value 4 is stored under CUST_FRAME/MAX_PAGES.
        QTest::newRow("customer pages kept open")
            << QString() << QStringList{"value:spnMaxCustPages=4"} << false << false << true
            << QStringList{"CUST_FRAME/MAX_PAGES=4"} << QStringList{"tab=0", "resident=0"};
        // A backup folder that does not exist makes OK refuse: nothing is written and no callback
        // runs.
        QTest::newRow("backup to a folder that is not there")
            << QString() << QStringList{"click:cbxBackup", "text:editBackup=%1/nowhere"} << false
            << false << false << QStringList{"BASIC/AUTO_BACKUP=<none>"} << QStringList{};
        // With backup off, the same folder that does not exist is stored as typed, and OK
        // succeeds.
        QTest::newRow("backup off: the folder is kept as typed")
            << QString() << QStringList{"text:editBackup=%1/nowhere"} << false << false << true
            << QStringList{"BASIC/AUTO_BACKUP=0", "BASIC/AUTO_BACKUP_PATH=%1/nowhere"}
            << QStringList{"tab=0", "resident=0"};
        // "%1" alone names the test's folder, which exists, so backup on is saved with that path.
        QTest::newRow("backup to an existing folder")
            << QString() << QStringList{"click:cbxBackup", "text:editBackup=%1"} << false << false
            << true << QStringList{"BASIC/AUTO_BACKUP=1", "BASIC/AUTO_BACKUP_PATH=%1"}
            << QStringList{"tab=0", "resident=0"};
    }
    void okStoresTheControls()
    {
        QFETCH(QString, ini);
        QFETCH(QStringList, steps);
        QFETCH(bool, restartAnswer);
        QFETCH(bool, restartAsked);
        QFETCH(bool, saved);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, calls);
        // The rig lives to the end of the function and so outlives the window declared after it.
        Rig rig(ini);
        const QString root = rig.main.env.root();
        // Creates an SQLite customer file in the folder, with a table named "顧客" and the given
        // column names and no rows. make returns an error text, which is empty on success.
        QVERIFY(SqliteCustomers::make(root + QStringLiteral("/ext.db"), QStringLiteral("\"顧客\""),
                                      QStringLiteral("CUST_TEL_NON"), QStringLiteral("CUST_NAME"),
                                      QStringLiteral("CUST_KANA"), {})
                    .isEmpty());
        // Taken after the rig has written its starting configuration and before the window exists,
        // so a refused OK must reproduce exactly these bytes.
        const QByteArray before = iniBytes();
        TfrmSet w(rig.effects);
        w.show();
        for (const QString& step : steps)
            act(w, step, root);
        rig.main.prompter.clear();
        // One answer is queued for the one restart question a row can raise: Ok when the row
        // accepts the restart, Cancel otherwise.
        rig.main.prompter.answers = {restartAnswer ? PromptAnswer::Ok : PromptAnswer::Cancel};
        w.btnOK->click();

        // The exact question text is looked for among everything the prompter showed, so a row
        // without a restart must show no such text.
        const QString question =
            QStringLiteral("この変更には再起動が必要です。当ソフトを再起動してよろしいですか？");
        QCOMPARE(rig.main.prompter.texts().contains(question), restartAsked);
        // The global is set only when the question was both asked and answered Ok.
        QCOMPARE(restartRequested, restartAsked && restartAnswer);
        // The dialog's result and the window's own saved flag must both agree with the row.
        QCOMPARE(w.result() == QDialog::Accepted, saved);
        QCOMPARE(w.settingsSaved(), saved);
        if (!saved)
            QCOMPARE(iniBytes(), before);
        // Each expectation is split at its first '=', so values that contain '=' (connection
        // strings) stay whole. "%1" in the value becomes the folder.
        for (const QString& e : expected) {
            const qsizetype eq = e.indexOf(QLatin1Char('='));
            QCOMPARE(readIni(e.left(eq)), e.mid(eq + 1).replace(QLatin1String("%1"), root));
        }
        QCOMPARE(rig.calls, calls);
        // The values took effect in memory as they were written.
        if (saved) {
            QCOMPARE(gConfig.kanaType, readIni(QStringLiteral("COMMON/KANA_TYPE")).toInt());
            QCOMPARE(gConfig.maxCustPages, readIni(QStringLiteral("CUST_FRAME/MAX_PAGES")).toInt());
            QCOMPARE(gConfig.custDbLink, readIni(QStringLiteral("LINK/CUST_DB_LINK")) == "1");
            QCOMPARE(rig.main.db->custDbOpen(), gConfig.custDbLink);
            QCOMPARE(rig.main.center->speaker().speechEngineCreated(), gConfig.speakEnabled);
        }
    }

    // OK without touching anything writes every key back as it was, each set to a value
    // other than its default (the own customer page and the external reference exclude
    // each other, so one row has each).
    void untouchedOkKeepsEveryKey_data()
    {
        // Two rows, so that each of the two mutually exclusive settings is covered on its own.
        QTest::addColumn<bool>("ownPage");
        QTest::newRow("external reference") << false;
        QTest::newRow("own customer page") << true;
    }
    void untouchedOkKeepsEveryKey()
    {
        QFETCH(bool, ownPage);
        // %1 sets AUTO_CUST_INFO and %2 sets CUST_DB_LINK, always to opposite values; the "own
        // customer page" row gives AUTO_CUST_INFO=1 and CUST_DB_LINK=0.
        const QString ini =
            QStringLiteral("[BASIC]\nUSE_ACCEPT=1\nLOGIN_AUTH=1\nSTARTUP=1\nAUTO_CUST_INFO=%1\n"
                           "JOUCHU=1\nJOUCHU_OPEN=1\nJOUCHU_KIDOU=1\nSHOW_BALLOON=0\n"
                           "AUTO_BACKUP=1\nAUTO_BACKUP_PATH=/tmp\n"
                           "[LINK]\nENABLED=1\nAUTO_LAUNCH=1\nIF_NO=7\nCUST_DB_LINK=%2\n"
                           "DB_PATH=Driver=SQLite3;Database=/nonexistent/ext.db\n"
                           "TABLE_NAME=顧客台帳\nCUST_TEL_FNAME=TEL\nCUST_NAME_FNAME=NAME\n"
                           "CUST_KANA_FNAME=KANA\nQUOTE_STR=[\n"
                           "[SPEAK]\nENABLED=1\nSPEED=200\nINDEX1=0\nFOOT1=さま\n"
                           "INDEX2=0\nFOOT2=です\n"
                           "[COMMON]\nKANA_TYPE=2\n[BANNER]\nSTRETCH=0\n"
                           "[CUST_FRAME]\nMAX_PAGES=25\n")
                .arg(ownPage ? 1 : 0)
                .arg(ownPage ? 0 : 1);
        Rig rig(ini);
        // Start-up counts as on only with its entry there.
        QVERIFY(Autostart::create(QStringLiteral("/opt/ribbota3/ribbota3"), QStringLiteral("/")));
        rig.main.env.loadAll();
        // Gives the stored IF_NO=7 an entry in the program list.
        rig.main.db->execute(QStringLiteral("insert into INTERFACE (IF_NO, IF_NAME, IF_TYPE) "
                                            "values (7, '受注管理', 'URL')"));
        QStringList keys;
        QString section;
        // Turns the configuration text into "SECTION/KEY=value" lines. A line starting with '['
        // sets the section with its brackets stripped; "[SPEAK]" followed by "SPEED=200" yields
        // "SPEAK/SPEED=200".
        for (const QString& line : ini.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char('[')))
                section = line.mid(1, line.size() - 2);
            else
                keys << section + QLatin1Char('/') + line;
        }
        TfrmSet w(rig.effects);
        w.show();
        rig.main.prompter.clear();
        w.btnOK->click();
        // On failure, the message shows every text the prompter displayed, joined by '|', which
        // includes any reason the window gave for refusing OK.
        QVERIFY2(w.settingsSaved(), qPrintable(rig.main.prompter.texts().join('|')));
        for (const QString& key : keys) {
            const qsizetype eq = key.indexOf(QLatin1Char('='));
            // Rebuilds each line from the key and the stored value, so a failing comparison names
            // the key that changed. The split is at the first '=', so
            // "LINK/DB_PATH=Driver=SQLite3;…" keeps its whole key.
            QCOMPARE(key.left(eq) + QLatin1Char('=') + readIni(key.left(eq)), key);
        }
    }

    // Loading shows the stored values with the dependent controls enabled to match.
    void showsTheStoredValues()
    {
        // Resident mode is off but its open option is stored on, the first read box has text while
        // entry 0 is chosen, the link is off but the reference is stored on, and the workstation
        // is a LAN client.
        Rig rig(QStringLiteral("[BASIC]\nJOUCHU=0\nJOUCHU_OPEN=1\n[SPEAK]\nENABLED=1\nINDEX1=0\n"
                               "FOOT1=から\n[LINK]\nENABLED=0\nCUST_DB_LINK=1\nIF_NO=7\n"
                               "[RIBBOTA_DB]\nLAN=1\nCLIENT=1\n"));
        // Two interfaces, 3 and 7; the program list must hold both and show the one stored as
        // IF_NO 7.
        rig.main.db->execute(QStringLiteral("insert into INTERFACE (IF_NO, IF_NAME, IF_TYPE) "
                                            "values (3, '顧客台帳', 'EXE')"));
        rig.main.db->execute(QStringLiteral("insert into INTERFACE (IF_NO, IF_NAME, IF_TYPE) "
                                            "values (7, '受注管理', 'URL')"));
        TfrmSet w(rig.effects);
        QCOMPARE(w.cbxCustProgName->count(), 2);
        QCOMPARE(w.cbxCustProgName->currentText(), QStringLiteral("受注管理"));
        // The program list is disabled because the link is off.
        QVERIFY(!w.cbxCustProgName->isEnabled());
        // The reference is on only while the link as a whole is on.
        QVERIFY(!w.cbxCustDbLink->isChecked());
        QVERIFY(!w.edtCustDbLinkPath->isEnabled());
        // "Open on a call" counts only in resident mode.
        QVERIFY(!w.chkJouchuOpen->isChecked());
        QVERIFY(!w.chkJouchuOpen->isEnabled());
        QVERIFY(!w.chkShowBalloon->isEnabled());
        QVERIFY(w.TrackBarSpeed->isEnabled());
        QVERIFY(!w.edtRead1->isEnabled());
        QCOMPARE(w.edtRead1->text(), QStringLiteral("から")); // kept until "(なし)" is picked
        QVERIFY(w.edtRead2->isEnabled());
        // A workstation following another's database does not back it up.
        QVERIFY(!w.cbxBackup->isEnabled());
        QVERIFY(!w.editBackup->isEnabled());
        // Turning speech off disables the speed slider and the second read box too.
        w.chkSoundCall->click();
        QVERIFY(!w.TrackBarSpeed->isEnabled());
        QVERIFY(!w.edtRead2->isEnabled());
        // Index 0 is interface 3, so once the link is on and OK is answered, IF_NO 3 is stored.
        w.cbxCustProgName->setCurrentIndex(0);
        w.chkCustLink->click();
        rig.main.prompter.answers = {PromptAnswer::Ok}; // the reference was on in memory
        w.btnOK->click();
        QCOMPARE(readIni(QStringLiteral("LINK/IF_NO")), QStringLiteral("3"));
    }

    // The start-up entry follows the check box; an existing one is left as it is.
    void startupEntry()
    {
        // Starts with an empty configuration. Each window lives in its own block, so it is
        // destroyed before the next check.
        Rig rig({});
        {
            TfrmSet w(rig.effects);
            // Checking start-up and pressing OK creates the autostart entry with the rig's program
            // path in quotes, and stores STARTUP=1.
            w.cbxStartup->click();
            w.btnOK->click();
        }
        QVERIFY(Autostart::exists());
        QFile f(Autostart::entryPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("Exec=\"/opt/ribbota3/ribbota3\""));
        f.close();
        QCOMPARE(readIni(QStringLiteral("BASIC/STARTUP")), QStringLiteral("1"));
        {
            // The entry is overwritten with other content. A new window shows start-up as checked,
            // and OK leaves the entry's bytes alone.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[Desktop Entry]\nExec=mine\n");
            f.close();
            TfrmSet w(rig.effects);
            QVERIFY(w.cbxStartup->isChecked());
            w.btnOK->click();
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), QByteArray("[Desktop Entry]\nExec=mine\n"));
            f.close();
        }
        {
            // Unchecking removes the entry and stores STARTUP=0.
            TfrmSet w(rig.effects);
            w.cbxStartup->click();
            w.btnOK->click();
        }
        QVERIFY(!Autostart::exists());
        QCOMPARE(readIni(QStringLiteral("BASIC/STARTUP")), QStringLiteral("0"));
    }

    // The logo: a JPEG file and a picture of another kind become Banner.bmp; "クリア" removes
    // it; a file that is no picture changes nothing.
    void logo_data()
    {
        QTest::addColumn<QString>("file");
        // Columns: the file to pick, how to write it, and whether it must become the banner.
        QTest::addColumn<QByteArray>("format"); // empty: not a picture
        QTest::addColumn<bool>("stored");
        // The JPEG rows are written by JpegCodec, the PNG row by QImage::save, and the last row is
        // plain text given a picture's suffix.
        QTest::newRow("jpeg") << "logo.jpg" << QByteArray("JPG") << true;
        QTest::newRow("JPEG in capitals, read by the general loader")
            << "LOGO.JPG" << QByteArray("JPG") << true;
        QTest::newRow("png") << "logo.png" << QByteArray("PNG") << true;
        QTest::newRow("not a picture") << "logo.bmp" << QByteArray() << false;
    }
    void logo()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, format);
        QFETCH(bool, stored);
        Rig rig({});
        const QString path = rig.main.env.root() + QLatin1Char('/') + file;
        if (format.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a picture");
        } else {
            // A 120×30 picture filled with one colour, so size and colour can be checked after
            // conversion.
            QImage image(120, 30, QImage::Format_RGB32);
            image.fill(QColor(200, 40, 40));
            if (format == "JPG") {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(JpegCodec::encode(image));
            } else {
                QVERIFY(image.save(path, format.constData()));
            }
        }
        TfrmSet w(rig.effects);
        // The prompter stands in for the file chooser and returns this path.
        rig.main.prompter.paths = {path};
        w.btnAvaterEntry->click();
        // The window's logo and its preview are set only when the file was a picture.
        QCOMPARE(!w.logo().isNull(), stored);
        QVERIFY(w.imgCustAvater->pixmap().isNull() != stored);
        rig.main.prompter.answers = {PromptAnswer::Ok};
        w.btnOK->click();
        // A restart request is required in every row, including the row whose file changed
        // nothing.
        QVERIFY(restartRequested);
        QCOMPARE(QFileInfo::exists(AppPaths::bannerPath()), stored);
        if (stored) {
            const QImage banner(AppPaths::bannerPath());
            QCOMPARE(banner.size(), QSize(120, 30));
            // The centre pixel's red channel must stay within 8 of 200; JPEG is lossy, so an exact
            // match is not expected.
            QVERIFY(qAbs(banner.pixelColor(60, 15).red() - 200) < 8);
            // A new window shows the stored banner; "クリア" followed by OK with the restart accepted
            // deletes the file.
            TfrmSet again(rig.effects);
            QVERIFY(!again.imgCustAvater->pixmap().isNull());
            again.btnClear->click();
            rig.main.prompter.answers = {PromptAnswer::Ok};
            again.btnOK->click();
            QVERIFY(!QFileInfo::exists(AppPaths::bannerPath()));
        }
    }

    // The sample sentence is spoken with the window's choices at the chosen speed; the
    // connection test uses the typed settings without storing them; the folder chooser fills
    // the backup folder.
    void buttons()
    {
        Rig rig({});
        const QString file = rig.main.env.root() + QStringLiteral("/ext.db");
        // An empty customer database file to connect to.
        QVERIFY(SqliteCustomers::make(file, {}).isEmpty());
        TfrmSet w(rig.effects);
        // The folder chooser, answered by the prompter, returns the test's folder.
        rig.main.prompter.paths = {rig.main.env.root()};
        w.btnBackup->click();
        QCOMPARE(w.editBackup->text(), rig.main.env.root());
        // Speech on at speed 180, with entry 0 chosen for the second name. The sample phrase uses
        // these choices although nothing has been saved.
        w.chkSoundCall->click();
        w.TrackBarSpeed->setValue(180);
        w.cbxName2->setCurrentIndex(0);
        w.btnSpeakTest->click();
        QCOMPARE(rig.said, QStringList{QStringLiteral("やまだしょうてんから@180")});

        // Switches to the link tab, turns the link and the reference on, and types the connection
        // string for the file.
        w.PageControl1->setCurrentIndex(1);
        w.chkCustLink->click();
        w.cbxCustDbLink->click();
        typeText(w.edtCustDbLinkPath, SqliteCustomers::connectionString(file));
        rig.main.prompter.clear();
        w.btnCustDbLinkTest->click();
        QCOMPARE(rig.main.prompter.texts(),
                 QStringList{QStringLiteral("外部顧客データベースに接続できました。")});
        // With the table name KOKYAKU, the same connection test shows one error whose text starts
        // with the failure message.
        typeText(w.edtCustDbLinkTableName, QStringLiteral("KOKYAKU"));
        rig.main.prompter.clear();
        w.btnCustDbLinkTest->click();
        QCOMPARE(rig.main.prompter.shown.size(), 1);
        QCOMPARE(rig.main.prompter.shown[0].icon, PromptIcon::Error);
        QVERIFY(rig.main.prompter.shown[0].text.startsWith(
            QStringLiteral("外部顧客データベースへの接続に失敗しました。")));
        // The connection test stored nothing in the configuration.
        QCOMPARE(readIni(QStringLiteral("LINK/DB_PATH")), QStringLiteral("<none>"));
    }

    // The main window's button: a change that needs a restart closes the main window.
    void setupButtonRestarts_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::newRow("ordinary") << QString();
        QTest::newRow("resident") << QStringLiteral("[BASIC]\nJOUCHU=1\n");
    }
    void setupButtonRestarts()
    {
        QFETCH(QString, ini);
        MainWindowRig rig(ini);
        restartRequested = false;
        // Pretends a tray exists and replaces the application's quit with a flag. The flag is
        // shared, so it stays valid for as long as the stored callback holds it.
        TfrmMain::trayAvailable = [] { return true; };
        auto quit = std::make_shared<bool>(false);
        TfrmMain::quitApplication = [quit] { *quit = true; };
        TfrmMain w(*rig.center, {});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Without reception records, the accept tab starts hidden.
        QVERIFY(!w.PageMain->isTabVisible(w.PageMain->indexOf(w.tabAccept)));
        rig.prompter.answers = {PromptAnswer::Ok};
        // Queued before the click: the settings window runs modally, so this callback runs inside
        // it. It saves pictures of both tabs, turns the link and reference back off, turns on
        // reception records and presses OK. A failing QVERIFY here leaves only this callback.
        QTimer::singleShot(0, &w, [] {
            auto* set = qobject_cast<TfrmSet*>(QApplication::activeModalWidget());
            QVERIFY(set);
            shoot(set, QStringLiteral("settings-basic"));
            set->PageControl1->setCurrentIndex(1);
            set->chkCustLink->click();
            set->cbxCustDbLink->click();
            shoot(set, QStringLiteral("settings-link"));
            set->cbxCustDbLink->click();
            set->chkCustLink->click();
            set->cbxUseAccept->click();
            set->btnOK->click();
        });
        // Returns after the settings window has closed. By then the restart was requested and the
        // accept tab is already visible.
        w.btnSetup->click();
        QVERIFY(restartRequested);
        QVERIFY(w.PageMain->isTabVisible(w.PageMain->indexOf(w.tabAccept)));
        QTRY_VERIFY(!w.isVisible());
        // Closed for good (the restart follows), not hidden as the title bar's close would.
        QVERIFY(w.closedForGood());
        QTRY_VERIFY(*quit);
        // Puts back a quit that ends the event loop and clears the global request, so later tests
        // start from that state.
        TfrmMain::quitApplication = [] { QCoreApplication::exit(0); };
        restartRequested = false;
    }

    // The search window on the linked customer database: all rows at first (a row without a
    // number too), then left and partial matches on quoted names.
    void linkedCustomerSearch()
    {
        // Table and column names contain a space or are quoted. The third row has no phone number
        // (a null value).
        MainWindowRig rig;
        const QString file = rig.env.root() + QStringLiteral("/ext.db");
        QVERIFY(SqliteCustomers::make(
                    file, QStringLiteral("\"顧客 台帳\""), QStringLiteral("\"電話\""),
                    QStringLiteral("\"名前\""), QStringLiteral("\"カナ\""),
                    {{QStringLiteral("0312345678"), QStringLiteral("山田商店"),
                      QStringLiteral("ヤマダショウテン")},
                     {QStringLiteral("0455556666"), QStringLiteral("横浜山田"),
                      QStringLiteral("ヨコハマヤマダ")},
                     {QVariant(), QStringLiteral("番号なし"), QStringLiteral("バンゴウナシ")}})
                    .isEmpty());
        // The link is set in memory directly, not through the settings window, with '"' as the
        // quote character.
        gConfig.custDbLink = true;
        gConfig.linkDbPath = SqliteCustomers::connectionString(file);
        gConfig.linkTableName = QStringLiteral("顧客 台帳");
        gConfig.linkCustTelFname = QStringLiteral("電話");
        gConfig.linkCustNameFname = QStringLiteral("名前");
        gConfig.linkCustKanaFname = QStringLiteral("カナ");
        gConfig.linkQuoteStr = QStringLiteral("\"");
        TfrmSearch s(SearchDefinition::kLinkedCustomers, *rig.db);
        QCOMPARE(s.model->rowCount(), 3);
        QCOMPARE(s.model->item(0, 0)->text(), QString()); // null sorts first
        QCOMPARE(s.model->item(1, 1)->text(), QStringLiteral("山田商店"));

        // Item 1 (the name) with a left match on "山田" finds only 山田商店; switching to a partial
        // match adds 横浜山田.
        s.cbxItem->setCurrentIndex(1);
        typeText(s.edtVal, QStringLiteral("山田"));
        s.btnSearchClick();
        QCOMPARE(s.model->rowCount(), 1);
        QCOMPARE(s.currentRow(), (QStringList{"0312345678", "山田商店", "ヤマダショウテン"}));
        s.rbPart->setChecked(true);
        s.btnSearchClick();
        QCOMPARE(s.model->rowCount(), 2);
        // No name contains '%', and the expectation shows it is matched as a literal character.
        // The grid then holds a single empty row.
        typeText(s.edtVal, QStringLiteral("%"));
        s.btnSearchClick();
        QCOMPARE(s.model->rowCount(), 1); // one empty row: nothing matched
        QCOMPARE(s.currentRow(), (QStringList{QString(), QString(), QString()}));
    }

    // A simulated phone rings; the external SQLite database names the caller, and the name
    // is shown, spoken and stored.
    void ringNamedByTheExternalDatabase()
    {
        // A phone on port 1, speech on, and the link with its external reference on.
        MainWindowRig rig(QStringLiteral("[MOBILE]\nPORT_NO_S=\"1\"\n[SPEAK]\nENABLED=1\n"
                                         "[LINK]\nENABLED=1\nCUST_DB_LINK=1\n"));
        const QString file = rig.env.root() + QStringLiteral("/ext.db");
        QVERIFY(
            SqliteCustomers::make(file, {{QStringLiteral("0312345678"), QStringLiteral("山田商店"),
                                          QStringLiteral("やまだしょうてん")}})
                .isEmpty());
        gConfig.linkDbPath = SqliteCustomers::connectionString(file);
        QStringList said;
        // The call center is replaced so that the speech is recorded in said; the database link is
        // opened on the file set above.
        rig.center =
            std::make_unique<CallCenter>(*rig.db, std::make_unique<RecordingEngine>(&said));
        QVERIFY(rig.db->InitCustDbLink());
        PhoneSimulator phone(namedPhoneOptions());
        QVERIFY(startNamedPhone(phone));
        TfrmMain w(*rig.center, {});
        QVERIFY(showWithPhoneReached(w, *rig.center));

        // Rings with the number stored in the file and waits up to 10000 ms for the name to be
        // shown.
        phone.ring(QStringLiteral("0312345678"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(w.pnlCallName->text(), QStringLiteral("山田商店"), 10000);
        QCOMPARE(w.edtCall->text(), QStringLiteral("0312345678"));
        // Exactly one phrase is spoken, starting with the reading from the external file, at speed
        // 140.
        QCOMPARE(said,
                 QStringList{QStringLiteral("やまだしょうてんからほんてんえ、でんわです@140")});
        // The caller and reading are copied into the tels table, one log row is written for the
        // number, and the grid's first row shows the caller.
        TTels tels;
        QVERIFY(rig.db->GetTels(QStringLiteral("0312345678"), tels));
        QCOMPARE(tels.CALLER, QStringLiteral("山田商店"));
        QCOMPARE(tels.READ_NAME, QStringLiteral("やまだしょうてん"));
        QCOMPARE(rig.db
                     ->query(QStringLiteral("select count(*) from LOG where TEL_NO = "
                                            "'0312345678'"))
                     .value(0, 0)
                     .toInt(),
                 1);
        QCOMPARE(w.logModel()->cell(0, CallLog::ColCaller), QStringLiteral("山田商店"));
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TstSettings)
#include "tst_settings.moc"
