// Creates the database file supplied with the program.
//
//   make-base-db PATH [--oldest] [--without-zip]
//       creates PATH (it must not exist yet);
//   make-base-db --if-missing
//       creates the configured database file (ribbota3.ini, RIBBOTA_DB DB_PATH, or the
//       default file in the common folder) when it does not exist yet; does nothing for a
//       server path ("host:path").

#include "app/Config.h"
#include "app/Errors.h"
#include "data/BaseDatabase.h"
#include "data/DbPath.h"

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
           "  --if-missing   設定されたデータベースファイルがなければ作成する\n";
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
    QString path;
    for (const QString& a : args) {
        if (a == QLatin1String("--oldest")) {
            options.oldest = true;
        } else if (a == QLatin1String("--without-zip")) {
            options.zipTables = false;
        } else if (a == QLatin1String("--if-missing")) {
            ifMissing = true;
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
    if (ifMissing == !path.isEmpty()) {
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
            if (QFileInfo::exists(path))
                return 0;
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
        return 0;
    } catch (const RibbotaError& e) {
        err << "データベースを作成できませんでした: " << path << "\n" << e.message() << "\n";
        return 1;
    }
}
