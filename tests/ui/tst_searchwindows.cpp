// The search windows while the user types: the phone-book and customer search and the
// reception search show their results without the search button, typed through the real input
// path (key presses for ASCII, the input method's commit for Japanese), with the search index
// and without it (the statements on the database); Enter in the search box searches.

#include "DataSandbox.h"
#include "MainWindowRig.h"
#include "WindowDriving.h"
#include "app/Config.h"
#include "data/TdmCmn.h"
#include "records/AcceptRecord.h"
#include "records/SearchDefinition.h"
#include "records/SearchIndex.h"
#include "ui/accept/AcceptListModel.h"
#include "ui/accept/TfrmActSearch.h"
#include "ui/common/CheckedDateEdit.h"
#include "ui/main/TfrmMain.h"
#include "ui/phonebook/TfrmSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// The texts of one column of the search grid, empty rows left out.
QStringList column(const TfrmSearch& s, int c)
{
    QStringList out;
    for (int r = 0; r < s.proxy->rowCount(); ++r) {
        const QString v = s.proxy->index(r, c).data().toString();
        if (!v.isEmpty())
            out << v;
    }
    return out;
}

QStringList titles(const TfrmActSearch& s)
{
    QStringList out;
    for (int r = 0; r < s.model()->rowCount(); ++r)
        out << s.model()->rowAt(r)->title;
    return out;
}

} // namespace

class TstSearchWindows : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void resultsWhileTyping_data();
    void resultsWhileTyping();
    void enterSearches_data();
    void enterSearches();
    void receptionWhileTyping_data();
    void receptionWhileTyping();
    void mainWindowFollowsOtherWorkstation();

private:
    std::unique_ptr<DataSandbox> m_box;
    std::unique_ptr<TdmCmn> m_db;
    int m_custNo = -1;
};

void TstSearchWindows::init()
{
    m_box = std::make_unique<DataSandbox>();
    m_db = m_box->openUpgraded();
    gConfig = Config();
    TCust c;
    c.CUST_TEL = QStringLiteral("06-1235-0001");
    c.CUST_TEL_NON = QStringLiteral("0612350001");
    c.CUST_NAME = QStringLiteral("大阪商店");
    c.CUST_KANA = QStringLiteral("オオサカショウテン");
    c.SEX = -1;
    m_custNo = m_db->InsertCustData(c);
    c.CUST_TEL = c.CUST_TEL_NON = QStringLiteral("0355550002");
    c.CUST_NAME = QStringLiteral("前田商会");
    c.CUST_KANA = QStringLiteral("マエダショウカイ");
    m_db->InsertCustData(c);
    m_db->InsertTels({QStringLiteral("09012345678"), QStringLiteral("0612350001"),
                      QStringLiteral("大阪商店（携帯）"), QStringLiteral("おおさかしょうてん")});
    m_db->execute(
        QStringLiteral("insert into INTERFACE (IF_NO, IF_NAME, IF_TYPE, EXEC_PATH) values "
                       "(1, '販売管理', 'EXE', '/usr/bin/true')"));
    TAccept a;
    a.CUST_NO = QString::number(m_custNo);
    a.ACT_DT = QDateTime::currentDateTime();
    a.TITLE = QStringLiteral("ｸﾚｰﾑ");
    a.CONTENT = QStringLiteral("配達が遅れた");
    m_db->InsertAccept(a);
    a.TITLE = QStringLiteral("見積もり");
    a.CONTENT = QStringLiteral("FAXで送付");
    m_db->InsertAccept(a);
}

void TstSearchWindows::cleanup()
{
    m_db.reset();
    m_box.reset();
}

void TstSearchWindows::resultsWhileTyping_data()
{
    QTest::addColumn<bool>("withIndex");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QStringList>("found");
    const int customers = SearchDefinition::kCustomers;
    const int phoneBook = SearchDefinition::kPhoneBook;
    QTest::newRow("customers: reading in hiragana")
        << true << customers << "CUST_KANA" << false << "おおさか" << 1 << QStringList{"大阪商店"};
    QTest::newRow("customers: reading in half-width kana")
        << true << customers << "CUST_KANA" << false << "ﾏｴﾀﾞ" << 1 << QStringList{"前田商会"};
    QTest::newRow("customers: number with a hyphen, keys")
        << true << customers << "CUST_TEL_NON" << false << "06-12" << 1 << QStringList{"大阪商店"};
    QTest::newRow("customers: part of the name") << true << customers << "CUST_NAME" << true << "商"
                                                 << 1 << QStringList{"前田商会", "大阪商店"};
    QTest::newRow("phone book: number in the international form, keys")
        << true << phoneBook << "TEL_NO" << false << "+8190" << 0 << QStringList{"09012345678"};
    QTest::newRow("customers without the index: statement while typing")
        << false << customers << "CUST_KANA" << false << "オオサカ" << 1 << QStringList{"大阪商店"};
    QTest::newRow("external links: statement while typing")
        << false << int(SearchDefinition::kInterfaces) << "IF_NAME" << false << "販売" << 1
        << QStringList{"販売管理"};
}

