// The external customer database: lookups through the SQLite ODBC driver and on a second
// Firebird database, quoted names, a number that carries quotes, a source that cannot be
// reached at start, and a caller first stored as unknown who is named once the source answers.
#include "FbServer.h"
#include "SqliteCustomers.h"
#include "app/Config.h"
#include "app/Prompter.h"
#include "calls/CallCenter.h"
#include "calls/SpeechEngine.h"
#include "data/CustDbWorker.h"
#include "data/TdmCmn.h"
#include "fixtures/FreshDatabase.h"
#include "fixtures/TestEnv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

const QString kFailure = QStringLiteral("外部顧客データベースへの接続に失敗しました。"
                                        "外部顧客DBの設定内容を確認してください。\r\n");

// A Firebird database of the program's own kind holding one customer.
QString makeFirebirdCustomers(const QString& path, const QString& tel, const QString& name,
                              const QString& kana)
{
    const QString made = FreshDatabase::make(path);
    if (!made.isEmpty())
        return made;
    TdmCmn other(path);
    TCust c;
    c.CUST_TEL = tel;
    c.CUST_TEL_NON = tel;
    c.CUST_NAME = name;
    c.CUST_KANA = kana;
    other.InsertCustData(c);
    other.disconnect();
    return {};
}

void linkTo(const QString& dbPath, const QString& table = QStringLiteral("CUSTOMER"),
            const QString& quote = {}, const QStringList& columns = {})
{
    gConfig.custDbLink = true;
    gConfig.linkDbPath = dbPath;
    gConfig.linkTableName = table;
    gConfig.linkQuoteStr = quote;
    gConfig.linkCustTelFname = columns.value(0, QStringLiteral("CUST_TEL_NON"));
    gConfig.linkCustNameFname = columns.value(1, QStringLiteral("CUST_NAME"));
    gConfig.linkCustKanaFname = columns.value(2, QStringLiteral("CUST_KANA"));
}

int count(TdmCmn& db, const QString& sql)
{
    return db.query(sql).value(0, 0).toInt();
}

} // namespace

