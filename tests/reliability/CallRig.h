#pragma once

#include "PhoneSimulator.h"
#include "app/Prompter.h"
#include "calls/SpeechEngine.h"
#include "fixtures/TestEnv.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class CallCenter;
class TdmCmn;

// The program's call handling without windows, as the reliability scenarios drive it: the
// test's own folders and configuration, a fresh database (embedded, or reached through a
// server), the call centre with a silent speech engine, and simulated phones on COM1, COM2, ...
// whose own numbers end in the digits the call history records as the port.
class CallRig
{
public:
    struct Options
    {
        QStringList ownNumbers; // one phone per number, on COM1, COM2, ...
        QString mobileIni;      // more keys of the section MOBILE ("CHECK_INTERVAL=2\n")
        QString extraIni;       // other sections, appended to the configuration file
        // Turns the database file's path into the connection text (a server's remote path);
        // unset opens the file embedded.
        std::function<QString(const QString&)> connectionOf;
        // Receives what a phone sends and receives (PhoneSimulator::trace), on its thread.
        std::function<void(int phone, const QString& text)> trace;
    };

    CallRig();
    ~CallRig();
    CallRig(const CallRig&) = delete;
    CallRig& operator=(const CallRig&) = delete;

    // Writes the configuration, makes the database, starts the phones and the call centre and
    // opens every phone. Returns why it failed, or an empty text.
    QString start(const Options& options);
    // Opens the phones and waits until each has told its own number. Empty text on success.
    QString openPhones(int timeoutMs = 15000);

    TestEnv& env() { return m_env; }
    ScriptedPrompter& prompter() { return m_prompter; }
    TdmCmn& db() { return *m_db; }
    CallCenter& center() { return *m_center; }
    PhoneSimulator& phone(int i) { return *m_phones.at(static_cast<size_t>(i)); }
    int phoneCount() const { return static_cast<int>(m_phones.size()); }
    QString databaseFile() const { return m_dbFile; }

    // The last lines of a phone's device log, for a failure report.
    static QString phoneLogTail(int com, int lines = 40);
    // The whole operation log, with the files it was rotated into.
    static QString opLogText();

    // The resident set size of this process in KiB (0 when it cannot be read).
    static qint64 rssKiB();

private:
    TestEnv m_env;
    ScriptedPrompter m_prompter;
    PrompterScope m_scope{&m_prompter};
    QString m_dbFile;
    std::unique_ptr<TdmCmn> m_db;
    std::vector<std::unique_ptr<PhoneSimulator>> m_phones;
    std::unique_ptr<CallCenter> m_center;
};
