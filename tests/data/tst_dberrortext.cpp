// What users are told when the database refuses a statement: real refusals of a fresh
// database, each turned into a Japanese sentence naming the cause (and the field when the
// window knows it), the engine's own text kept for the log.

#include "DataSandbox.h"
#include "app/AppException.h"
#include "app/Errors.h"
#include "data/DbErrorText.h"
#include "data/FbError.h"
#include "data/TdmCmn.h"

#include <QtTest>
#include <memory>

class TstDbErrorText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusalsInJapanese_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const QStringList tables = {
            "create table T_PARENT (ID integer not null primary key, NAME varchar(5))",
            "create table T_CHILD (ID integer not null primary key, PARENT_ID integer "
            "references T_PARENT (ID))",
            "insert into T_PARENT (ID, NAME) values (1, 'a')",
            "insert into T_CHILD (ID, PARENT_ID) values (1, 1)",
        };
        QTest::newRow("too long, field named")
            << tables << "update T_PARENT set NAME = 'abcdefgh'"
            << "FAX番号"
            << "「FAX番号」の文字数が多すぎるため保存できません。";
        QTest::newRow("too long, field unknown")
            << tables << "update T_PARENT set NAME = 'abcdefgh'"
            << ""
            << "入力された文字が長すぎるため保存できません。";
        QTest::newRow("key already there, named by the engine's column")
            << QStringList{"insert into INTERFACE (IF_NO, IF_NAME, IF_TYPE) values (1, 'a', 'EXE')"}
            << "insert into INTERFACE (IF_NO, IF_NAME, IF_TYPE) values (1, 'b', 'EXE')"
            << ""
            << "入力された「外部接続番号」は既に登録されています。";
        QTest::newRow("still referred to")
            << tables << "delete from T_PARENT where ID = 1"
            << ""
            << "このデータは他のデータから使われているため、削除や変更ができません。";
        QTest::newRow("number too large")
            << tables << "insert into T_PARENT (ID) values (99999999999)"
            << ""
            << "入力された数値が大きすぎるため保存できません。";
    }
    void refusalsInJapanese()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, refused);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        DataSandbox box;
        std::unique_ptr<TdmCmn> db = box.openUpgraded();
        for (const QString& sql : setup)
            db->execute(sql);
        try {
            db->execute(refused);
            QFAIL("the database took the statement");
        } catch (const FbError& e) {
            QCOMPARE(DbErrorText::forUser(e, field), expected);
            // The window's general handler: the user sees the sentence, the log the engine.
            // The reconnect decides on the engine's text, so it gets that text.
            if (field.isEmpty()) {
                box.prompter().clear();
                QString offered;
                setAppExceptionReconnect([&offered](const QString& m) { offered = m; });
                handleAppException(e);
                setAppExceptionReconnect({});
                QCOMPARE(box.prompter().texts(), QStringList{expected});
                QCOMPARE(offered, e.message());
                QVERIFY(DataSandbox::logText().contains(e.message().section('\n', 0, 0)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TstDbErrorText)
#include "tst_dberrortext.moc"
