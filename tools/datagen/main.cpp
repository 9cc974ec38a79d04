// Fills a database with realistic made-up data, at any scale.
//
//   datagen PATH [--scale small|bench] [--customers N] [--tels N] [--calls N] [--accepts N]
//                [--years N] [--kana 0|1|2] [--seed N] [--encoding utf8|sjis]
//
// A PATH that does not exist is created first (the supplied tables, then the schema upgrade of
// the program's first start); "--encoding sjis" creates it as older editions did (default
// character set NONE, texts in Shift-JIS). An existing database is filled in its own encoding.
// "--scale bench" is the benchmark's database: 100,000 customers and phone book entries, 1,000,000
// calls. Other options override the scale's numbers.

#include "DataGenerator.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/BaseDatabase.h"
#include "data/FbConnection.h"
#include "data/TdmCmn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

void usage(QTextStream& s)
{
    s << "使い方: datagen PATH [--scale small|bench] [--customers N] [--tels N] [--calls N]\n"
         "                [--accepts N] [--years N] [--kana 0|1|2] [--seed N]\n"
         "                [--encoding utf8|sjis]\n"
         "  PATH がなければ作成し、スキーマ更新を行ってからデータを追加します。\n"
         "  --scale bench  顧客 100,000 件、電話帳 100,000 件、通話履歴 1,000,000 件\n"
         "  --kana         読みの形式 (0 全角カナ、1 ひらがな、2 半角カナ; 省略時は混在)\n"
         "  --encoding     新しく作るデータベースの文字コード: utf8 (既定) または sjis\n"
         "                 (旧版と同じ NONE、Shift-JIS)\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);

    DataGenerator::Scale scale;
    BaseDatabase::Options baseOptions;
    QString path;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        const auto number = [&](int& target) {
            bool ok = false;
            if (i + 1 < args.size())
                target = args.at(++i).toInt(&ok);
            return ok && target >= 0;
        };
        bool ok = true;
        if (a == QLatin1String("--scale") && i + 1 < args.size()) {
            const QString s = args.at(++i);
            if (s == QLatin1String("bench")) {
                scale.customers = 100000;
                scale.tels = 100000;
                scale.calls = 1000000;
                scale.accepts = 50000;
                scale.years = 5;
            } else if (s != QLatin1String("small")) {
                ok = false;
            }
        } else if (a == QLatin1String("--customers")) {
            ok = number(scale.customers);
        } else if (a == QLatin1String("--tels")) {
            ok = number(scale.tels);
        } else if (a == QLatin1String("--calls")) {
            ok = number(scale.calls);
        } else if (a == QLatin1String("--accepts")) {
            ok = number(scale.accepts);
        } else if (a == QLatin1String("--years")) {
            ok = number(scale.years) && scale.years > 0;
        } else if (a == QLatin1String("--kana")) {
            ok = number(scale.kanaForm) && scale.kanaForm <= 2;
        } else if (a == QLatin1String("--encoding") && i + 1 < args.size()) {
            const QString e = args.at(++i);
            ok = e == QLatin1String("utf8") || e == QLatin1String("sjis");
            baseOptions.shiftJis = e == QLatin1String("sjis");
        } else if (a == QLatin1String("--seed")) {
            int seed = 0;
            ok = number(seed);
            scale.seed = static_cast<quint64>(seed);
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            usage(out);
            return 0;
        } else if (!a.startsWith(QLatin1String("--")) && path.isEmpty()) {
            path = a;
        } else {
            ok = false;
        }
        if (!ok) {
            usage(err);
            return 2;
        }
    }
    if (path.isEmpty()) {
        usage(err);
        return 2;
    }

    // The tool keeps its operation log and settings apart from the program's.
    QTemporaryDir appData;
    qputenv("RIBBOTA3_APPDATA", QFile::encodeName(appData.path()));
    QElapsedTimer timer;
    timer.start();
    try {
        createFolders();
        loadSettings();
        detailedLogging = false;
        if (!QFileInfo::exists(path)) {
            out << "データベースを作成します: " << path << Qt::endl;
            BaseDatabase::create(path, baseOptions);
        }
        {
            // The program's first start: the tables it creates itself and the search indices.
            ScriptedPrompter answers;
            answers.hasDefault = true;
            answers.defaultAnswer = PromptAnswer::Yes;
            PrompterScope scope(&answers);
            TdmCmn dm(path);
            QString error;
            if (!dm.InitTables(&error)) {
                err << error << Qt::endl;
                return 1;
            }
        }
        FbConnection db;
        // No synchronous writes while filling; switched back on at the end.
        db.open(path, TdmCmn::kUser, TdmCmn::kPassword, FbConnection::ForcedWrites::Off);
        DataGenerator gen(db, scale, [&out](const QString& line) { out << line << Qt::endl; });
        gen.run();
        db.close();
        db.open(path, TdmCmn::kUser, TdmCmn::kPassword, FbConnection::ForcedWrites::On);
        for (const char* t : {"CUSTOMER", "TELS", "LOG", "ACCEPT_T"}) {
            out << t << ": "
                << db.select(QStringLiteral("select count(*) as N from ") + QLatin1String(t))
                       .toInt(0, QStringLiteral("N"))
                << " 件" << Qt::endl;
        }
        db.close();
    } catch (const RibbotaError& e) {
        err << "データを作成できませんでした: " << e.message() << Qt::endl;
        return 1;
    }
    out << "完了 (" << timer.elapsed() / 1000.0 << " 秒)" << Qt::endl;
    return 0;
}
