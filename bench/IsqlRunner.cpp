/*
 * Runs isql-fb as a child process on a script and times it. `run` writes the script to a temporary
 * file in the target's character set, starts isql-fb on that file and decodes the merged output
 * back the same way. `meanPerRepetition` and `rowCount` build their scripts from `Target::header`
 * and call `run`, then check `*error` after each call. Because `run` only ever sets `*error` and
 * never clears it, callers must pass it in empty.
 */
#include "IsqlRunner.h"

#include "app/AnsiText.h"
#include "data/FbConnection.h"
#include "data/TdmCmn.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace IsqlRunner {

QString Target::charset() const
{
    return shiftJis ? QStringLiteral("NONE") : QStringLiteral("UTF8");
}

QString Target::header() const
{
    return QStringLiteral("SET SQL DIALECT 1;\nSET NAMES %1;\n").arg(charset());
}

Target target(const QString& isql, const FbConnection& db)
{
    // `shiftJis` follows the connection's codec: only a CP932 codec selects it. So the charset,
    // the header and the script's encoding all match the character set the program attaches with.
    return {isql, db.database(), db.codec().kind() == FbTextCodec::Kind::Cp932};
}

double run(const Target& target, const QString& script, QString* output, QString* error)
{
    QTemporaryFile file;
    if (!file.open()) {
        *error = QStringLiteral("no file for the isql-fb script: ") + file.errorString();
        return 0;
    }
    QByteArray bytes;
    if (target.shiftJis) {
        QString bad;
        // Strict encoding stops the run and reports the offending text in `bad`, rather than
        // sending isql-fb bytes that differ from the script.
        if (!AnsiText::encodeStrict(script, bytes, &bad)) {
            *error = QStringLiteral("the script holds a character Shift-JIS lacks: ") + bad;
            return 0;
        }
    } else {
        bytes = script.toUtf8();
    }
    // The flush has to finish before isql-fb opens the file by name. A short write or a failed
    // flush ends the run with `*error` set.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("could not write the isql-fb script: ") + file.errorString();
        return 0;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer t;
    // The clock starts before the process is launched, so the figure includes isql-fb's start-up
    // and attach. This is why `meanPerRepetition` subtracts a base run.
    t.start();
    p.start(target.isql, {QStringLiteral("-q"), QStringLiteral("-ch"), target.charset(),
                          QStringLiteral("-user"), TdmCmn::kUser, QStringLiteral("-password"),
                          TdmCmn::kPassword, QStringLiteral("-i"), file.fileName(), target.path});
    p.closeWriteChannel();
    // Waits at most 600000 ms (ten minutes). On timeout it returns 0 with `*error` set.
    if (!p.waitForFinished(600000)) {
        *error = QStringLiteral("isql-fb did not finish");
        return 0;
    }
    const double us = static_cast<double>(t.nsecsElapsed()) / 1000.0;
    const QByteArray raw = p.readAll();
    *output = target.shiftJis ? AnsiText::decode(raw) : QString::fromUtf8(raw);
    // A non-zero exit code or any "Statement failed" line marks failure. The elapsed time is still
    // returned, so callers must go by `*error`, not by the result.
    if (p.exitCode() != 0 || output->contains(QLatin1String("Statement failed")))
        *error = output->left(300);
    return us;
}

double meanPerRepetition(const Target& target, const QString& setup, const QString& perRun, int n,
                         QString* error)
{
    const QString head = target.header() + setup;
    QString body;
    for (int i = 0; i < n; ++i)
        body += QString(perRun).replace(QStringLiteral("%N"), QString::number(i));
    QString out;
    // Same header and set-up with no repetitions: this cancels the launch, attach and set-up cost
    // out of the difference below.
    const double base = run(target, head + QStringLiteral("QUIT;\n"), &out, error);
    if (!error->isEmpty())
        return 0;
    const double all = run(target, head + body + QStringLiteral("QUIT;\n"), &out, error);
    if (!error->isEmpty())
        return 0;
    // For example, base 80000 µs, all 110000 µs and n = 3 give 10000 µs per repetition.
    return (all - base) / n;
}

int rowCount(const Target& target, const QString& select, QString* error)
{
    QString out;
    run(target,
        target.header() + QStringLiteral("SET LIST OFF;\nSET COUNT ON;\n") + select +
            QStringLiteral(";\nQUIT;\n"),
        &out, error);
    if (!error->isEmpty())
        return -1;
    // SET COUNT ON makes isql-fb print this line after the select. Only the first match is read.
    static const QRegularExpression affected(QStringLiteral("Records affected:\\s*([0-9]+)"));
    const QRegularExpressionMatch m = affected.match(out);
    if (!m.hasMatch()) {
        *error = QStringLiteral("isql-fb gave no row count: ") + out.left(200);
        return -1;
    }
    return m.captured(1).toInt();
}

} // namespace IsqlRunner
