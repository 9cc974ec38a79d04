// An office that brings its data from older workstations: a database whose texts are
// Shift-JIS bytes (default character set NONE, the oldest layout) and a ribbota3.ini in
// Shift-JIS. The main window shows the office's calls and names as they were typed, a new
// call is written in Shift-JIS (read back with isql-fb), and the configuration file stays in
// Shift-JIS after the program writes a key.
#include "MainWindowRig.h"
#include "app/AnsiText.h"
#include "app/Config.h"
#include "calls/CallLog.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "ui/main/LogGridModel.h"
#include "ui/main/TfrmMain.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QtTest>

namespace {

const QString kIni =
    QStringLiteral("[CALLER]\r\nUNKNOWN_NAME=非通知～①\r\n"
                   "UNKNOWN_KANA=ひつうち\r\n[SPEAK]\r\nFOOT1=様からお電話です\r\n");

// The call log rows as "number|type|caller|memo", newest first.
QStringList logRows(const TfrmMain& w)
{
    QStringList out;
    for (int r = 0; r < w.logModel()->rowCount(); ++r) {
        if (!w.logModel()->isDataRow(r))
            continue;
        out << QStringList{w.logModel()->cell(r, CallLog::ColTelNo),
                           w.logModel()->cell(r, CallLog::ColType),
                           w.logModel()->cell(r, CallLog::ColCaller)}
                   .join(QLatin1Char('|'));
    }
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstOlderOffice : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void callsNamesAndSettingsAsTyped()
    {
        MainWindowRig rig({}, FreshDatabase::Layout::OldestShiftJis);
        {
            QFile ini(AppPaths::iniPath());
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write(AnsiText::encode(kIni));
        }
        rig.env.loadAll();
        QCOMPARE(gConfig.unknownName, QStringLiteral("非通知～①"));
        QCOMPARE(gConfig.speakFoot1, QStringLiteral("様からお電話です"));

        auto window = std::make_unique<TfrmMain>(*rig.center, QStringList{});
        TfrmMain& w = *window;
        w.resize(900, 520);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The office's calls of today with the names of its phone book.
        QCOMPARE(logRows(w), (QStringList{
                                 QStringLiteral("0698765432|発信|O'Brien 珈琲店"),
                                 QStringLiteral("09011112222|着信|ﾀﾞﾐｰ 表示①"),
                                 QStringLiteral("0312345678|着信|髙﨑商店 ～－①"),
                             }));

        // A known caller and an unknown one ring.
        const int known =
            rig.center->TelReceiveProc(QStringLiteral("0312345678"), QString(), 1, QString());
        QVERIFY(known > 0);
        QCOMPARE(w.pnlCallName->text(), QStringLiteral("髙﨑商店 ～－①"));
        const int unknown =
            rig.center->TelReceiveProc(QStringLiteral("08099998888"), QString(), 1, QString());
        QVERIFY(unknown > 0);
        QCOMPARE(w.pnlCallName->text(), QStringLiteral("非通知～①"));
        rig.db->UpdateTelMemo(unknown, QStringLiteral("髙﨑様の件 ～－① O'Brien"));
        QTRY_VERIFY(logRows(w).contains(QStringLiteral("08099998888|着信|非通知～①")));
        QVERIFY(logRows(w).contains(QStringLiteral("0312345678|着信|髙﨑商店 ～－①")));
        QCOMPARE(logRows(w).size(), 5);

        const QString shot = qEnvironmentVariable("RIBBOTA_SCREENSHOT_DIR");
        if (!shot.isEmpty())
            QVERIFY(w.grab().save(shot + QStringLiteral("/older-office.png")));

        // The program writes a key: the file stays Shift-JIS, the older lines as they were.
        IniFile ini(AppPaths::iniPath());
        ini.writeString(QStringLiteral("SPEAK"), QStringLiteral("FOOT2"),
                        QStringLiteral("え、でんわです"));
        const QByteArray written = readFile(AppPaths::iniPath());
        QVERIFY2(
            written.startsWith(AnsiText::encode(kIni + QStringLiteral("FOOT2=え、でんわです\r\n"))),
            qPrintable(AnsiText::decode(written)));
        QVERIFY(!AnsiText::isUtf8(written));

        // What the older edition would read: Shift-JIS bytes in the new rows.
        const QString file = rig.db->databaseName();
        window.reset();
        rig.center.reset();
        rig.db.reset();
        QProcess isql;
        isql.setProcessChannelMode(QProcess::MergedChannels);
        isql.start(QStringLiteral("/usr/bin/isql-fb"),
                   {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("NONE"),
                    QStringLiteral("-user"), TdmCmn::kUser, QStringLiteral("-password"),
                    TdmCmn::kPassword, file});
        isql.write(QStringLiteral("SELECT t.CALLER, t.READ_NAME, l.TEL_TYPE, l.TEL_MEMO FROM LOG "
                                  "l JOIN TELS t ON t.TEL_NO = l.TEL_NO WHERE l.LOG_NO = %1;\n"
                                  "QUIT;\n")
                       .arg(unknown)
                       .toLatin1());
        isql.closeWriteChannel();
        QVERIFY(isql.waitForFinished(60000));
        const QByteArray out = isql.readAll();
        for (const QString& text :
             {QStringLiteral("非通知～①"), QStringLiteral("ひつうち"), QStringLiteral("着信"),
              QStringLiteral("髙﨑様の件 ～－① O'Brien")})
            QVERIFY2(out.contains(AnsiText::encode(text)), qPrintable(text));
        QVERIFY(!out.contains(QStringLiteral("非通知").toUtf8()));
    }
};

QTEST_MAIN(TstOlderOffice)
#include "tst_olderoffice.moc"
