// Writes one export without questions, for scheduled jobs: the same file the export window
// writes for the same choices.
//
//   export-data --db PATH --kind calls|accepts|customers|phonebook
//               [--from yyyy/mm/dd --to yyyy/mm/dd] [--no-crlf] [--encoding cp932|utf8|auto] FILE
//
// An existing FILE is replaced. A text file is CP932 (Shift-JIS) unless told otherwise: a value
// that CP932 cannot hold ends the run (status 1, its row and field named); --encoding utf8 writes
// UTF-8 with a byte-order mark; --encoding auto writes CP932 and falls back to UTF-8 with a
// warning on standard error. Exit status 0 on success, 1 when the export failed (the message on
// standard error), 2 for a wrong command line.

#include "app/Config.h"
#include "app/Errors.h"
#include "app/Prompter.h"
#include "data/TdmCmn.h"
#include "output/DataExport.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

void usage(QTextStream& s)
{
    s << "使い方: export-data --db PATH --kind calls|accepts|customers|phonebook\n"
         "                   [--from yyyy/mm/dd --to yyyy/mm/dd] [--no-crlf]\n"
         "                   [--encoding cp932|utf8|auto] FILE\n"
         "  --kind     calls 電話履歴、accepts 対応履歴、customers 顧客リスト、\n"
         "             phonebook 電話帳リスト\n"
         "  --from/--to  期間 (電話履歴と対応履歴では必須)\n"
         "  --no-crlf  メモの改行を削除する (電話履歴、対応履歴、顧客リストのテキスト出力)\n"
         "  --encoding テキストの文字コード (既定 cp932)\n"
         "             cp932  Shift-JIS。表せない文字があれば出力せず終了 (状態 1)\n"
         "             utf8   UTF-8 (BOM付き)\n"
         "             auto   Shift-JIS。表せない文字があれば UTF-8 にして警告\n"
         "  FILE       拡張子 .xls / .xlsx はエクセル形式 (.xlsx)、それ以外は CSV\n"
         "             既存のファイルは置き換えます。\n";
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);

    QString db, kind, from, to;
    QString encoding = QStringLiteral("cp932");
    ExportChoice choice;
    choice.delCrlf = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        const auto value = [&](QString& target) {
            if (i + 1 >= args.size())
                return false;
            target = args.at(++i);
            return true;
        };
        bool ok = true;
        if (a == QLatin1String("--db"))
            ok = value(db);
        else if (a == QLatin1String("--kind"))
            ok = value(kind);
        else if (a == QLatin1String("--from"))
            ok = value(from);
        else if (a == QLatin1String("--to"))
            ok = value(to);
        else if (a == QLatin1String("--encoding"))
            ok = value(encoding);
        else if (a == QLatin1String("--no-crlf"))
            choice.delCrlf = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            usage(out);
            return 0;
        } else if (!a.startsWith(QLatin1String("--")) && choice.path.isEmpty())
            choice.path = a;
        else
            ok = false;
        if (!ok) {
            usage(err);
            return 2;
        }
    }
    const QHash<QString, ExportKind> kinds = {{QStringLiteral("calls"), ExportKind::Calls},
                                              {QStringLiteral("accepts"), ExportKind::Accepts},
                                              {QStringLiteral("customers"), ExportKind::Customers},
                                              {QStringLiteral("phonebook"), ExportKind::PhoneBook}};
    const QStringList encodings = {QStringLiteral("cp932"), QStringLiteral("utf8"),
                                   QStringLiteral("auto")};
    if (db.isEmpty() || !kinds.contains(kind) || choice.path.isEmpty() ||
        !encodings.contains(encoding)) {
        usage(err);
        return 2;
    }
    choice.kind = kinds.value(kind);
    choice.utf8 = encoding == QLatin1String("utf8");
    const bool fallBack = encoding == QLatin1String("auto");
    const bool period = choice.kind == ExportKind::Calls || choice.kind == ExportKind::Accepts;
    if (period) {
        choice.from = QDate::fromString(from, QStringLiteral("yyyy/MM/dd"));
        choice.to = QDate::fromString(to, QStringLiteral("yyyy/MM/dd"));
        if (!choice.from.isValid() || !choice.to.isValid()) {
            err << "期間を --from yyyy/mm/dd --to yyyy/mm/dd で指定してください。" << Qt::endl;
            return 2;
        }
    }

    // Nobody is there to answer: every question the core might ask gets the cautious answer.
    StderrPrompter noQuestions;
    PrompterScope scope(&noQuestions);
    try {
        createFolders();
        loadSettings();
        TdmCmn dm(db);
        ExportHooks hooks;
        hooks.replaceExisting = [] { return true; };
        hooks.useUtf8 = [fallBack](qint64, const QList<UnrepresentableValue>&) { return fallBack; };
        const ExportOutcome o = DataExport(dm).run(choice, hooks);
        if (o.status == ExportOutcome::Status::Cancelled && o.unrepresentable > 0) {
            err << "Shift-JISで表せない文字を含む値が" << o.unrepresentable
                << "件あるため、出力しませんでした。\n"
                << DataExport::unrepresentablePlaces(o.firstUnrepresentable, o.unrepresentable)
                << "\nUTF-8で出力するには --encoding utf8 または auto を指定してください。"
                << Qt::endl;
            return 1;
        }
        // Messages break their lines for a window (CR LF); a terminal takes LF.
        const QString message =
            QString(o.message).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (o.status != ExportOutcome::Status::Written) {
            err << message << Qt::endl;
            return 1;
        }
        out << message;
        if (!o.message.contains(o.file))
            out << "\n" << o.file;
        out << Qt::endl;
        if (o.utf8 && o.unrepresentable > 0)
            err << "警告: Shift-JISで表せない文字を含む値が" << o.unrepresentable
                << "件あるため、UTF-8（BOM付き）で出力しました。\n"
                << DataExport::unrepresentablePlaces(o.firstUnrepresentable, o.unrepresentable)
                << Qt::endl;
        return 0;
    } catch (const RibbotaError& e) {
        err << "データ出力に失敗しました。\n" << e.message() << Qt::endl;
    } catch (const std::exception& e) {
        err << "データ出力に失敗しました。\n" << QString::fromLocal8Bit(e.what()) << Qt::endl;
    }
    return 1;
}
