// Windows open where they were left, however many times the program starts: on a private X
// server (Xvfb) with a window manager that draws frames (openbox) and without one. With
// RIBBOTA_SHOTS set to a folder, the main and search windows are saved there as pictures.

#include "MainWindowRig.h"
#include "WindowDriving.h"
#include "links/LinkRig.h"
#include "records/SearchDefinition.h"
#include "ui/common/RibbotaApplication.h"
#include "ui/main/TfrmMain.h"
#include "ui/phonebook/TfrmSearch.h"

#include <QStandardPaths>
#include <QtTest>

namespace {

QString dump(const QList<QPoint>& points)
{
    QStringList out;
    for (const QPoint& p : points)
        out << QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y());
    return out.join(QLatin1Char(' '));
}

} // namespace

class TstPlacement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("no X server (Xvfb) for these tests");
    }

    // The user puts the window somewhere; five starts later it is still there.
    void fiveStarts_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("frames");
        QTest::newRow("main window, window manager") << "main" << true;
        QTest::newRow("main window, no window manager") << "main" << false;
        QTest::newRow("search window, window manager") << "search" << true;
        QTest::newRow("search window, no window manager") << "search" << false;
    }

    void fiveStarts()
    {
        QFETCH(QString, window);
        QFETCH(bool, frames);
        if (frames && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            QSKIP("openbox is not installed");
        const WindowManager wm(frames);
        MainWindowRig rig;
        const QPoint putThere(230, 170);
        QList<QPoint> seen;
        for (int start = 0; start < 5; ++start) {
            // Each start: the window as the program makes it, shown, then closed (hidden
            // before it goes, as when the program ends).
            std::unique_ptr<QWidget> w;
            if (window == QLatin1String("main"))
                w = std::make_unique<TfrmMain>(*rig.center, QStringList{});
            else
                w = std::make_unique<TfrmSearch>(SearchDefinition::kPhoneBook, *rig.db);
            showSettled(w.get(), frames);
            if (start == 0) {
                w->move(putThere); // the user drags it away from where it opened
                showSettled(w.get(), frames);
            }
            if (start == 4)
                shoot(w.get(), QStringLiteral("placement-") + window +
                                   (frames ? QStringLiteral("-framed") : QString()));
            // The contents' corner: the frame's is known only once the window manager has
            // told it, which a busy machine may not have done yet.
            seen << w->geometry().topLeft();
            if (auto* search = qobject_cast<TfrmSearch*>(w.get()))
                search->reject();
            else
                w->hide();
        }
        // Where the user left it (the frame's corner there, the contents below its title bar),
        // at every start.
        QVERIFY2((seen.first() - putThere).manhattanLength() <= 40, qPrintable(dump(seen)));
        QVERIFY2(seen == QList<QPoint>(5, seen.first()), qPrintable(dump(seen)));
    }
};

int main(int argc, char** argv)
{
    // The program's own application object on a private X server of the laptop's size.
    // RIBBOTA_SCREEN (such as "1024x768x24") chooses another size for the pictures.
    const QString screen = qEnvironmentVariable("RIBBOTA_SCREEN", QStringLiteral("1366x768x24"));
    return LinkRig::runOnPrivateDisplay<TstPlacement, RibbotaApplication>(argc, argv, screen);
}

#include "tst_placement.moc"
