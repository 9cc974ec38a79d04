/*
 * Tests configuration loading and the registry-style store. Most tests build a TestEnv, write ini
 * text, call loadAll(), and then read the global gConfig. Tests that only need the settings reread
 * call loadSettings(), leaving the folders and files in place. Together they cover the defaults,
 * folder creation and its failures, the LAN and client rules, lenient and strict integer keys,
 * options that depend on other options, write-back of settings, registry round trips, hive
 * separation, and window placement across monitors.
 */
#include "app/Config.h"
#include "app/Errors.h"
#include "app/RegistrySettings.h"
#include "fixtures/TestEnv.h"
#include "platform/AppPaths.h"
#include "platform/Autostart.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <unistd.h>

class TstConfig : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // With an empty ini, dbPath stays empty, yet effectiveDbPath() falls back to
    // AppPaths::defaultDbPath(). Every other field must come out at its built-in default.
    void emptyIniGivesEveryDefault()
    {
        TestEnv env;
        env.writeIni(QString());
        env.loadAll();
        const Config& c = gConfig;
        QCOMPARE(c.dbPath, QString());
        QCOMPARE(c.effectiveDbPath(), AppPaths::defaultDbPath());
        QVERIFY(c.effectiveDbPath().endsWith(QStringLiteral("/kanterra/common/RIBBODB.FDB")));
        QVERIFY(!c.lanMode);
        QVERIFY(!c.clientRole);
        QCOMPARE(c.udpServerPort, 5601);
        QCOMPARE(c.udpClientPort, 5600);
        QVERIFY(!c.speakEnabled);
        QCOMPARE(c.speakSpeed, 140);
        QCOMPARE(c.speakIndex1, 1);
        QCOMPARE(c.speakIndex2, 2);
        QCOMPARE(c.speakFoot1, QStringLiteral("から"));
        QCOMPARE(c.speakFoot2, QStringLiteral("え、でんわです"));
        QCOMPARE(c.unknownName, QStringLiteral("発信者不明"));
        QCOMPARE(c.unknownKana, QStringLiteral("はっしんしゃふめい"));
        QVERIFY(c.bannerStretch);
        QVERIFY(c.showBalloon);
        QVERIFY(c.targetAll);
        QVERIFY(c.targetPorts.isEmpty());
        QCOMPARE(c.checkInterval, 10);
        QCOMPARE(c.linkIfNo, 1);
        QCOMPARE(c.linkTableName, QStringLiteral("CUSTOMER"));
        QCOMPARE(c.linkCustTelFname, QStringLiteral("CUST_TEL_NON"));
        QCOMPARE(c.linkCustNameFname, QStringLiteral("CUST_NAME"));
        QCOMPARE(c.linkCustKanaFname, QStringLiteral("CUST_KANA"));
        QCOMPARE(c.kanaType, 0);
        QCOMPARE(c.actWidth, 0);
        // Every other option off.
        for (bool b :
             {c.linkEnabled, c.linkAutoLaunch, c.custDbLink, c.useAccept, c.loginAuth, c.startup,
              c.autoCustInfo, c.jouchu, c.jouchuOpen, c.jouchuKidou, c.imageStretch, c.autoBackup})
            QVERIFY(!b);
    }

    // The maker folder does not exist before loadAll(), so loadAll() must create it as the parent
    // of every listed subfolder.
    void foldersCreatedIncludingMakerFolder()
    {
        TestEnv env;
        QVERIFY(!QFileInfo::exists(AppPaths::makerDir()));
        env.loadAll();
        for (const QString& d : {AppPaths::dataDir(), AppPaths::logDir(), AppPaths::recDir(),
                                 AppPaths::playDir(), AppPaths::workDir()})
            QVERIFY2(QFileInfo(d).isDir(), qPrintable(d));
    }

    void unusableFolderOrIniStopsWithPath_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("data folder is a file") << "datafile";
        QTest::newRow("ini not readable") << "ini";
    }
    // createFolders() must throw EInOutError, and its message must name the path that could not be
    // used, so the user can see which file or folder is at fault.
    void unusableFolderOrIniStopsWithPath()
    {
        QFETCH(QString, what);
        TestEnv env;
        QString path;
        if (what == QLatin1String("datafile")) {
            // The maker folder is created first so that a plain file can be put where the data
            // folder should be.
            QDir().mkpath(AppPaths::makerDir());
            QFile f(AppPaths::dataDir());
            QVERIFY(f.open(QIODevice::WriteOnly));
            path = AppPaths::dataDir();
        } else {
            // Permission bits do not stop root from reading, so the unreadable-ini case cannot
            // fail as root and is skipped.
            if (::geteuid() == 0)
                QSKIP("root reads every file");
            env.writeIni(QStringLiteral("[BASIC]\nJOUCHU=1\n"));
            // Only the owner-write bit is kept, which removes read access to the ini.
            QFile::setPermissions(AppPaths::iniPath(), QFileDevice::WriteOwner);
            path = AppPaths::iniPath();
        }
        try {
            createFolders();
            QFAIL("no error");
        } catch (const EInOutError& e) {
            QVERIFY2(e.message().contains(path), qPrintable(e.message()));
        }
    }

    // A set DB_PATH turns LAN mode on unless LAN=0. LAN counts only when it is exactly "1".
    // CLIENT=1 counts only once LAN is on. The lowercase "[ribbota_db]" row shows that section
    // names match without regard to case.
    void lanModeRules_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<bool>("lan");
        QTest::addColumn<bool>("client");
        QTest::newRow("nothing: standalone") << "" << false << false;
        QTest::newRow("DB_PATH set, LAN absent: LAN") << "[RIBBOTA_DB]\nDB_PATH=srv:/db/x.fdb\n"
                                                      << true << false;
        QTest::newRow("DB_PATH set, LAN=0: standalone")
            << "[RIBBOTA_DB]\nDB_PATH=srv:/db/x.fdb\nLAN=0\n"
            << false << false;
        QTest::newRow("LAN=1 without DB_PATH") << "[RIBBOTA_DB]\nLAN=1\n" << true << false;
        QTest::newRow("LAN=yes is not 1") << "[RIBBOTA_DB]\nLAN=yes\n" << false << false;
        QTest::newRow("CLIENT=1 without LAN: standalone") << "[RIBBOTA_DB]\nCLIENT=1\n"
                                                          << false << false;
        QTest::newRow("CLIENT=1 with LAN: client")
            << "[ribbota_db]\nDB_PATH=srv:/db/x.fdb\nCLIENT=1\n"
            << true << true;
    }
    void lanModeRules()
    {
        QFETCH(QString, ini);
        QFETCH(bool, lan);
        QFETCH(bool, client);
        TestEnv env;
        env.writeIni(ini);
        env.loadAll();
        QCOMPARE(gConfig.lanMode, lan);
        QCOMPARE(gConfig.clientRole, client);
    }

    // TARGET_ALL and TARGET_PORTS are ignored outside LAN mode. Once LAN=1 is added, "1234, 5678"
    // splits at the comma and the space is trimmed away.
    void targetsOnlyInLanMode()
    {
        TestEnv env;
        const QString targets = QStringLiteral("[RS232C]\nTARGET_ALL=0\nTARGET_PORTS=1234, 5678\n");
        env.writeIni(targets);
        env.loadAll();
        QVERIFY(gConfig.targetAll);
        QVERIFY(gConfig.targetPorts.isEmpty());
        env.writeIni(targets + QStringLiteral("[RIBBOTA_DB]\nLAN=1\n"));
        env.loadAll();
        QVERIFY(!gConfig.targetAll);
        QCOMPARE(gConfig.targetPorts,
                 (QStringList{QStringLiteral("1234"), QStringLiteral("5678")}));
    }

    // These keys fall back to their defaults instead of failing on bad values. CHECK_INTERVAL
    // "abc" gives 10 and ACT_WIDTH "wide" gives 0. "2.5" also gives 10, because only whole numbers
    // are accepted.
    void lenientKeys_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<int>("checkInterval");
        QTest::addColumn<int>("actWidth");
        QTest::newRow("text") << "[MOBILE]\nCHECK_INTERVAL=abc\n[CUST_FRAME]\nACT_WIDTH=wide\n"
                              << 10 << 0;
        QTest::newRow("numbers") << "[MOBILE]\nCHECK_INTERVAL=30\n[CUST_FRAME]\nACT_WIDTH=300\n"
                                 << 30 << 300;
        QTest::newRow("decimal is not whole") << "[MOBILE]\nCHECK_INTERVAL=2.5\n" << 10 << 0;
    }
    void lenientKeys()
    {
        QFETCH(QString, ini);
        QFETCH(int, checkInterval);
        QFETCH(int, actWidth);
        TestEnv env;
        env.writeIni(ini);
        env.loadAll();
        QCOMPARE(gConfig.checkInterval, checkInterval);
        QCOMPARE(gConfig.actWidth, actWidth);
    }

    // These keys stop the load with EConvertError, whose message names the key. In the last row
    // both KANA_TYPE and SERVER_PORT are bad, and SERVER_PORT is the one reported, so [UDP] is
    // read before [COMMON].
    void strictKeyHoldingTextStopsTheStart_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("key");
        QTest::newRow("SERVER_PORT") << "[UDP]\nSERVER_PORT=port\n"
                                     << "SERVER_PORT";
        QTest::newRow("CLIENT_PORT") << "[UDP]\nCLIENT_PORT=12a\n"
                                     << "CLIENT_PORT";
        QTest::newRow("IF_NO") << "[LINK]\nIF_NO=one\n"
                               << "IF_NO";
        QTest::newRow("SPEED") << "[SPEAK]\nSPEED=fast\n"
                               << "SPEED";
        QTest::newRow("INDEX1") << "[SPEAK]\nINDEX1=x\n"
                                << "INDEX1";
        QTest::newRow("INDEX2") << "[SPEAK]\nINDEX2=x\n"
                                << "INDEX2";
        QTest::newRow("KANA_TYPE") << "[COMMON]\nKANA_TYPE=kana\n"
                                   << "KANA_TYPE";
        QTest::newRow("first in load order wins") << "[COMMON]\nKANA_TYPE=k\n[UDP]\nSERVER_PORT=p\n"
                                                  << "SERVER_PORT";
    }
    void strictKeyHoldingTextStopsTheStart()
    {
        QFETCH(QString, ini);
        QFETCH(QString, key);
        TestEnv env;
        env.writeIni(ini);
        try {
            env.loadAll();
            QFAIL("no conversion error");
        } catch (const EConvertError& e) {
            QVERIFY2(e.message().contains(key), qPrintable(e.message()));
            QVERIFY(e.message().contains(QStringLiteral("有効な整数値ではありません")));
        }
    }

    // An empty value, or a quoted empty value, keeps the default ports (5601 and 5600) instead of
    // raising a conversion error.
    void emptyUdpPortsAreNotConverted()
    {
        TestEnv env;
        env.writeIni(QStringLiteral("[UDP]\nSERVER_PORT=\nCLIENT_PORT=\"\"\n"));
        env.loadAll();
        QCOMPARE(gConfig.udpServerPort, 5601);
        QCOMPARE(gConfig.udpClientPort, 5600);
    }

    // STARTUP=1 in the ini is not enough on its own: gConfig.startup follows whether the autostart
    // entry exists. Each create or remove is followed by loadSettings() so that the change is
    // seen.
    void startupNeedsTheAutostartEntry()
    {
        TestEnv env;
        env.writeIni(QStringLiteral("[BASIC]\nSTARTUP=1\n"));
        env.loadAll();
        QVERIFY(!gConfig.startup);
        QVERIFY(Autostart::create(QStringLiteral("/opt/x/ribbota3"), QStringLiteral("/opt/x")));
        loadSettings();
        QVERIFY(gConfig.startup);
        QVERIFY(Autostart::remove());
        loadSettings();
        QVERIFY(!gConfig.startup);
    }

    // AUTO_LAUNCH=1 is dropped unless ENABLED=1 is also set in [LINK].
    void linkAutoLaunchOnlyWithLink()
    {
        TestEnv env;
        env.writeIni(QStringLiteral("[LINK]\nAUTO_LAUNCH=1\n"));
        env.loadAll();
        QVERIFY(!gConfig.linkAutoLaunch);
        env.writeIni(QStringLiteral("[LINK]\nAUTO_LAUNCH=1\nENABLED=1\n"));
        loadSettings();
        QVERIFY(gConfig.linkAutoLaunch);
    }

    // writeSetting() stores true as the text "1". readSetting() finds it with lowercase section
    // and key names, so lookups ignore case.
    void writeSettingIsReadBack()
    {
        TestEnv env;
        env.loadAll();
        writeSetting(QStringLiteral("BASIC"), QStringLiteral("JOUCHU"), true);
        writeSetting(QStringLiteral("MOBILE"), QStringLiteral("CHECK_INTERVAL"), 25);
        loadSettings();
        QVERIFY(gConfig.jouchu);
        QCOMPARE(gConfig.checkInterval, 25);
        QCOMPARE(readSetting(QStringLiteral("basic"), QStringLiteral("jouchu")),
                 QStringLiteral("1"));
    }

    // read(770) supplies 770 as the width when none is stored. The other defaults are height 250,
    // zero position and state, and all three export line-break flags on.
    void registryDefaultsAndRoundTrip()
    {
        TestEnv env;
        RegistrySettings s = RegistryStore::read(770);
        QCOMPARE(s.windowState, 0);
        QCOMPARE(s.left, 0);
        QCOMPARE(s.height, 250);
        QCOMPARE(s.width, 770);
        QCOMPARE(s.actWidth, 0);
        QVERIFY(s.exportDelCrlfTel && s.exportDelCrlfTai && s.exportDelCrlfCust);
        s.windowState = 1;
        s.left = 120;
        s.top = 80;
        s.width = 900;
        s.height = 700;
        s.expPath = QStringLiteral("/home/u/履歴.csv");
        s.exportDelCrlfTai = false;
        // The write must succeed before the read-back, because the second read(770) has to return
        // the written values rather than the defaults.
        QVERIFY(RegistryStore::write(s));
        const RegistrySettings r = RegistryStore::read(770);
        QCOMPARE(r.windowState, 1);
        QCOMPARE(r.left, 120);
        QCOMPARE(r.top, 80);
        QCOMPARE(r.width, 900);
        QCOMPARE(r.height, 700);
        QCOMPARE(r.expPath, s.expPath);
        QVERIFY(!r.exportDelCrlfTai);
        // Stored as text in the user hive, under the program's key.
        Registry user(RegistryHive::CurrentUser);
        QCOMPARE(user.readValue(QStringLiteral("Software\\kanterra\\ribbota3\\Initialize"),
                                QStringLiteral("frmMainLeft")),
                 QStringLiteral("120"));
        QCOMPARE(user.readValue(QStringLiteral("Software\\kanterra\\ribbota3\\Initialize"),
                                QStringLiteral("ExportDelCrlfTai")),
                 QStringLiteral("0"));
    }

    // Two monitors span x from 0 to 3200. A saved point inside either monitor's rectangle is kept.
    // A point outside both, such as x=4000 or x=-50, is moved to (0, 0).
    void positionOnNoMonitorGoesToOrigin_data()
    {
        QTest::addColumn<QPoint>("saved");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("on the first monitor") << QPoint(100, 100) << QPoint(100, 100);
        QTest::newRow("on the second monitor") << QPoint(2000, 10) << QPoint(2000, 10);
        QTest::newRow("monitor detached") << QPoint(4000, 100) << QPoint(0, 0);
        QTest::newRow("negative, left of every monitor") << QPoint(-50, 10) << QPoint(0, 0);
    }
    void positionOnNoMonitorGoesToOrigin()
    {
        QFETCH(QPoint, saved);
        QFETCH(QPoint, placed);
        const QList<QRect> monitors{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QCOMPARE(RegistryStore::placeOnMonitor(saved, monitors), placed);
    }

    // A value written under LocalMachine must not appear under CurrentUser. Key paths match
    // regardless of case, subKeys() lists only the child names, and the machine hive's file lies
    // inside the maker folder.
    void registryHivesAreSeparate()
    {
        TestEnv env;
        env.loadAll();
        Registry machine(RegistryHive::LocalMachine);
        machine.writeValue(QStringLiteral("Software\\kanterra\\ribbota3\\mobile\\09012345678"),
                           QStringLiteral("DispName"), QStringLiteral("営業部"));
        Registry user(RegistryHive::CurrentUser);
        QVERIFY(
            !user.keyExists(QStringLiteral("Software\\kanterra\\ribbota3\\mobile\\09012345678")));
        // The mixed-case path "software\\KANTERRA" finds the key written as "Software\\kanterra",
        // which shows that key lookups ignore case.
        QVERIFY(
            machine.keyExists(QStringLiteral("software\\KANTERRA\\ribbota3\\mobile\\09012345678")));
        QCOMPARE(machine.subKeys(QStringLiteral("Software\\kanterra\\ribbota3\\mobile")),
                 QStringList{QStringLiteral("09012345678")});
        QVERIFY(machine.filePath().startsWith(AppPaths::makerDir()));
    }
};

QTEST_GUILESS_MAIN(TstConfig)
#include "tst_config.moc"
