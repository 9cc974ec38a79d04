// Creates the database file supplied with the program.
//
//   make-base-db PATH [--oldest] [--without-zip]
//       creates PATH (it must not exist yet);
//   make-base-db --if-missing
//       creates the configured database file (ribbota3.ini, RIBBOTA_DB DB_PATH, or the
//       default file in the common folder) when it does not exist yet; does nothing for a
//       server path ("host:path");
//   make-base-db --if-missing --sample-customer
//       and puts one sample customer with its phone-book entry (0312345678) into it unless the
//       phone book has that number already (the demonstration's caller).

#include "app/Config.h"
#include "app/Errors.h"
#include "app/Globals.h"
#include "data/BaseDatabase.h"
#include "data/DbPath.h"
#include "data/TdmCmn.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

void usage(QTextStream& err)
{
    err << "使い方: make-base-db PATH [--oldest] [--without-zip]\n"
           "        make-base-db --if-missing\n"
           "  --oldest       最も古い形式のデータベース (スキーマ更新の試験用)\n"
           "  --without-zip  郵便番号テーブル (POST_M, CITY_M, PREF_M) なし\n"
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);

    BaseDatabase::Options options;
    bool ifMissing = false;
    bool sampleCustomer = false;
    QString path;
    for (const QString& a : args) {
        if (a == QLatin1String("--oldest")) {
            options.oldest = true;
        } else if (a == QLatin1String("--without-zip")) {
            options.zipTables = false;
        } else if (a == QLatin1String("--if-missing")) {
            ifMissing = true;
        } else if (a == QLatin1String("--sample-customer")) {
            sampleCustomer = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            usage(out);
            return 0;
        } else if (a.startsWith(QLatin1String("--")) || !path.isEmpty()) {
            usage(err);
            return 2;
        } else {
            path = a;
        }
    }
    if (ifMissing == !path.isEmpty() || (sampleCustomer && !ifMissing)) {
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
        out << "データベースを作成しました: " << path << "\n";
        return sampleCustomer ? addSampleCustomer(path, out, err) : 0;
    } catch (const RibbotaError& e) {
        err << "データベースを作成できませんでした: " << path << "\n" << e.message() << "\n";
        return 1;
    }
}
