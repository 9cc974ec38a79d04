#include "IsqlRunner.h"

#include "data/TdmCmn.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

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

int rowCount(const QString& isql, const QString& path, const QString& select, QString* error)
{
    QString out;
    run(isql, path,
        QStringLiteral("SET SQL DIALECT 1;\nSET NAMES UTF8;\nSET LIST OFF;\nSET COUNT ON;\n") +
            select + QStringLiteral(";\nQUIT;\n"),
        &out, error);
    if (!error->isEmpty())
        return -1;
    static const QRegularExpression affected(QStringLiteral("Records affected:\\s*([0-9]+)"));
    const QRegularExpressionMatch m = affected.match(out);
    if (!m.hasMatch()) {
        *error = QStringLiteral("isql-fb gave no row count: ") + out.left(200);
        return -1;
    }
    return m.captured(1).toInt();
}

} // namespace IsqlRunner
