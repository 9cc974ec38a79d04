/*
 * Hands an incoming call's number to an external program chosen by an interface record in the
 * database. ExecCustProg reads that record and, by its type, sends the number to an already
 * running window, writes it to a text file and signals the program, or opens a URL. startOrTell
 * decides between signalling a window it finds and starting the program. Windows are found by
 * caption through X11Windows, and without a display the program is always started. Each caption
 * used is kept so that SendEndReq can later post that program its end message.
 */
#include "calls/ExternalLink.h"

#include "app/Errors.h"
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "data/Records.h"
#include "data/TdmCmn.h"
#include "platform/LinkProtocol.h"
#include "platform/ShellOpen.h"
#include "platform/UnixSignals.h"
#include "platform/X11Windows.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QUrl>

#include <glib.h>

#include <utility>

namespace {

const QString kStartFailed = QStringLiteral("プログラムの起動に失敗しました。");

} // namespace

ExternalLink::ExternalLink(TdmCmn& db, std::unique_ptr<X11Windows> windows, QObject* parent)
    : QObject(parent), m_db(db), m_windows(std::move(windows))
{
    // Without an injected window helper a default X11Windows is made, so m_windows is never null
    // afterwards.
    if (!m_windows)
        m_windows = std::make_unique<X11Windows>();
}

ExternalLink::~ExternalLink() = default;

bool ExternalLink::isAccess(const QString& execPath)
{
    // Matches case-insensitively anywhere in the path. A match switches the target to the form
    // inside the MDI client.
    return execPath.toUpper().contains(QStringLiteral("MSACCESS.EXE"));
}

QString ExternalLink::textFileName(const QString& textPath, bool withPort, bool withTime,
                                   int portNo, const QDateTime& now)
{
    // Example: out.txt with the port option and port 3 plus the time option becomes out3_ followed
    // by a 17-digit stamp and .txt. With neither option, only the absolute path is returned.
    const QString full = QFileInfo(textPath).absoluteFilePath();
    if (!withPort && !withTime)
        return full;
    QString insert;
    if (withPort)
        insert += QString::number(portNo);
    if (withTime)
        insert += QLatin1Char('_') + now.toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    // The extension is what follows the last dot of the file's own name.
    const int slash = full.lastIndexOf(QLatin1Char('/'));
    const int dot = full.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name is ignored: for a/b.c/out the port and time go at the very end.
    if (dot > slash)
        return full.left(dot) + insert + full.mid(dot);
    return full + insert;
}

std::optional<QStringList> ExternalLink::commandLine(const QString& prefix, const QString& number,
                                                     QString* why)
{
    QStringList args;
    if (!prefix.trimmed().isEmpty()) {
        gint argc = 0;
        gchar** argv = nullptr;
        GError* error = nullptr;
        // Splits with shell quoting rules. On failure the parser's message goes to why.
        if (!g_shell_parse_argv(prefix.toUtf8().constData(), &argc, &argv, &error)) {
            if (why)
                *why = QString::fromUtf8(error->message);
            g_error_free(error);
            return std::nullopt;
        }
        for (int i = 0; i < argc; ++i)
            args << QString::fromUtf8(argv[i]);
        g_strfreev(argv);
    }
    if (number.isEmpty())
        return args;
    // Without trailing whitespace, the number joins the last argument: "prog --tel=" gives
    // --tel=123, while "prog " gives a separate 123. An empty prefix yields just the number.
    if (!args.isEmpty() && !prefix.back().isSpace())
        args.last() += number;
    else
        args << number;
    return args;
}

quint32 ExternalLink::findWindow(const QString& caption)
{
    // An empty caption names no program: an untitled window is never taken for it.
    if (caption.isEmpty())
        return 0;
    // Logged only once per object. Returning 0 means callers always start the program.
    if (!m_windows->available()) {
        if (!m_noDisplayLogged) {
            writeLogAlways(QStringLiteral(
                "ExecCustProg: no X11 display, running linked programs cannot be found; "
                "they are always started"));
            m_noDisplayLogged = true;
        }
        return 0;
    }
    return m_windows->findWindow(caption);
}

