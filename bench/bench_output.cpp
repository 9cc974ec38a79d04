// bench-output PATH: the output figures on a database made by datagen --scale bench.
#include "TotalsBench.h"

#include "app/Config.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || !QFileInfo::exists(args.first())) {
        QTextStream(stderr) << "使い方: bench-output PATH\n"
                               "  PATH は datagen PATH --scale bench で作成したデータベース\n";
        return 2;
    }
    QTemporaryDir appData;
    qputenv("RIBBOTA3_APPDATA", QFile::encodeName(appData.path()));
    createFolders();
    loadSettings();
    runTotalsBench(args.first());
    return 0;
}
