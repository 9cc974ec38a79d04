/*
 * Sets up the program's call handling for reliability tests and collects evidence when a test
 * fails. start writes a configuration with one MOBILE port per own number, makes and opens a fresh
 * database, starts one phone simulator per number, builds the call centre, and finally calls
 * openPhones. The static helpers read a phone's device log, the rotated operation log and the
 * process's resident memory.
 */
#include "CallRig.h"

#include "FreshDatabase.h"
#include "app/OpLog.h"
#include "calls/CallCenter.h"
#include "data/TdmCmn.h"
#include "devices/MobileSupervisor.h"
#include "devices/TTellAccess.h"
#include "platform/AppPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

CallRig::CallRig() = default;

CallRig::~CallRig()
{
    // The phones go before the simulators, the database last.
    m_center.reset();
    m_phones.clear();
    m_db.reset();
}

QString CallRig::start(const Options& options)
{
    QStringList ports;
    for (int i = 0; i < options.ownNumbers.size(); ++i)
        ports << QString::number(i + 1);
    // For two numbers this writes PORT_NO_S="1,2". mobileIni follows straight after, so its keys
    // stay in the MOBILE section.
    m_env.writeIni(QStringLiteral("[MOBILE]\nPORT_NO_S=\"%1\"\n").arg(ports.join(u',')) +
                   options.mobileIni + options.extraIni);
    m_env.loadAll();
    m_dbFile = m_env.root() + QStringLiteral("/db/RIBBODB.FDB");
    const QString made = FreshDatabase::make(m_dbFile);
    if (!made.isEmpty())
        return made;
    m_db =
        std::make_unique<TdmCmn>(options.connectionOf ? options.connectionOf(m_dbFile) : m_dbFile);
    QString why;
    if (!m_db->InitTables(&why))
        return QStringLiteral("database: ") + why;
    m_prompter.clear(); // the upgrade's question on a new database
    for (int i = 0; i < options.ownNumbers.size(); ++i) {
        auto sim = std::make_unique<PhoneSimulator>(
            PhoneSimulator::Options{i + 1, options.ownNumbers[i], true});
        if (options.trace)
            sim->trace = [trace = options.trace, i](const QString& text) { trace(i, text); };
        QString error;
        if (!sim->start(&error))
            return QStringLiteral("phone simulator: ") + error;
        m_phones.push_back(std::move(sim));
    }
    m_center = std::make_unique<CallCenter>(*m_db, std::make_unique<SilentSpeechEngine>());
    m_center->speaker().createSpeechEngine();
    // With no phones, openPhones and its wait are skipped.
    return m_phones.empty() ? QString() : openPhones();
}

QString CallRig::openPhones(int timeoutMs)
{
    MobileSupervisor& sup = m_center->supervisor();
    sup.InitMobileCom();
    // One deadline covers all phones, so the timeout is the total wait, not a per-phone wait.
    const QDeadlineTimer deadline(timeoutMs);
    for (int i = 0; i < phoneCount(); ++i) {
        // Waits until the phone exists, is Active and has a TelNoTail of 0 or more.
        while (!(sup.phone(i) && sup.phone(i)->Active && sup.phone(i)->TelNoTail >= 0)) {
            if (deadline.hasExpired())
                return QStringLiteral("phone on COM%1 did not answer").arg(i + 1);
            // qWait keeps the event loop running so the supervisor can handle the phone's replies.
            QTest::qWait(20);
        }
    }
    return {};
}

namespace {

QString tailOf(const QString& path, int lines)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("(no file %1)").arg(path);
    const QStringList all = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    // With 100 lines and lines = 40, mid(60) keeps the last 40. A shorter file is returned whole.
    return all.mid(std::max<qsizetype>(0, all.size() - lines)).join(u'\n');
}

} // namespace

QString CallRig::phoneLogTail(int com, int lines)
{
    return tailOf(MobileSupervisor::phoneLogPath(QString::number(com)), lines);
}

QString CallRig::opLogText()
{
    // The log may have been renamed (rotated) on the way: every file of the log folder.
    QString all;
    QDir dir(AppPaths::logDir());
    const QStringList files =
        dir.entryList({QStringLiteral("log_*.txt")}, QDir::Files, QDir::Time | QDir::Reversed);
    for (const QString& name : files) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += QString::fromUtf8(f.readAll());
    }
    return all;
}

qint64 CallRig::rssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}
