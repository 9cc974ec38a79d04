#include "ui/common/HelpLink.h"

#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "platform/ShellOpen.h"

#include <QFileInfo>
#include <QShortcut>
#include <QUrl>
#include <QVariant>
#include <QWidget>

namespace HelpLink {

void attach(QWidget* window, const QString& page)
{
    window->setProperty("helpPage", page);
    attach(window, [window] { return window->property("helpPage").toString(); });
}

void attach(QWidget* window, std::function<QString()> pageNow)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window,
                     [pageNow = std::move(pageNow)] { open(pageNow()); });
}

QString pathOf(const QString& page)
{
    return gExeDir + QStringLiteral("help/") + page;
}

bool open(const QString& page)
{
    const QString path = pathOf(page);
    writeLog(QStringLiteral("HelpLink.open ") + path);
    if (!QFileInfo(path).isFile()) {
        prompter().warn(QStringLiteral("ヘルプファイルが見つかりません。"));
        return false;
    }
    if (!ShellOpen::openUrl(QUrl::fromLocalFile(path))) {
        prompter().warn(QStringLiteral("プログラムの起動に失敗しました。\n"
                                       "ヘルプを表示するブラウザを起動できませんでした。"
                                       "次のファイルをブラウザで開いてください。\n") +
                        path);
        return false;
    }
    return true;
}

} // namespace HelpLink
