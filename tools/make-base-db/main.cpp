// Creates the database file supplied with the program.
//
//   make-base-db PATH [--oldest] [--without-zip] [--encoding utf8|sjis]
//       creates PATH (it must not exist yet); with "--encoding sjis" the database has the
//       default character set NONE, as older editions made it, and holds a few customers,
//       phone-book entries and calls of today written as Shift-JIS bytes by isql-fb from a
//       Shift-JIS script (not by the program);
//   make-base-db --if-missing
//       creates the configured database file (ribbota3.ini, RIBBOTA_DB DB_PATH, or the
//       default file in the common folder) when it does not exist yet; does nothing for a
//       server path ("host:path");
//   make-base-db --if-missing --sample-customer
//       and puts one sample customer with its phone-book entry (0312345678) into it unless the
//       phone book has that number already (the demonstration's caller).

#include "app/AnsiText.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/Globals.h"
#include "data/BaseDatabase.h"
#include "data/DbPath.h"
#include "data/TdmCmn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTextStream>

namespace {

void usage(QTextStream& err)
{
    err << "使い方: make-base-db PATH [--oldest] [--without-zip] [--encoding utf8|sjis]\n"
           "        make-base-db --if-missing\n"
           "  --oldest       最も古い形式のデータベース (スキーマ更新の試験用)\n"
           "  --without-zip  郵便番号テーブル (POST_M, CITY_M, PREF_M) なし\n"
           "  --encoding     utf8 (既定) または sjis: 旧版と同じ文字コード NONE の\n"
           "                 データベースに、Shift-JIS の顧客・電話帳・本日の通話を数件入れる\n"
           "  --if-missing   設定されたデータベースファイルがなければ作成する\n"
           "  --sample-customer  (--if-missing と共に) デモ用の顧客と電話帳を 1 件入れる\n";
}

// The demonstration's caller: a customer and the phone-book entry that names and reads it.
int addSampleCustomer(const QString& path, QTextStream& out, QTextStream& err)
{
    const QString number = QStringLiteral("0312345678");
    try {
        // The data module writes the operation log, as the program does.
        initProcessGlobals();
        createFolders();
        TdmCmn db(path);
        TTels existing;
        if (db.GetTels(number, existing))
            return 0;
        TCust cust;
        cust.CUST_TEL = QStringLiteral("03-1234-5678");
        cust.CUST_TEL_NON = number;
        cust.CUST_NAME = QStringLiteral("山田商店");
        cust.CUST_KANA = QStringLiteral("ヤマダショウテン");
        cust.ZIP_CD = QStringLiteral("100-0001");
        cust.ADDRESS = QStringLiteral("東京都千代田区千代田1-1");
        cust.OTHERS = QStringLiteral("デモ用のサンプル顧客です。");
        db.InsertCustData(cust);
        TTels tels;
        tels.TEL_NO = number;
        tels.CUST_TEL_NON = number;
        tels.CALLER = cust.CUST_NAME;
        tels.READ_NAME = QStringLiteral("やまだしょうてん");
        db.InsertTels(tels);
        out << "サンプル顧客を登録しました: " << cust.CUST_NAME << " " << cust.CUST_TEL << "\n";
        return 0;
    } catch (const RibbotaError& e) {
        err << "サンプル顧客を登録できませんでした: " << path << "\n" << e.message() << "\n";
        return 1;
    }
}

// Rows as an older edition stored them: Shift-JIS bytes in columns of character set NONE.
// The calls are dated today, so that the call log of the day shows them.
QString shiftJisRows()
{
    return QStringLiteral(
        "SET NAMES NONE;\n"
        "INSERT INTO CUSTOMER (CUST_NO, CUST_NAME, CUST_KANA, SEX, CUST_TEL, CUST_TEL_NON, "
        "ADDRESS, OTHERS, UPDT) VALUES (1, '髙﨑商店 ～－①', 'ﾀｶｻｷｼｮｳﾃﾝ', 0, '03-1234-5678', "
        "'0312345678', '東京都千代田区丸の内１－１', 'ﾀﾞﾐｰ顧客 ソ表能', CURRENT_TIMESTAMP);\n"
        "INSERT INTO CUSTOMER (CUST_NO, CUST_NAME, CUST_KANA, SEX, CUST_TEL, CUST_TEL_NON, "
        "ADDRESS, UPDT) VALUES (2, 'O''Brien 珈琲店', 'オブライエンコーヒーテン', 1, "
        "'06-9876-5432', '0698765432', '大阪府大阪市北区梅田２－２', CURRENT_TIMESTAMP);\n"
        "INSERT INTO TELS (TEL_NO, CUST_TEL_NON, CALLER, READ_NAME, UPDT) VALUES "
        "('0312345678', '0312345678', '髙﨑商店 ～－①', 'たかさきしょうてん', "
        "CURRENT_TIMESTAMP);\n"
        "INSERT INTO TELS (TEL_NO, CUST_TEL_NON, CALLER, READ_NAME, UPDT) VALUES "
        "('09011112222', '', 'ﾀﾞﾐｰ 表示①', 'だみー', CURRENT_TIMESTAMP);\n"
        "INSERT INTO TELS (TEL_NO, CUST_TEL_NON, CALLER, READ_NAME, UPDT) VALUES "
        "('0698765432', '0698765432', 'O''Brien 珈琲店', 'おぶらいえん', "
        "CURRENT_TIMESTAMP);\n"
        "INSERT INTO LOG (LOG_NO, DT_FROM, TEL_NO, TEL_TYPE, DT_TO, TEL_TERM, TEL_MEMO, "
        "TEL_TIME, PORT_NO) VALUES (1, CAST('TODAY' AS TIMESTAMP) + 0.375, '0312345678', "
        "'着信', NULL, '00:00:00', '髙﨑様より～①の件で折り返し希望。O''Brien 氏の紹介', 0, "
        "1);\n"
        "INSERT INTO LOG (LOG_NO, DT_FROM, TEL_NO, TEL_TYPE, DT_TO, TEL_TERM, TEL_MEMO, "
        "TEL_TIME, PORT_NO) VALUES (2, CAST('TODAY' AS TIMESTAMP) + 0.4375, '09011112222', "
        "'着信', NULL, '00:00:00', 'ソ表能 ﾀﾞﾐｰ', 0, 1);\n"
        "INSERT INTO LOG (LOG_NO, DT_FROM, TEL_NO, TEL_TYPE, DT_TO, TEL_TERM, TEL_MEMO, "
        "TEL_TIME, PORT_NO) VALUES (3, CAST('TODAY' AS TIMESTAMP) + 0.458333, '0698765432', "
        "'発信', NULL, '00:00:00', '', 0, 1);\n"
        "SET GENERATOR SEQ_CUST_NO TO 2;\n"
        "SET GENERATOR SEQ_LOG_NO TO 3;\n"
        "COMMIT;\n");
}

// Runs the rows through isql-fb as a Shift-JIS script; throws RibbotaError when it fails.
void writeShiftJisRows(const QString& path)
{
    QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty())
        isql = QStringLiteral("/usr/bin/isql-fb");
    QByteArray script;
    if (!AnsiText::encodeStrict(shiftJisRows(), script))
        throw RibbotaError(QStringLiteral("Shift-JIS にできない文字があります"));
    // From a file: isql-fb drops bytes of double-byte characters that come on its standard
    // input.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/make-base-db-XXXXXX.sql"));
    if (!file.open() || file.write(script) != script.size() || !file.flush())
        throw RibbotaError(QStringLiteral("一時ファイルに書き込めません: ") + file.fileName());
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-ch"),
                   QStringLiteral("NONE"), QStringLiteral("-user"), TdmCmn::kUser,
                   QStringLiteral("-password"), TdmCmn::kPassword, QStringLiteral("-i"),
                   file.fileName(), path});
    p.closeWriteChannel();
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        throw RibbotaError(QStringLiteral("isql-fb (%1) が失敗しました: %2 %3")
                               .arg(isql, AnsiText::decode(p.readAll()), p.errorString()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);

    BaseDatabase::Options options;
    bool ifMissing = false;
    bool expectEncoding = false;
    bool sampleCustomer = false;
    QString path;
    for (const QString& a : args) {
        if (a == QLatin1String("--oldest")) {
            options.oldest = true;
        } else if (a == QLatin1String("--without-zip")) {
            options.zipTables = false;
        } else if (a == QLatin1String("--encoding=sjis") ||
                   (a == QLatin1String("sjis") && expectEncoding)) {
            options.shiftJis = true;
        } else if (a == QLatin1String("--encoding=utf8") ||
                   (a == QLatin1String("utf8") && expectEncoding)) {
            options.shiftJis = false;
        } else if (a == QLatin1String("--encoding")) {
            expectEncoding = true;
            continue;
        } else if (a == QLatin1String("--if-missing")) {
            ifMissing = true;
        } else if (a == QLatin1String("--sample-customer")) {
            sampleCustomer = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            usage(out);
            return 0;
        } else if (expectEncoding || a.startsWith(QLatin1String("--")) || !path.isEmpty()) {
            usage(err);
            return 2;
        } else {
            path = a;
        }
        expectEncoding = false;
    }
    if (expectEncoding || ifMissing == !path.isEmpty() || (ifMissing && options.shiftJis) ||
        (sampleCustomer && !ifMissing)) {
        usage(err);
        return 2;
    }

    try {
        if (ifMissing) {
            // Only the configuration is needed: the program makes its own folders when it
            // starts, and the tool writes no log.
            loadSettings();
            const QString configured = gConfig.effectiveDbPath();
            if (DbPath::isRemote(configured))
                return 0; // the server's file is made where the server runs
            path = QDir::fromNativeSeparators(configured);
            if (QFileInfo::exists(path)) {
                return sampleCustomer ? addSampleCustomer(path, out, err) : 0;
            }
            const QString folder = QFileInfo(path).absolutePath();
            if (!QDir().mkpath(folder)) {
                err << "フォルダを作成できません: " << folder << "\n";
                return 1;
            }
        } else if (QFileInfo::exists(path)) {
            err << "ファイルがすでにあります: " << path << "\n";
            return 1;
        }
        BaseDatabase::create(path, options);
        if (options.shiftJis)
            writeShiftJisRows(path);
        out << "データベースを作成しました: " << path << "\n";
        return sampleCustomer ? addSampleCustomer(path, out, err) : 0;
    } catch (const RibbotaError& e) {
        err << "データベースを作成できませんでした: " << path << "\n" << e.message() << "\n";
        return 1;
    }
}
