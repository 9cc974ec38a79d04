// The windows an office sees every day, on a private X server of a laptop's or an older
// screen's size (RIBBOTA_SCREEN, 1366x768x24 unless set) with a window manager: each fits on
// the screen with its frame, and the whole screen is kept as a picture beside the tests'
// output (build/tests/screens/<size>/<window>.png) to be looked at.

#include "MainWindowRig.h"
#include "WindowDriving.h"
#include "links/LinkRig.h"
#include "records/SearchDefinition.h"
#include "ui/common/GuiPrompter.h"
#include "ui/common/RibbotaApplication.h"
#include "ui/customers/CustPages.h"
#include "ui/main/TfrmMain.h"
#include "ui/output/TfrmExport.h"
#include "ui/phonebook/TfrmSearch.h"

#include <QDir>
#include <QFileDialog>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>
#include <optional>

namespace {

// Takes the width and height from RIBBOTA_SCREEN and drops the depth, so the default "1366x768x24"
// gives "1366x768", which names the pictures' folder.
QString screenName()
{
    return qEnvironmentVariable("RIBBOTA_SCREEN", QStringLiteral("1366x768x24")).section('x', 0, 1);
}

QString shotsDir()
{
    // With RIBBOTA_BUILD_DIR unset and the default screen, this is <current
    // folder>/tests/screens/1366x768; it is created on every call, so the picture can be saved
    // even on the first shot.
    const QString dir = qEnvironmentVariable("RIBBOTA_BUILD_DIR", QDir::currentPath()) +
                        QStringLiteral("/tests/screens/") + screenName();
    QDir().mkpath(dir);
    return dir;
}

// The whole screen, frames and all, as the user sees it.
void shootScreen(const QString& name)
{
    // Pending paint events are handled first, so the picture shows the window's latest state.
    QApplication::processEvents();
    QTest::qWait(150); // the window manager draws its frames
    // Window id 0 grabs the whole screen, so the frames drawn by the window manager are in the
    // picture too.
    QGuiApplication::primaryScreen()->grabWindow(0).save(shotsDir() + QLatin1Char('/') + name +
                                                         QStringLiteral(".png"));
}

// The window with its frame lies on the screen's free area.
QString offScreen(const QWidget* w)
{
    // The available area leaves out what the desktop reserves, and the frame geometry includes the
    // window manager's frame; an empty string means the window fits. For example, a 1400x800 frame
    // at 0,0 on the default screen gives "<title>: frame 0,0 1400x800 outside 1366x768".
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    if (free.contains(frame))
        return {};
    return QStringLiteral("%1: frame %2,%3 %4x%5 outside %6x%7")
        .arg(w->windowTitle())
        .arg(frame.x())
        .arg(frame.y())
        .arg(frame.width())
        .arg(frame.height())
        .arg(free.width())
        .arg(free.height());
}

} // namespace

class TstScreens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The checks need a real X server to report frames and take screenshots.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("no X server (Xvfb) for these tests");
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            QSKIP("openbox is not installed");
        // The window manager is made only after both checks pass, and it is kept for all rows
        // until cleanupTestCase.
        m_wm.emplace(true);
    }
    void cleanupTestCase() { m_wm.reset(); }

    void windowsFitTheScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("main window") << "main";
        QTest::newRow("customer page after a ring") << "ring";
        QTest::newRow("stored customer after a ring") << "stored";
        QTest::newRow("search window") << "search";
        QTest::newRow("export window") << "export";
        QTest::newRow("file dialog") << "file";
    }
    void windowsFitTheScreen()
    {
        QFETCH(QString, window);
        // Every row builds its own rig and main window, so no row sees another's calls or stored
        // customers; the main window's fit is checked before each row's own window.
        MainWindowRig rig(QStringLiteral("[BASIC]\nAUTO_CUST_INFO=1\n"));
        TfrmMain main(*rig.center, {});
        showSettled(&main, true);
        QVERIFY2(offScreen(&main).isEmpty(), qPrintable(offScreen(&main)));
        if (window == QLatin1String("main")) {
            shootScreen(QStringLiteral("main"));
        } else if (window == QLatin1String("ring")) {
            rig.center->TelReceiveProc(QStringLiteral("0299998888"), {}, 1, {});
            // QTRY_VERIFY keeps handling events until the customer page shows a frame, or until
            // its default timeout runs out.
            QTRY_VERIFY(main.custPages()->currentFrame());
            shootScreen(QStringLiteral("customer-page-after-ring"));
        } else if (window == QLatin1String("stored")) {
            TCust c;
            // The stored number has hyphens, and the number rung below has none.
            c.CUST_TEL = QStringLiteral("03-1111-2222");
            c.CUST_NAME = QStringLiteral("山田商店");
            c.CUST_KANA = QStringLiteral("ヤマダショウテン");
            c.ADDRESS = QStringLiteral("東京都千代田区丸の内1-1-1");
            rig.db->InsertCustData(c);
            rig.center->TelReceiveProc(QStringLiteral("0311112222"), {}, 1, {});
            QTRY_VERIFY(main.custPages()->currentFrame());
            shootScreen(QStringLiteral("customer-page-stored"));
        } else if (window == QLatin1String("search")) {
            TfrmSearch search(SearchDefinition::kPhoneBook, *rig.db, &main);
            showSettled(&search, true);
            QVERIFY2(offScreen(&search).isEmpty(), qPrintable(offScreen(&search)));
            shootScreen(QStringLiteral("search"));
            search.reject();
        } else if (window == QLatin1String("export")) {
            TfrmExport exportWindow(*rig.db, QDate::currentDate(), &main);
            showSettled(&exportWindow, true);
            QVERIFY2(offScreen(&exportWindow).isEmpty(), qPrintable(offScreen(&exportWindow)));
            shootScreen(QStringLiteral("export"));
            exportWindow.close();
        } else {
            // If no modal dialog ever appears, the callback never runs and the row fails with this
            // text.
            QString problem = QStringLiteral("no dialog");
            whenModal([&problem](QWidget* dialog) {
                // Waits at most 30 × 100 ms = 3 s for the window manager to frame the dialog,
                // shown by the frame differing from the client geometry; otherwise the fit would
                // be measured without the frame.
                for (int i = 0; i < 30 && dialog->frameGeometry() == dialog->geometry(); ++i)
                    QTest::qWait(100);
                problem = offScreen(dialog);
                shootScreen(QStringLiteral("file-dialog"));
                // Rejecting ends the dialog's modal loop, so chooseSaveFile returns; its result is
                // not needed here.
                static_cast<QDialog*>(dialog)->reject();
            });
            GuiPrompter gui;
            gui.chooseSaveFile(QStringLiteral("データ出力"), rig.env.root(),
                               QStringLiteral("ｴｸｾﾙ ﾌｧｲﾙ|*.xlsx|CSV ﾌｧｲﾙ|*.csv"));
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }

private:
    // It is held in an optional so that it is built only in initTestCase, after the skip checks.
    std::optional<WindowManager> m_wm;
};

int main(int argc, char** argv)
{
    // The same default as screenName, but here the depth is kept and passed to the private
    // display.
    const QString screen = qEnvironmentVariable("RIBBOTA_SCREEN", QStringLiteral("1366x768x24"));
    return LinkRig::runOnPrivateDisplay<TstScreens, RibbotaApplication>(argc, argv, screen);
}

#include "tst_screens.moc"