quint32 ExternalLink::target(quint32 window, bool access)
{
    // For Access, the window itself is not the target; the form under its MDI client is. If either
    // level is missing, 0 is returned and nothing is sent.
    if (!window || !access)
        return window;
    const quint32 mdi = m_windows->findChildByClass(window, QStringLiteral("MDIClient"));
    return mdi ? m_windows->findChildByClass(mdi, QStringLiteral("OForm")) : 0;
}

bool ExternalLink::startProgram(const QString& execPath, const QString& prefix,
                                const QString& number)
{
    QString why;
    const std::optional<QStringList> line = commandLine(prefix, number, &why);
    if (!line) {
        writeLog(QStringLiteral("Command cannot be split: ") + why);
        return false;
    }
    const QStringList& args = *line;
    writeLog(QStringLiteral("ExecPath=") + execPath + QStringLiteral(" Args=") +
             args.join(QLatin1Char(' ')));
    // The arguments are logged even when there is no program to start.
    if (execPath.isEmpty())
        return false;
    const QFileInfo fi(execPath);
    const bool hasFolder = execPath.contains(QLatin1Char('/'));
    // A bare program name runs in the executable's folder; a path runs in its own folder.
    const QString workDir = hasFolder ? fi.absolutePath() : gExeDir;
    // A file that is no program (a document) opens with its application, as the desktop
    // opens it; a command line cannot go with it.
    if (hasFolder && fi.isFile() && !fi.isExecutable()) {
        if (!args.isEmpty())
            writeLog(QStringLiteral("ExecPath is no program, opened without its arguments"));
        return ShellOpen::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
    }
    // The signal guard stays alive across startDetached, so the child is started while it is in
    // effect.
    const UnixSignals::UnblockedForChild defaultSignals;
    return QProcess::startDetached(execPath, args, workDir);
}

bool ExternalLink::openUrl(const QString& url)
{
    // Tolerant mode accepts unencoded characters in the configured text.
    const QUrl u(url, QUrl::TolerantMode);
    return ShellOpen::openUrl(u);
}

bool ExternalLink::startOrTell(const TInterface& info, const QString& number,
                               const std::function<void(quint32)>& tell)
{
    const quint32 wk = findWindow(info.CAPTION);
    writeLog(QStringLiteral("strWinCap=") + info.CAPTION + QStringLiteral(" wk=") +
             QString::number(wk));
    // With EVERY_CLOSE "1", a running window is closed and a new instance is always started with
    // the number.
    if (info.EVERY_CLOSE == QLatin1String("1")) {
        if (wk)
            m_windows->closeWindow(wk);
        return startProgram(info.EXEC_PATH, info.COMMAND, number);
    }
    // Otherwise a window that is found gets the number through tell, and nothing is started.
    if (wk) {
        tell(wk);
        return true;
    }
    return startProgram(info.EXEC_PATH, info.COMMAND, number);
}

void ExternalLink::keep(const QString& caption, quint32 endMessage, bool access)
{
    if (caption.isEmpty())
        return; // nothing could find it again
    // Keeps one entry per caption, so SendEndReq posts each program a single end message.
    for (const Launched& l : std::as_const(m_launched)) {
        if (l.caption == caption)
            return;
    }
    m_launched.append({caption, endMessage, access});
}

