#pragma once

#include "platform/X11Windows.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TdmCmn;
struct TInterface;

// The linked programs: one INTERFACE row hands a number to another program by its command
// line ("EXE"), by a text file it is told to read ("TXT") or by a URL ("URL"). A program that
// already runs is found by its exact window title and gets the number as a text message, the
// start request or a close. The programs started or told are kept so that they can be asked to
// end when this program shuts down.
class ExternalLink : public QObject
{
    Q_OBJECT
public:
    // One launched program: its window title, end message number (WM_USER + END_REQ) and
    // whether messages go to its inner form window (an Access database).
    struct Launched
    {
        QString caption;
        quint32 endMessage = 0;
        bool isAccess = false;
    };

    // windows: the display the programs' windows are on (the session's X display when null).
    explicit ExternalLink(TdmCmn& db, std::unique_ptr<X11Windows> windows = nullptr,
                          QObject* parent = nullptr);
    ~ExternalLink() override;

    // The window the text messages name as their sender (the main window); 0 for none.
    std::function<quint32()> senderWindow;

    // Runs one link for the number (port number 0 when started by hand). Returns true when the
    // program was started or told; false after a message to the user. Throws when the text
    // file cannot be written.
    bool ExecCustProg(int ifNo, const QString& telNo, int portNo);
    // Posts each launched program's end message to its window, in the order they were kept.
    void SendEndReq();

    const QList<Launched>& launched() const { return m_launched; }
    void clearLaunched() { m_launched.clear(); }

    // TEXT_PATH with the port number and/or "_" + time stamp (yyyymmddhhnnsszzz) put before
    // the extension.
    static QString textFileName(const QString& textPath, bool withPort, bool withTime, int portNo,
                                const QDateTime& now);
    // The arguments of a command line made of prefix directly followed by number: the prefix
    // is split as a shell splits words (quotes and backslashes, no expansions), the number
    // joins its last word (a new word when the prefix ends in a blank or is empty) and is
    // never split or unquoted itself. Empty when the prefix cannot be split (an open quote),
    // with the reason in *why.
    static std::optional<QStringList> commandLine(const QString& prefix, const QString& number = {},
                                                  QString* why = nullptr);
    // An Access database program: messages go to its form window.
    static bool isAccess(const QString& execPath);

Q_SIGNALS:
    // The link is not set up: the settings window should open (after the warning).
    void settingsWindowRequested();

private:
    quint32 findWindow(const QString& caption);
    quint32 target(quint32 window, bool access);
    // The program of a link that may already run: closed and started again (EVERY_CLOSE),
    // told through tell(window) when its window is open, else started with args.
    bool startOrTell(const TInterface& info, const QString& number,
                     const std::function<void(quint32)>& tell);
    // Starts execPath with the command line prefix + number (see commandLine).
    bool startProgram(const QString& execPath, const QString& prefix, const QString& number);
    bool openUrl(const QString& url);
    void keep(const QString& caption, quint32 endMessage, bool access);

    TdmCmn& m_db;
    std::unique_ptr<X11Windows> m_windows;
    bool m_noDisplayLogged = false;
    QList<Launched> m_launched;
};
