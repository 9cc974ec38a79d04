/*
 * Sets up the application object before any window exists: its names, the desktop file name, the
 * icon, a Japanese default locale, a Japanese UI font when one is installed, and Qt's Japanese
 * translation. Every event delivery goes through notify, so an exception from a handler ends there
 * instead of leaving the event loop.
 */
#include "ui/common/RibbotaApplication.h"

#include "app/AppException.h"
#include "app/Errors.h"

#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

RibbotaApplication::RibbotaApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("ribbota3"));
    setApplicationDisplayName(QStringLiteral("リボタ３"));
    setOrganizationName(QStringLiteral("kanterra"));
    // The desktop matches the windows to the menu entry ribbota3.desktop by this name.
    setDesktopFileName(QStringLiteral("ribbota3"));
    setWindowIcon(appIcon());
    // The program keeps running with no window open; quitting has to be requested explicitly.
    setQuitOnLastWindowClosed(false);
    // Dates and day names in Japanese, whatever the machine's locale.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    applyJapaneseFont();
    loadQtJapanese();
}

bool RibbotaApplication::loadQtJapanese()
{
    // Owned by the application object, which keeps it installed as long as it lives.
    auto* qt = new QTranslator(qApp);
    // Looks for the qt_ translation files for Japanese in Qt's translations directory; the
    // translator is installed only when loading succeeds.
    if (qt->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qt"),
                 QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(qt))
        return true;
    // Never installed, so nothing refers to it; it is freed here rather than left as a child of
    // the application.
    delete qt;
    return false;
}

QIcon RibbotaApplication::appIcon()
{
    QIcon icon;
    // Each size is registered as its own file so the exact bitmap is used; size 48, for example,
    // loads :/icons/48x48/apps/ribbota3.png.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString n = QString::number(size);
        icon.addFile(QStringLiteral(":/icons/") + n + QLatin1Char('x') + n +
                         QStringLiteral("/apps/ribbota3.png"),
                     QSize(size, size));
    }
    return icon;
}

QString RibbotaApplication::japaneseFamily()
{
    const QStringList families = QFontDatabase::families();
    // The first installed family in this order wins.
    for (const char* name : {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP"}) {
        const QString family = QLatin1String(name);
        if (families.contains(family))
            return family;
    }
    return {};
}

void RibbotaApplication::applyJapaneseFont()
{
    const QString family = japaneseFamily();
    // With none of the families installed, Qt's default font stays in place.
    if (family.isEmpty())
        return;
    QFont f(family);
    f.setPixelSize(13);
    QApplication::setFont(f);
}

bool RibbotaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        // An exception from any event handler is caught here instead of unwinding through Qt's
        // event loop; after it is reported, the event counts as not handled.
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        handleAppException(e);
    } catch (...) {
        // Exceptions not derived from std::exception carry no message, so a fixed one is shown.
        handleAppException(QStringLiteral("不明なエラーが発生しました。"));
    }
    return false;
}
