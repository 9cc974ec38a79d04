// The notice window while the search indices are built: its look, and that the upgrade shows
// and paints it before the first index and closes it after the last.

#include "DataSandbox.h"
#include "data/TdmCmn.h"
#include "ui/data/GuiIndexNotice.h"
#include "ui/data/TfrmIndexAlert.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

namespace {

// Notes what was on screen at each step of the index build.
class WatchedNotice : public GuiIndexNotice
{
public:
    // Keeps the data module so that each step can count the indices already in the database.
    explicit WatchedNotice(TdmCmn& dm) : m_dm(dm) {}
    // Called while the upgrade builds the indices; records what the window shows at that moment,
    // then hands on to the normal handling.
    void processPending() override
    {
        const int indices =
            m_dm.fncSelect(QStringLiteral("select count(*) as N from RDB$INDICES where "
                                          "RDB$INDEX_NAME starting with 'IDX_LOG_DT_FROM'"))
                .toInt(0, QStringLiteral("N"));
        // Each step is written as "visible painted count", each flag as 1 or 0; count is the
        // number of indices whose names start with IDX_LOG_DT_FROM.
        steps << QStringLiteral("%1 %2 %3")
                     .arg(window() && window()->isVisible())
                     .arg(window() ? window()->paintCount() > 0 : false)
                     .arg(indices);
        GuiIndexNotice::processPending();
    }
    void showNotice() override
    {
        GuiIndexNotice::showNotice();
        // Set right after showing, so it proves the window was visible and painted before any
        // index work went on.
        shownPainted = window()->isVisible() && window()->paintCount() > 0;
    }
    QStringList steps;
    bool shownPainted = false;

private:
    TdmCmn& m_dm;
};

} // namespace

class TestIndexAlert : public QObject
{
    Q_OBJECT

private slots:
    void looksAsDesigned();
    void shownWhileIndicesAreBuilt();
    void notShownOnCurrentDatabase();
};

void TestIndexAlert::looksAsDesigned()
{
    TfrmIndexAlert w;
    w.showNow();
    QCOMPARE(w.windowTitle(), QStringLiteral("リボタ  データベース処理"));
    QCOMPARE(w.Label1->text(), QStringLiteral("検索速度向上のためデータベースを更新中です。"));
    QCOMPARE(w.Label2->text(), QStringLiteral("数分かかる場合があります。"));
    QCOMPARE(w.Label3->text(), QStringLiteral("このまましばらくお待ちください。"));
    for (QLabel* l : {w.Label1, w.Label2, w.Label3})
        QCOMPARE(l->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowSystemMenuHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMinMaxButtonsHint));
    QCOMPARE(w.cursor().shape(), Qt::WaitCursor);
    // Equal minimum and maximum size keep the window from being resized.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(w.isVisible());
    QVERIFY(w.paintCount() > 0);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame must be centred horizontally on the screen's free area, within 2 pixels.
    QVERIFY(qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 2);
}

void TestIndexAlert::shownWhileIndicesAreBuilt()
{
    DataSandbox box;
    // The oldest layout lacks the indices, so InitTables has to build them and show the notice.
    QCOMPARE(box.makeDatabase(FreshDatabase::Layout::Oldest), QString());
    TdmCmn dm(box.file());
    WatchedNotice notice(dm);
    // The notice is registered only around InitTables and cleared after, so later code never
    // reaches this local object.
    setIndexNotice(&notice);
    QVERIFY(dm.InitTables());
    setIndexNotice(nullptr);
    QVERIFY(notice.shownPainted);
    // Eight steps, each seeing the window visible and painted with one matching index in place.
    QCOMPARE(notice.steps.size(), 8);
    for (const QString& s : notice.steps)
        QCOMPARE(s, QStringLiteral("1 1 1"));
    // Afterwards no alert window, top-level widget or override cursor may be left behind.
    QVERIFY(!notice.window());
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TfrmIndexAlert*>(w));
    QVERIFY(!QApplication::overrideCursor());
}

void TestIndexAlert::notShownOnCurrentDatabase()
{
    DataSandbox box;
    QCOMPARE(box.makeDatabase(FreshDatabase::Layout::Oldest), QString());
    TdmCmn dm(box.file());
    // The first InitTables brings the database up to date; the second finds nothing to build, so
    // the notice is never shown.
    QVERIFY(dm.InitTables());
    WatchedNotice notice(dm);
    setIndexNotice(&notice);
    QVERIFY(dm.InitTables());
    setIndexNotice(nullptr);
    QVERIFY(!notice.shownPainted);
    QVERIFY(notice.steps.isEmpty());
}

QTEST_MAIN(TestIndexAlert)
#include "tst_indexalert.moc"