class TstCustDbLink : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    ScriptedPrompter m_prompter;
    std::unique_ptr<PrompterScope> m_scope;

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_env->loadAll();
        m_prompter.clear();
        m_scope = std::make_unique<PrompterScope>(&m_prompter);
    }
    void cleanup()
    {
        m_scope.reset();
        m_env.reset();
    }

    void connectionKinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("odbc");
        QTest::newRow("driver") << "Driver=SQLite3;Database=/tmp/a.db" << true;
        QTest::newRow("dsn, lower case") << "dsn=Customers" << true;
        QTest::newRow("file dsn after another part") << "UID=x; FILEDSN=/etc/c.dsn" << true;
        QTest::newRow("firebird path") << "/srv/data/CUSTOMERS.FDB" << false;
        QTest::newRow("firebird server") << "dbhost:/srv/data/CUSTOMERS.FDB" << false;
        QTest::newRow("path with an equals sign") << "/srv/a=b/C.FDB" << false;
    }
    void connectionKinds()
    {
        QFETCH(QString, text);
        QFETCH(bool, odbc);
        QCOMPARE(CustDbLink::isOdbc(text), odbc);
    }

    // One source per row; the caller's number is looked up in it.
    void lookup_data()
    {
        QTest::addColumn<QString>("source"); // "odbc" or "firebird"
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QStringList>("names"); // table, number, name, reading
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kana");
        const QStringList own = {QStringLiteral("CUSTOMER"), QStringLiteral("CUST_TEL_NON"),
                                 QStringLiteral("CUST_NAME"), QStringLiteral("CUST_KANA")};
        const QStringList quoted = {QStringLiteral("顧客"), QStringLiteral("電話 番号"),
                                    QStringLiteral("顧客名"), QStringLiteral("顧客\"カナ")};
        QTest::newRow("odbc: found")
            << "odbc" << QString() << own << "0312345678" << true << "山田商店"
            << "ヤマダショウテン";
        QTest::newRow("odbc: not there")
            << "odbc" << QString() << own << "0399999999" << false << QString() << QString();
        QTest::newRow("odbc: a row without a number is never a caller")
            << "odbc" << QString() << own << " " << false << QString() << QString();
        QTest::newRow("odbc: quotes in the number are only compared")
            << "odbc" << QString() << own << "0' or '1'='1" << false << QString() << QString();
        QTest::newRow("odbc: quoted names") << "odbc"
                                            << "\"" << quoted << "0312345678" << true << "山田商店"
                                            << "ヤマダショウテン";
        QTest::newRow("firebird: found")
            << "firebird" << QString() << own << "0312345678" << true << "山田商店"
            << "ヤマダショウテン";
        QTest::newRow("firebird: quotes in the number")
            << "firebird" << QString() << own << "0' or '1'='1" << false << QString() << QString();
    }
    void lookup()
    {
        QFETCH(QString, source);
        QFETCH(QString, quote);
        QFETCH(QStringList, names);
        QFETCH(QString, number);
        QFETCH(bool, found);
        QFETCH(QString, name);
        QFETCH(QString, kana);

        QString dbPath;
        if (source == QLatin1String("odbc")) {
            const QString file = m_env->root() + QStringLiteral("/customers.db");
            // Names written as the statements of the link write them.
            QStringList ddl;
            for (const QString& n : names)
                ddl << CustDbLink::quoteName(n, quote.isEmpty() ? QStringLiteral("\"") : quote);
            const QString made = SqliteCustomers::make(
                file, ddl[0], ddl[1], ddl[2], ddl[3],
                {{QStringLiteral("0312345678"), QStringLiteral("山田商店"),
                  QStringLiteral("ヤマダショウテン")},
                 {QVariant(), QStringLiteral("番号なし"), QStringLiteral("バンゴウナシ")},
                 {QStringLiteral("0311112222"), QStringLiteral("鈴木"), QString()}});
            QVERIFY2(made.isEmpty(), qPrintable(made));
            dbPath = SqliteCustomers::connectionString(file);
        } else {
            dbPath = m_env->root() + QStringLiteral("/OTHER.FDB");
            const QString made = makeFirebirdCustomers(dbPath, QStringLiteral("0312345678"),
                                                       QStringLiteral("山田商店"),
                                                       QStringLiteral("ヤマダショウテン"));
            QVERIFY2(made.isEmpty(), qPrintable(made));
        }
        linkTo(dbPath, names[0], quote, names.mid(1));

        TdmCmn db(m_env->root() + QStringLiteral("/unused.fdb"));
        QString gotName, gotKana;
        QCOMPARE(db.GetCustInfoBase(number, gotName, gotKana), found);
        QCOMPARE(gotName, name);
        QCOMPARE(gotKana, kana);
        // A second lookup runs on the connection left open.
        QVERIFY(db.custDbOpen());
        QCOMPARE(db.GetCustInfo(number, gotName, gotKana), found);
        QCOMPARE(gotName, name);
        QVERIFY(m_prompter.shown.isEmpty());
        db.CloseCustDbLink();
        QVERIFY(!db.custDbOpen());
    }

    // A Firebird server that restarts between two lookups: the connection it dropped is
    // opened anew at once, so the caller is still named. While the server is away a lookup
    // finds nothing and leaves the connection closed for the next one.
    void serverRestartedBetweenLookups()
    {
        if (const QString why = FbServer::unavailableReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
        FbServer server;
        const QString file = m_env->root() + QStringLiteral("/OTHER.FDB");
        QVERIFY(makeFirebirdCustomers(file, QStringLiteral("0312345678"),
                                      QStringLiteral("山田商店"),
                                      QStringLiteral("ヤマダショウテン"))
                    .isEmpty());
        QString why = server.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        linkTo(server.remotePath(file));
        TdmCmn db(m_env->root() + QStringLiteral("/unused.fdb"));
        QString name, kana;
        QVERIFY(db.GetCustInfoBase(QStringLiteral("0312345678"), name, kana));

        server.stop();
        why = server.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(db.GetCustInfoBase(QStringLiteral("0312345678"), name, kana));
        QCOMPARE(name, QStringLiteral("山田商店"));

        server.stop();
        QVERIFY(!db.GetCustInfo(QStringLiteral("0312345678"), name, kana));
        QVERIFY(!db.custDbOpen());
        why = server.start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(db.GetCustInfo(QStringLiteral("0312345678"), name, kana));
        QCOMPARE(kana, QStringLiteral("ヤマダショウテン"));
    }

    // At start the link is tested once: a source that cannot be used shows one error box with
    // the driver's message, and calls are recorded with the unknown caller's name after it.
    void unreachableAtStart_data()
    {
        QTest::addColumn<QString>("dbPath"); // %1: the test's folder
        QTest::addColumn<QString>("table");
        QTest::newRow("no such ODBC driver") << "Driver=NoSuchDriver;Database=%1/c.db"
                                             << "CUSTOMER";
        QTest::newRow("no such Firebird file") << "%1/missing/OTHER.FDB"
                                               << "CUSTOMER";
        QTest::newRow("no such table") << "Driver=SQLite3;Database=%1/c.db"
                                       << "KOKYAKU";
        QTest::newRow("nothing set") << ""
                                     << "CUSTOMER";
    }
    void unreachableAtStart()
    {
        QFETCH(QString, dbPath);
        QFETCH(QString, table);
        const QString root = m_env->root();
        QVERIFY(SqliteCustomers::make(root + QStringLiteral("/c.db"), {}).isEmpty());
        linkTo(dbPath.contains(QLatin1String("%1")) ? dbPath.arg(root) : dbPath, table);
        const QString own = root + QStringLiteral("/RIBBODB.FDB");
        QVERIFY(FreshDatabase::make(own).isEmpty());
        TdmCmn db(own);
        QVERIFY(db.InitTables());
        m_prompter.clear();

        QVERIFY(!db.InitCustDbLink());
        QCOMPARE(m_prompter.shown.size(), 1);
        QCOMPARE(m_prompter.shown[0].icon, PromptIcon::Error);
        QVERIFY(m_prompter.shown[0].text.startsWith(kFailure));
        QVERIFY(m_prompter.shown[0].text.size() > kFailure.size());
        QVERIFY(gConfig.custDbLink);

        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        QSignalSpy shown(&center, &CallCenter::callerShown);
        center.TelReceiveProc(QStringLiteral("0312345678"), {}, 1, {});
        center.TelReceiveProc(QStringLiteral("0312345678"), {}, 1, {});
        QCOMPARE(count(db, QStringLiteral("select count(*) from LOG")), 2);
        TTels tels;
        QVERIFY(db.GetTels(QStringLiteral("0312345678"), tels));
        QCOMPARE(tels.CALLER, gConfig.unknownName);
        QCOMPARE(tels.READ_NAME, gConfig.unknownKana);
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[1][1].toString(), gConfig.unknownName);
        QCOMPARE(m_prompter.shown.size(), 1);
    }

    // A source that accepts the connection and never answers (a Firebird path on a listener
    // that says nothing) holds neither the start nor a call for more than the lookup's bound:
    // the caller counts as not found and the link rests before it is tried again.
    void silentSourceHoldsNoCall()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> accepted; // kept open, never answered
        connect(&silent, &QTcpServer::newConnection, this,
                [&] { accepted << silent.nextPendingConnection(); });
        linkTo(QStringLiteral("127.0.0.1/%1:/nowhere/C.FDB").arg(silent.serverPort()));
        gConfig.dbPassword = TdmCmn::kPassword; // a server is never asked without one
        const QString own = m_env->root() + QStringLiteral("/RIBBODB.FDB");
        QVERIFY(FreshDatabase::make(own).isEmpty());
        TdmCmn db(own);
        QVERIFY(db.InitTables());
        m_prompter.clear();

        // The listener is served by this thread's events: the lookups below run elsewhere.
        QElapsedTimer t;
        t.start();
        QVERIFY(!db.InitCustDbLink());
        QVERIFY2(t.elapsed() >= CustDbWorker::kCallLookupMs - 200,
                 qPrintable(m_prompter.texts().join(u'|')));
        QVERIFY2(t.elapsed() < CustDbWorker::kCallLookupMs + 2000,
                 qPrintable(QString::number(t.elapsed())));
        QCOMPARE(m_prompter.shown.size(), 1);

        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        t.restart();
        QVERIFY(center.TelReceiveProc(QStringLiteral("0312345678"), {}, 1, {}) > 0);
        QVERIFY(center.TelReceiveProc(QStringLiteral("0312345679"), {}, 1, {}) > 0);
        // Resting after the time-out: these calls do not wait at all.
        QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
        TTels tels;
        QVERIFY(db.GetTels(QStringLiteral("0312345678"), tels));
        QCOMPARE(tels.CALLER, gConfig.unknownName);

        // After the rest it is tried again (and waited for once more, no longer).
        QTest::qWait(CustDbWorker::kFirstRestMs + 100);
        t.restart();
        QVERIFY(center.TelReceiveProc(QStringLiteral("0312345670"), {}, 1, {}) > 0);
        QVERIFY(t.elapsed() >= CustDbWorker::kCallLookupMs - 200);
        QVERIFY2(t.elapsed() < CustDbWorker::kCallLookupMs + 2000,
                 qPrintable(QString::number(t.elapsed())));
        QCOMPARE(count(db, QStringLiteral("select count(*) from LOG")), 3);
        QVERIFY(CustDbWorker::hangingThreads() >= 1);
        qDeleteAll(accepted);
    }

    // A caller stored as the unknown caller while the source was away is named at its next
    // call once the source answers; callers already named keep their own entry.
    void callerNamedOnceReachable_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("odbc") << "odbc";
        QTest::newRow("firebird") << "firebird";
    }
    void callerNamedOnceReachable()
    {
        QFETCH(QString, source);
        const QString root = m_env->root();
        const bool odbc = source == QLatin1String("odbc");
        // The folder of the source does not exist yet.
        const QString later = root + QStringLiteral("/later");
        const QString file = later + (odbc ? QStringLiteral("/c.db") : QStringLiteral("/C.FDB"));
        linkTo(odbc ? SqliteCustomers::connectionString(file) : file);
        const QString own = root + QStringLiteral("/RIBBODB.FDB");
        QVERIFY(FreshDatabase::make(own).isEmpty());
        TdmCmn db(own);
        QVERIFY(db.InitTables());
        m_prompter.clear(); // the upgrade's question on a new database
        db.InsertTels({QStringLiteral("0311112222"), QStringLiteral("0311112222"),
                       QStringLiteral("鈴木様"), QStringLiteral("すずきさま")});
        CallCenter center(db, std::make_unique<SilentSpeechEngine>());
        QSignalSpy shown(&center, &CallCenter::callerShown);

        center.TelReceiveProc(QStringLiteral("0312345678"), {}, 1, {});
        TTels tels;
        QVERIFY(db.GetTels(QStringLiteral("0312345678"), tels));
        QCOMPARE(tels.CALLER, gConfig.unknownName);

        QVERIFY(QDir().mkpath(later));
        if (odbc) {
            QVERIFY(SqliteCustomers::make(
                        file, {{QStringLiteral("0312345678"), QStringLiteral("山田商店"),
                                QStringLiteral("ヤマダショウテン")},
                               {QStringLiteral("0311112222"), QStringLiteral("鈴木"),
                                QStringLiteral("スズキ")}})
                        .isEmpty());
        } else {
            QVERIFY(makeFirebirdCustomers(file, QStringLiteral("0312345678"),
                                          QStringLiteral("山田商店"),
                                          QStringLiteral("ヤマダショウテン"))
                        .isEmpty());
        }
        center.TelReceiveProc(QStringLiteral("0312345678"), {}, 1, {});
        QVERIFY(db.GetTels(QStringLiteral("0312345678"), tels));
        QCOMPARE(tels.CALLER, QStringLiteral("山田商店"));
        QCOMPARE(tels.READ_NAME, QStringLiteral("ヤマダショウテン"));
        QCOMPARE(shown.last()[1].toString(), QStringLiteral("山田商店"));

        center.TelReceiveProc(QStringLiteral("0311112222"), {}, 1, {});
        QVERIFY(db.GetTels(QStringLiteral("0311112222"), tels));
        QCOMPARE(tels.CALLER, QStringLiteral("鈴木様"));
        QCOMPARE(count(db, QStringLiteral("select count(*) from LOG")), 3);
        QVERIFY(m_prompter.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstCustDbLink)
#include "tst_custdblink.moc"
