// Test helper for the backup tests: a backup that never ends. Opens the database file given,
// takes the physical-backup lock as the backup does, writes a call (which goes into the delta
// file), prints "held" and waits to be killed.
//
//   backup-holder DATABASE

#include "data/DbBackup.h"
#include "data/TdmCmn.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fputs("usage: backup-holder DATABASE\n", stderr);
        return 2;
    }
    try {
        TdmCmn dm(app.arguments().at(1));
        DbBackup::beginBackupMode(dm);
        dm.fncExec(QStringLiteral(
            "insert into LOG (LOG_NO, DT_FROM, TEL_NO, TEL_TYPE, TEL_TERM, TEL_MEMO, TEL_TIME, "
            "PORT_NO) values (gen_id(SEQ_LOG_NO, 1), CURRENT_TIMESTAMP, '0312345678', '着信', "
            "'0:00:00', 'during the backup', 0, 1)"));
        std::puts("held");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(60);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
