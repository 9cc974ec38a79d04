/*
 * Binds F1 in a window to a help page under the executable's folder and opens pages in a browser.
 * open checks that the file exists and then starts xdg-open as an asynchronous process. A failed
 * start or a failing exit code is reported with the file's path. Without xdg-open it falls back to
 * ShellOpen::openUrl.
 */
#include "ui/common/HelpLink.h"

#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "platform/ShellOpen.h"
#include "platform/UnixSignals.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>
#include <QWidget>

namespace HelpLink {

void attach(QWidget* window, const QString& page)
{
    window->setProperty("helpPage", page);
    // The page is read from the property at each key press, so changing the property later changes
    // the page.
    attach(window, [window] { return window->property("helpPage").toString(); });
}

void attach(QWidget* window, std::function<QString()> pageNow)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    // The window context lets F1 work from any control inside the window.
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window,
                     [pageNow = std::move(pageNow)] { open(pageNow()); });
}

QString pathOf(const QString& page)
{
    return gExeDir + QStringLiteral("help/") + page;
}

namespace {

void warnNoBrowser(const QString& path)
{
    prompter().warn(QStringLiteral("プログラムの起動に失敗しました。\n"
                                   "ヘルプを表示するブラウザを起動できませんでした。"
                                   "次のファイルをブラウザで開いてください。\n") +
                    path);
}

} // namespace

bool open(const QString& page)
{
    const QString path = pathOf(page);
    writeLog(QStringLiteral("HelpLink.open ") + path);
    if (!QFileInfo(path).isFile()) {
        prompter().warn(QStringLiteral("ヘルプファイルが見つかりません。"));
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(path);
    // xdg-open is what the desktop runs; it ends with 3 (no program for the page) or 4 (the
    // program failed) when there is no browser, which the desktop's own service would swallow.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (ShellOpen::openUrl(url))
            return true;
        warnNoBrowser(path);
        return false;
    }
    // Parented to the application object so it outlives this call; it is deleted once it finishes
    // or fails to start.
    auto* run = new QProcess(qApp);
    run->setProgram(opener);
    run->setArguments({QString::fromUtf8(url.toEncoded())});
    run->setStandardOutputFile(QProcess::nullDevice());
    run->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(
        run, &QProcess::finished, run, [run, path](int code, QProcess::ExitStatus status) {
            run->deleteLater();
            if (status != QProcess::NormalExit || code != 0) {
                writeLog(QStringLiteral("HelpLink.open xdg-open ended with %1").arg(code));
                warnNoBrowser(path);
            }
        });
    QObject::connect(run, &QProcess::errorOccurred, run, [run, path](QProcess::ProcessError e) {
        // After other errors such as a crash, finished still arrives and reports them; only a
        // failed start ends without finished.
        if (e != QProcess::FailedToStart)
            return;
        run->deleteLater();
        warnNoBrowser(path);
    });
    const UnixSignals::UnblockedForChild defaultSignals;
    run->start();
    // True only means the start was requested; a missing browser is reported later by the handlers
    // above.
    return true;
}

} // namespace HelpLink