bool ExternalLink::ExecCustProg(int ifNo, const QString& telNo, int portNo)
{
    writeLog(QStringLiteral("TfrmMain.ExecCustProg InterfaceNo=%1 TelNo=%2 PortNo=%3")
                 .arg(ifNo)
                 .arg(telNo)
                 .arg(portNo));
    bool launched = true;

    // The customer's key when the number is in the phone book and belongs to a customer.
    QString number = telNo;
    TTels tels;
    // The customer key replaces the number only when the phone-book lookup succeeds and the key is
    // non-empty.
    if (!telNo.isEmpty() && m_db.GetTels(telNo, tels) && !tels.CUST_TEL_NON.isEmpty())
        number = tels.CUST_TEL_NON;

    TInterface info;
    // Without an interface record, the user is warned and the settings window is requested.
    if (!m_db.GetInterfaceInfo(QString::number(ifNo), info)) {
        prompter().warn(QStringLiteral("起動プログラムを設定してください。"));
        Q_EMIT settingsWindowRequested();
        return false;
    }
    const QString& caption = info.CAPTION;
    // The start and end message numbers are offsets from the user-message base.
    const quint32 startMessage = LinkProtocol::kWmUser + static_cast<quint32>(info.START_REQ);
    const quint32 endMessage = LinkProtocol::kWmUser + static_cast<quint32>(info.END_REQ);
    writeLog(QStringLiteral(" IfName=") + info.IF_NAME + QStringLiteral(" IfType=") + info.IF_TYPE +
             QStringLiteral(" ExecPath=") + info.EXEC_PATH + QStringLiteral(" TextPath=") +
             info.TEXT_PATH + QStringLiteral(" Command=") + info.COMMAND +
             QStringLiteral(" IfCapt=") + caption + QStringLiteral(" StartReq=") +
             QString::number(startMessage) + QStringLiteral(" EndReq=") +
             QString::number(endMessage) + QStringLiteral(" EveryClose=") + info.EVERY_CLOSE +
             QStringLiteral(" TextPort=") + info.TEXT_PORT);
    const bool access = isAccess(info.EXEC_PATH);

    if (info.IF_TYPE == QLatin1String("EXE")) {
        launched = startOrTell(info, number, [&](quint32 wk) {
            const quint32 to = target(wk, access);
            if (access)
                writeLog(QStringLiteral("access wk=") + QString::number(to));
            // The number goes as UTF-8 with a trailing zero byte. If no target form was found,
            // nothing is sent.
            QByteArray text = number.toUtf8();
            text.append('\0');
            if (to)
                m_windows->sendCopyData(to, senderWindow ? senderWindow() : 0, 1, text);
        });
    } else if (info.IF_TYPE == QLatin1String("TXT")) {
        if (info.TEXT_PATH.isEmpty()) {
            prompter().warn(QStringLiteral("テキスト出力先を設定してください。"));
            return false;
        }
        const QString path =
            textFileName(info.TEXT_PATH, info.TEXT_PORT == QLatin1String("1"),
                         info.TEXT_DT == QLatin1String("1"), portNo, QDateTime::currentDateTime());
        writeLog(QStringLiteral("TextPath=") + path);
        // QSaveFile replaces the target only on commit, so the program never reads a half-written
        // number. Any failure throws.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(number.toUtf8() + '\n') < 0 ||
            !file.commit())
            throw EInOutError(QStringLiteral("テキストファイルに書き込めませんでした。\n") + path +
                              QStringLiteral("\n") + file.errorString());
        // The number is already in the file, so a started program gets no number argument and a
        // running one only gets the start message.
        launched = startOrTell(info, QString(), [&](quint32 wk) {
            if (const quint32 to = target(wk, access))
                m_windows->postRequest(to, startMessage, 0, 0);
        });
    } else if (info.IF_TYPE == QLatin1String("URL")) {
        // With a program path, that program is started with the number. Otherwise COMMAND followed
        // by the number is opened as a URL.
        if (!info.EXEC_PATH.isEmpty())
            launched = startProgram(info.EXEC_PATH, info.COMMAND, number);
        else
            launched = openUrl(info.COMMAND + number);
    } else {
        // Unknown types return false without a warning and without keeping the caption.
        return false; // a type this program does not know does nothing
    }

    if (!launched) {
        prompter().warn(kStartFailed);
        return false;
    }
    // The caption is kept only after a successful start or message, for SendEndReq.
    keep(caption, endMessage, access);
    return true;
}

void ExternalLink::SendEndReq()
{
    writeLog(QStringLiteral("TfrmMain.SendEndReq"));
    for (const Launched& l : std::as_const(m_launched)) {
        // Windows are looked up again by caption at this point. Those not found are skipped, and
        // the list is not cleared.
        const quint32 to = target(findWindow(l.caption), l.isAccess);
        if (to)
            m_windows->postRequest(to, l.endMessage, 0, 0);
    }
}
