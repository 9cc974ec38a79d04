// Started by the restart test in place of the program: writes its command line and the
// credentials the start-up would log in with into $PROBE_OUT, then exits.
#include "app/Lifecycle.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const auto cred = Lifecycle::startCredentials(args);
    QFile out(QString::fromLocal8Bit(qgetenv("PROBE_OUT")));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write("args=" + args.join(QLatin1Char(' ')).toUtf8() + '\n');
    out.write("env=" + qgetenv(Lifecycle::kHandOverEnv) + '\n');
    // The signals this process starts with blocked (hexadecimal mask).
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("SigBlk:"))
                out.write("sigblk=" + line.mid(7).trimmed() + '\n');
        }
    }
    if (cred)
        out.write("user=" + cred->userId.toUtf8() + "\npassword=" + cred->password.toUtf8() + '\n');
    return 0;
}
