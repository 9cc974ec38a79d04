#include "IsqlRunner.h"

#include "data/TdmCmn.h"

#include <QElapsedTimer>
#include <QProcess>

namespace IsqlRunner {

double run(const QString& isql, const QString& path, const QString& script, QString* output,
           QString* error)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    t.start();
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), TdmCmn::kUser,
                   QStringLiteral("-password"), TdmCmn::kPassword, path});
    p.write(script.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(600000)) {
        *error = QStringLiteral("isql-fb did not finish");
        return 0;
    }
    const double us = static_cast<double>(t.nsecsElapsed()) / 1000.0;
    *output = QString::fromUtf8(p.readAll());
    if (p.exitCode() != 0 || output->contains(QLatin1String("Statement failed")))
        *error = output->left(300);
    return us;
}

double meanPerRepetition(const QString& isql, const QString& path, const QString& setup,
                         const QString& perRun, int n, QString* error)
{
    const QString head = QStringLiteral("SET SQL DIALECT 1;\nSET NAMES UTF8;\n") + setup;
    QString body;
    for (int i = 0; i < n; ++i)
        body += QString(perRun).replace(QStringLiteral("%N"), QString::number(i));
    QString out;
    const double base = run(isql, path, head + QStringLiteral("QUIT;\n"), &out, error);
    if (!error->isEmpty())
        return 0;
    const double all = run(isql, path, head + body + QStringLiteral("QUIT;\n"), &out, error);
    if (!error->isEmpty())
        return 0;
    return (all - base) / n;
}

} // namespace IsqlRunner