void TstSearchWindows::resultsWhileTyping()
{
    QFETCH(bool, withIndex);
    QFETCH(int, mode);
    QFETCH(QString, item);
    QFETCH(bool, partial);
    QFETCH(QString, typed);
    QFETCH(int, shown);
    QFETCH(QStringList, found);
    std::unique_ptr<SearchIndex> index;
    if (withIndex) {
        index = std::make_unique<SearchIndex>(*m_db);
        index->load();
    }
    TfrmSearch s(mode, *m_db);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    s.cbxItem->setCurrentIndex(static_cast<int>(s.definition().itemFields.indexOf(item)));
    (partial ? s.rbPart : s.rbLeft)->setChecked(true);
    // Choosing the item and the match searched for the empty text; once that has run, the
    // grid is emptied (mode 1 lists every link at first) to see the typing fill it.
    const QTimer* typing = s.findChild<QTimer*>();
    QVERIFY(typing);
    QTRY_VERIFY(!typing->isActive());
    s.model->removeRows(0, s.model->rowCount());
    type(s.edtVal, typed);
    QTRY_COMPARE(column(s, shown), found);
    QVERIFY(s.edtVal->hasFocus());
    shoot(&s, QStringLiteral("search-typing-%1").arg(QTest::currentDataTag()).replace(u' ', u'_'));
}

void TstSearchWindows::enterSearches_data()
{
    QTest::addColumn<bool>("withIndex");
    QTest::newRow("with the index") << true;
    QTest::newRow("statement") << false;
}

void TstSearchWindows::enterSearches()
{
    QFETCH(bool, withIndex);
    std::unique_ptr<SearchIndex> index;
    if (withIndex) {
        index = std::make_unique<SearchIndex>(*m_db);
        index->load();
    }
    TfrmSearch s(SearchDefinition::kCustomers, *m_db);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    s.cbxItem->setCurrentIndex(1); // 顧客名
    {
        // The text arrives without the typing search (as pasted before the window listened).
        const QSignalBlocker quiet(s.edtVal);
        s.edtVal->setText(QStringLiteral("前田"));
    }
    s.edtVal->setFocus();
    QTest::keyClick(s.edtVal, Qt::Key_Return);
    // At once, not after the typing pause; the focus stays in the box.
    QCOMPARE(column(s, 1), QStringList{QStringLiteral("前田商会")});
    QVERIFY(s.edtVal->hasFocus());
}

void TstSearchWindows::receptionWhileTyping_data()
{
    QTest::addColumn<bool>("withIndex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("hiragana finds a half-width subject")
        << true << "くれーむ" << QStringList{"ｸﾚｰﾑ"};
    QTest::newRow("full-width letters typed, ASCII kept")
        << true << "ＦＡＸ" << QStringList{"見積もり"};
    QTest::newRow("statement while typing") << false << "配達" << QStringList{"ｸﾚｰﾑ"};
}

void TstSearchWindows::receptionWhileTyping()
{
    QFETCH(bool, withIndex);
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    std::unique_ptr<SearchIndex> index;
    if (withIndex) {
        index = std::make_unique<SearchIndex>(*m_db);
        index->load();
    }
    TfrmActSearch s(*m_db, nullptr);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    QCOMPARE(s.model()->rowCount(), 0);
    type(s.cbxSearch, typed);
    QTRY_COMPARE(titles(s), found);
    shoot(&s,
          QStringLiteral("actsearch-typing-%1").arg(QTest::currentDataTag()).replace(u' ', u'_'));
    // Typing keeps no history; Enter searches and keeps the text.
    QVERIFY(AcceptRecord::readHistory().isEmpty());
    s.cbxSearch->setFocus();
    QTest::keyClick(s.cbxSearch, Qt::Key_Return);
    QCOMPARE(AcceptRecord::readHistory(), QStringList{typed});
    QCOMPARE(titles(s), found);
    QVERIFY(s.cbxSearch->hasFocus());
}

// The main window reads the index at its start; a customer another workstation saves is
// found after its change message (the refresh request it turns into), not before.
void TstSearchWindows::mainWindowFollowsOtherWorkstation()
{
    // The main window's own world instead of the case's.
    m_db.reset();
    m_box.reset();
    MainWindowRig rig;
    TfrmMain w(*rig.center, {});
    QTRY_VERIFY(w.searchIndex() && w.searchIndex()->loaded());

    TdmCmn other(rig.db->databaseName());
    TCust c;
    c.CUST_TEL = c.CUST_TEL_NON = QStringLiteral("0721110009");
    c.CUST_NAME = QStringLiteral("山本工務店");
    c.CUST_KANA = QStringLiteral("ヤマモトコウムテン");
    c.SEX = -1;
    other.InsertCustData(c);
    const auto search = [&rig] {
        TfrmSearch s(SearchDefinition::kCustomers, *rig.db);
        s.show();
        s.cbxItem->setCurrentIndex(2); // the reading
        type(s.edtVal, QStringLiteral("やまもと"));
        const QTimer* typing = s.findChild<QTimer*>();
        if (!QTest::qWaitFor([typing] { return !typing->isActive(); }))
            return QStringList{QStringLiteral("(the search did not run)")};
        return column(s, 1);
    };
    QCOMPARE(search(), QStringList{});
    Q_EMIT rig.center->refreshRequested(TUpTable::of({1}));
    QCOMPARE(search(), QStringList{QStringLiteral("山本工務店")});
}

QTEST_MAIN(TstSearchWindows)
#include "tst_searchwindows.moc"
