/*
 * Builds and runs the program's main window: a date bar that picks which day's call log is listed,
 * two pages of command buttons, a call line that holds the current number and caller name, and a
 * page control with the call log, the reception records and the customer pages. The constructor
 * lays out the widgets, then FormCreate runs numbered start-up steps that open the database, log
 * in, start the phones and read the call log. Each step after login runs under runGuarded, so one
 * failing step does not stop the rest. CallCenter signals drive the window during a call, and
 * RefreshTables reloads its grids when data changes. Closing either hides the window in resident
 * mode or, once unsaved customer input may be dropped, ends the program; the destructor then runs
 * the shutdown sequence stored in m_shutdown.
 */
#include "ui/main/TfrmMain.h"
#include "ui/common/HelpLink.h"

#include "app/AppException.h"
#include "app/Config.h"
#include "app/Errors.h"
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "app/RegistrySettings.h"
#include "calls/CallCenter.h"
#include "calls/CallLog.h"
#include "calls/ExternalLink.h"
#include "data/SqlText.h"
#include "data/TdmCmn.h"
#include "devices/MobilePhone.h"
#include "devices/MobileSupervisor.h"
#include "platform/AppPaths.h"
#include "platform/DesktopNotifier.h"
#include "platform/OsInfo.h"
#include "records/CustomerOptions.h"
#include "records/SearchIndex.h"
#include "ui/accept/AcceptDayTab.h"
#include "ui/common/FrameKeys.h"
#include "ui/common/WindowPlacement.h"
#include "ui/customers/CustPages.h"
#include "ui/customers/TfraCust.h"
#include "ui/devices/TfrmSetTelPort.h"
#include "ui/links/LinkMenu.h"
#include "ui/links/TfrmInterface.h"
#include "ui/main/LogGridModel.h"
#include "ui/main/PageTabBar.h"
#include "ui/main/TfrmMemo.h"
#include "ui/main/TroubleNotices.h"
#include "ui/output/OutputButtons.h"
#include "ui/output/TfrmExport.h"
#include "ui/phonebook/PhoneBookLauncher.h"
#include "ui/phonebook/TfrmSearch.h"
#include "ui/records/MasterMenu.h"
#include "ui/records/TfrmLogin.h"
#include "ui/settings/TfrmSet.h"

#include "platform/ShellOpen.h"
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace {

const QString kTitle = QStringLiteral("リボタ３");
// Tooltips for the two close buttons: kHintHide applies while resident mode is on and closing only
// hides the window, kHintEnd otherwise. setCloseButtons switches between them.
const QString kHintHide = QStringLiteral("画面を閉じて待機します。");
const QString kHintEnd = QStringLiteral("画面を閉じて終了します。");

// The application font at a fixed 27-pixel size. It is shared by the TEL label, the number field
// and the caller-name panel so the call line reads larger than the rest of the window.
QFont bigFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(27);
    return f;
}

} // namespace

// The shutdown sequence is stored here as a callable and only runs when FormDestroy calls it.
// buildLayout must come before FormCreate, because the start-up steps set dates, tabs and tooltips
// on the widgets that buildLayout creates.
TfrmMain::TfrmMain(CallCenter& center, const QStringList& args, QWidget* parent)
    : QMainWindow(parent), m_center(center), m_shutdown([this] {
          // Shutdown sequence, in this order. A step that throws is reported and the next
          // one still runs: the phones are closed whatever happened before.
          writeLog(QStringLiteral("TfrmMain.FormDestroy"));
          // When the database or login step aborted start-up, none of the steps below run: the
          // registry, phones and links were never set up.
          if (m_startupAborted)
              return;
          // Ended without a question (session end, a signal): the log keeps what was lost.
          if (!m_discardAgreed && m_custPages) {
              // This runs only when the user has not already agreed to discard. unsavedWork names
              // the customer pages with pending input, and the names go to the log so the loss can
              // be traced.
              const QStringList lost = m_custPages->unsavedWork();
              if (!lost.isEmpty())
                  writeLogAlways(QStringLiteral("TfrmMain.FormDestroy unsaved input discarded: ") +
                                 lost.join(QStringLiteral(", ")));
          }
          // Each step runs under runGuarded with its own label, so a throwing step is reported
          // under its name and the next step still runs.
          const auto step = [](const char* what, const std::function<void()>& fn) {
              runGuarded(QStringLiteral("TfrmMain.FormDestroy ") + QLatin1String(what), fn);
          };
          step("WriteRegistry", [this] { WriteRegistry(); });
          // The supervision timer is stopped before FreeMobileCom releases the phone ports, so no
          // timer tick reaches a port that is being closed.
          MobileTimer->stop();
          step("FreeMobileCom", [this] { m_center.supervisor().FreeMobileCom(); });
          step("DisconnectLine", [this] { m_center.DisconnectLine(); });
          step("SendEndReq", [this] { m_center.links().SendEndReq(); });
          step("EndJouchu", [this] {
              // Resident mode ends only when it is configured; EndJouchu itself also returns early
              // when no tray icon is shown.
              if (gConfig.jouchu)
                  EndJouchu();
          });
          step("speech release", [this] { m_center.speaker().release(); });
          step("free the master-data caches", [this] { m_center.masters().clear(); });
          step("log clean-up", [] { OpLog::cleanUp(100); });
      })
{
    setObjectName(QStringLiteral("frmMain"));
    buildLayout();
    FormCreate(args);
}

TfrmMain::~TfrmMain()
{
    // The link code holds a lambda that captures this window. Clearing it first keeps any message
    // the links send during or after shutdown from reaching a destroyed window.
    m_center.links().senderWindow = nullptr; // the centre outlives this window
    // FormDestroy can still throw from its unguarded parts, such as the unsavedWork query, so the
    // whole call is wrapped here.
    try {
        FormDestroy();
    } catch (...) {
        // Nothing may escape a destructor; the log is gone if this fails.
    }
}

// Makes a fixed 92x47 button on a menu page and appends it to that page's layout. The page must
// already have a layout, which is why each row layout is created before its buttons.
QPushButton* TfrmMain::menuButton(QWidget* page, const QString& caption)
{
    auto* b = new QPushButton(caption, page);
    b->setFixedSize(92, 47);
    page->layout()->addWidget(b);
    return b;
}

// Creates every widget and connects every signal that does not need the database or the phones;
// FormCreate fills them in afterwards. Lambdas connected here use members assigned later in this
// function, such as m_custPages. This works only because those signals cannot fire until
// construction has finished.
void TfrmMain::buildLayout()
{
    setWindowTitle(kTitle);
    resize(kDesignWidth, kDesignHeight);
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(4, 4, 4, 0);
    v->setSpacing(4);

    // Top bar.
    auto* top = new QHBoxLayout;
    auto* banner = new QWidget(central);
    banner->setFixedSize(225, 35);
    ImgTitle = new QLabel(banner);
    ImgTitle->setGeometry(0, 0, 225, 35);
    ImgTitle->setText(kTitle);
    ImgTitle->setAlignment(Qt::AlignCenter);
    // A pink layer with the same geometry as the banner label and placed over it. The title-blink
    // timer toggles its visibility to flash the banner.
    ImgTitle2 = new QLabel(banner);
    ImgTitle2->setGeometry(0, 0, 225, 35);
    ImgTitle2->setAutoFillBackground(true);
    ImgTitle2->setStyleSheet(QStringLiteral("background:#ffd0d0;"));
    ImgTitle2->hide();
    top->addWidget(banner);
    BitBtn1 = new QPushButton(QStringLiteral("◀"), central);
    BitBtn1->setFixedWidth(28);
    DateTimePicker1 = new QDateEdit(QDate::currentDate(), central);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy'年'M'月'd'日'(ddd)"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setToolTip(QStringLiteral("選択された日付の発着信履歴が表示されます。"));
    BtnNextDay = new QPushButton(QStringLiteral("▶"), central);
    BtnNextDay->setFixedWidth(28);
    RadioGroup1 = new QGroupBox(central);
    RadioGroup1->setToolTip(QStringLiteral("発着信履歴の表示対象を指定できます。"));
    auto* rg = new QHBoxLayout(RadioGroup1);
    rg->setContentsMargins(6, 2, 6, 2);
    RadioGroup1Buttons = new QButtonGroup(RadioGroup1);
    // Button ids follow the order of the captions (0, 1, 2). checkedId is passed to the call-log
    // query as the direction filter, and id 2 starts checked.
    int idx = 0;
    for (const char16_t* t : {u"着信", u"発信", u"全て"}) {
        auto* r = new QRadioButton(QString::fromUtf16(t), RadioGroup1);
        RadioGroup1Buttons->addButton(r, idx++);
        rg->addWidget(r);
    }
    RadioGroup1Buttons->button(2)->setChecked(true);
    BtnRefresh = new QPushButton(QStringLiteral("再表示"), central);
    top->addWidget(BitBtn1);
    top->addWidget(DateTimePicker1);
    top->addWidget(BtnNextDay);
    top->addWidget(RadioGroup1);
    top->addWidget(BtnRefresh);
    top->addStretch();
    v->addLayout(top);

    // Button pages.
    PageMenu = new QTabWidget(central);
    auto* basic = new QWidget;
    auto* basicRow = new QHBoxLayout(basic);
    basicRow->setContentsMargins(2, 2, 2, 2);
    basicRow->setSpacing(2);
    btnCustInfo = menuButton(basic, QStringLiteral("顧客情報(&I)"));
    btnCall = menuButton(basic, QStringLiteral("発信(&C)"));
    btnTelBook = menuButton(basic, QStringLiteral("電話帳(&T)"));
    btnPrint = menuButton(basic, QStringLiteral("集計(&P)"));
    btnMemo = menuButton(basic, QStringLiteral("メモ(&M)"));
    // A gap one button wide separates the help and close buttons from the command buttons before
    // them.
    basicRow->addSpacing(92);
    btnHelp = menuButton(basic, QStringLiteral("ヘルプ(&H)"));
    btnClose = menuButton(basic, QStringLiteral("閉じる(&X)"));
    basicRow->addStretch();
    auto* maint = new QWidget;
    auto* maintRow = new QHBoxLayout(maint);
    maintRow->setContentsMargins(2, 2, 2, 2);
    maintRow->setSpacing(2);
    btnPort = menuButton(maint, QStringLiteral("通信設定"));
    btnSetup = menuButton(maint, QStringLiteral("環境設定"));
    BtnExport = menuButton(maint, QStringLiteral("データ出力"));
    BitDelete = menuButton(maint, QStringLiteral("履歴削除"));
    btnRecorderSet = menuButton(maint, QStringLiteral("バックアップ"));
    btnInterFace = menuButton(maint, QStringLiteral("外部接続"));
    btnMaster = menuButton(maint, QStringLiteral("マスタ登録"));
    btnClose2 = menuButton(maint, QStringLiteral("閉じる(&X)"));
    maintRow->addStretch();
    FrameKeys::claim(
        this, {btnCustInfo, btnCall, btnTelBook, btnPrint, btnMemo, btnHelp, btnClose, btnClose2});
    PageMenu->addTab(basic, QStringLiteral("基本"));
    PageMenu->addTab(maint, QStringLiteral("保守"));
    PopMaster = new QMenu(this);
    m_masterMenu = new MasterMenu(m_center, PopMaster, this);
    // A master window's changes reach this workstation's caches and the other workstations.
    connect(m_masterMenu, &MasterMenu::refreshRequested, &m_center, &CallCenter::refreshEverywhere);
    btnMaster->setMenu(PopMaster);
    // Until resident mode begins, closing ends the program.
    btnClose->setToolTip(kHintEnd);
    btnClose2->setToolTip(kHintEnd);
    v->addWidget(PageMenu);

    // Call line.
    auto* line = new QHBoxLayout;
    auto* tel = new QLabel(QStringLiteral("TEL"), central);
    tel->setFont(bigFont());
    edtCall = new QLineEdit(central);
    edtCall->setFont(bigFont());
    edtCall->setFixedWidth(230);
    edtCall->setToolTip(QStringLiteral("顧客情報表示または発信の電話番号を指定します。"));
    pnlCallName = new QLabel(central);
    pnlCallName->setFont(bigFont());
    pnlCallName->setAutoFillBackground(true);
    pnlCallName->setFrameShape(QFrame::Panel);
    pnlCallName->setFrameShadow(QFrame::Sunken);
    pnlCallName->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pnlCallName->setStyleSheet(QStringLiteral("background:#ffffe1;"));
    line->addWidget(tel);
    line->addWidget(edtCall);
    line->addWidget(pnlCallName, 1);
    v->addLayout(line);

    // Receiving phone panels (shown during an incoming call). Their row keeps its height while
    // they are hidden or empty, so the page below never moves under the mouse.
    auto* called = new QHBoxLayout;
    pnlCalledTelNo = new QLabel(central);
    pnlCalledName = new QLabel(central);
    for (QLabel* p : {pnlCalledTelNo, pnlCalledName}) {
        p->setAutoFillBackground(true);
        p->setStyleSheet(QStringLiteral("background:#c0dcc0;"));
        p->setFrameShape(QFrame::Panel);
        // retainSizeWhenHidden and a fixed height keep the row's space while the panels are
        // hidden. For example, a line spacing of 16 with 1-pixel frames gives 16 + 2 + 2 = 20
        // pixels.
        QSizePolicy keep = p->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        p->setSizePolicy(keep);
        p->setFixedHeight(p->fontMetrics().lineSpacing() + 2 * p->frameWidth() + 2);
        p->hide();
        called->addWidget(p);
    }
    called->addStretch();
    v->addLayout(called);

    // Pages.
    auto* pageControl = new PageControl(central);
    // The page control exposes its tab bar as pageTabs. The tab bar's close requests are later
    // passed to CustPages to close customer pages.
    PageMain = pageControl;
    pageTabs = pageControl->pageTabs();
    tabLog = new QWidget;
    auto* logLayout = new QVBoxLayout(tabLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    m_logModel = new LogGridModel(this);
    sgdLog = m_logModel->makeView(tabLog);
    logLayout->addWidget(sgdLog);
    tabAccept = new QWidget;
    auto* acceptLayout = new QVBoxLayout(tabAccept);
    acceptLayout->setContentsMargins(0, 0, 0, 0);
    // The reception tab reads through the same database and master caches as the rest of the
    // window, so a masters refresh in RefreshTables also reaches it.
    m_acceptDay = new AcceptDayTab(m_center.db(), &m_center.masters(), tabAccept);
    acceptLayout->addWidget(m_acceptDay);
    PageMain->addTab(tabLog, QStringLiteral("電話履歴"));
    PageMain->addTab(tabAccept, QStringLiteral("対応履歴"));
    v->addWidget(PageMain, 1);
    setCentralWidget(central);

    // Status bar with its three panels and the log menu.
    statusHint = new QLabel(this);
    statusHint->setMinimumWidth(400);
    statusEmpty = new QLabel(this);
    statusEmpty->setMinimumWidth(150);
    statusVersion = new QLabel(this);
    statusVersion->setMinimumWidth(50);
    statusBar()->addWidget(statusHint);
    statusBar()->addWidget(statusEmpty);
    statusBar()->addWidget(statusVersion, 1);
    // The status bar's own context menu is replaced by PopLog. updateLogMenu runs just before each
    // popup, so the check mark and the enabled state of the open item match the current logging
    // state and log file.
    statusBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    PopLog = new QMenu(this);
    ItemLog = PopLog->addAction(QStringLiteral("詳細ログ出力"));
    ItemLog->setCheckable(true);
    ItemLogOpen = PopLog->addAction(QStringLiteral("ログファイルを開く"));
    connect(ItemLog, &QAction::triggered, this, [this] { ItemLogClick(); });
    connect(ItemLogOpen, &QAction::triggered, this, [this] { ItemLogOpenClick(); });
    connect(statusBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        updateLogMenu();
        PopLog->popup(statusBar()->mapToGlobal(pos));
    });

    // Close menu (resident mode) and the tray menu.
    PopClose = new QMenu(this);
    Exit2 = PopClose->addAction(QStringLiteral("終了(&C)"));
    TaskMenu = new QMenu(this);
    Open1 = TaskMenu->addAction(QStringLiteral("開く(&O)"));
    TaskMenu->addSeparator();
    Exit1 = TaskMenu->addAction(QStringLiteral("終了(&C)"));
    connect(Open1, &QAction::triggered, this, [this] { Open1Click(); });
    connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
    connect(Exit2, &QAction::triggered, this, [this] { Exit1Click(); });

    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnClose2, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });
    HelpLink::attach(this, [this] { return QString::fromLatin1(helpPageNow()); });

    // The timer belongs to the supervisor. The window keeps a pointer to it so it can stop and
    // restart the timer around closing and shutdown.
    MobileTimer = m_center.supervisor().MobileTimer();
    m_memo = new TfrmMemo(this);
    m_phoneBook = new PhoneBookLauncher(m_center.db(), m_center.speaker(), this);
    // A phone-book change raises flag 1, which makes RefreshTables reload the call log and the
    // customer pages' telephone lists, on this workstation and the others.
    connect(m_phoneBook, &PhoneBookLauncher::phoneBookChanged, this,
            [this] { m_center.refreshEverywhere(TUpTable::of({1})); });
    connect(m_phoneBook, &PhoneBookLauncher::customerPageRequested, this,
            [this](const QString& custTelNon) { m_custPages->openForUser(custTelNon); });
    PopCallCom = new QMenu(this);
    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setInterval(400);
    // Ticks come every 400 ms. Even steps paint the name panel green and odd steps paint it pale
    // yellow, so steps 0 to 8 give five green flashes. On the tenth tick (step 9) the colour is
    // reset and the receiving-phone panels are hidden and cleared, so one blink lasts about four
    // seconds.
    connect(m_blinkTimer, &QTimer::timeout, this, [this] {
        if (m_blinkStep >= 9) {
            m_blinkTimer->stop();
            setNamePanelColour(QColor(0xff, 0xff, 0xe1));
            pnlCalledTelNo->hide();
            pnlCalledName->hide();
            pnlCalledTelNo->clear();
            pnlCalledName->clear();
            return;
        }
        setNamePanelColour(m_blinkStep % 2 == 0 ? QColor(187, 238, 170) : QColor(0xff, 0xff, 0xe1));
        ++m_blinkStep;
    });
    m_titleBlinkTimer = new QTimer(this);
    m_titleBlinkTimer->setInterval(500);
    // Ticks come every 500 ms. Steps 0 to 5 toggle the pink layer six times; it starts hidden, so
    // the banner flashes three times. Step 6 stops the timer and leaves the layer hidden.
    connect(m_titleBlinkTimer, &QTimer::timeout, this, [this] {
        if (m_titleBlinkStep >= 6) {
            m_titleBlinkTimer->stop();
            ImgTitle2->hide();
            return;
        }
        ImgTitle2->setVisible(!ImgTitle2->isVisible());
        ++m_titleBlinkStep;
    });

    // The call log's commands.
    connect(BitBtn1, &QPushButton::clicked, this,
            [this] { DateTimePicker1->setDate(DateTimePicker1->date().addDays(-1)); });
    // Both arrow buttons only change the date. The dateChanged connection below then reloads the
    // grids and clears the call line.
    connect(BtnNextDay, &QPushButton::clicked, this,
            [this] { DateTimePicker1->setDate(DateTimePicker1->date().addDays(1)); });
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] { DateTimePicker1Change(); });
    // idClicked fires only on user clicks, so checking a radio button from code does not reload
    // the call log.
    connect(RadioGroup1Buttons, &QButtonGroup::idClicked, this, [this] { RadioGroup1Click(); });
    connect(BtnRefresh, &QPushButton::clicked, this, [this] { BtnRefreshClick(); });
    connect(sgdLog, &QTableView::clicked, this, [this] { sgdLogClick(); });
    // The keyboard moves through the calls as the mouse does.
    connect(sgdLog->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { logGridSelectionChanged(); });
    // A double-click passes the cell's row and column; sgdLogDblClick chooses the action from the
    // column.
    connect(sgdLog, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { sgdLogDblClick(i.row(), i.column()); });
    connect(btnMemo, &QPushButton::clicked, this, [this] { btnMemoClick(); });
    auto* output = new OutputButtons(m_center, this);
    connect(BitDelete, &QPushButton::clicked, output, &OutputButtons::BitDeleteClick);
    // The print output is told whether the port column is visible. That column is shown only when
    // more than one phone is configured.
    connect(btnPrint, &QPushButton::clicked, output, [this, output] {
        output->btnPrintClick(DateTimePicker1->date(), !sgdLog->isColumnHidden(CallLog::ColPort));
    });
    connect(output, &OutputButtons::historyDeleted, this, [this] {
        edtCall->clear();
        pnlCallName->clear();
    });
    connect(btnCall, &QPushButton::clicked, this, [this] { btnCallClick(); });
    connect(btnTelBook, &QPushButton::clicked, this, [this] { btnTelBookClick(); });
    connect(btnRecorderSet, &QPushButton::clicked, this, [this] { btnRecorderSetClick(); });
    connect(btnSetup, &QPushButton::clicked, this, [this] { btnSetupClick(); });
    connect(BtnExport, &QPushButton::clicked, this,
            [this] { TfrmExport::BtnExportClick(m_center.db(), DateTimePicker1->date(), this); });
    connect(edtCall, &QLineEdit::editingFinished, this, [this] { edtCallExit(); });
    // The memo button works on the call-log tab, and on a customer page only while its history
    // page shows that customer's calls. Returning to the call-log tab refills the call line from
    // the selected row.
    connect(PageMain, &QTabWidget::currentChanged, this, [this](int index) {
        const TfraCust* frame = m_custPages ? m_custPages->frameAt(index) : nullptr;
        btnMemo->setEnabled(PageMain->widget(index) == tabLog ||
                            (frame && frame->PageHistory->currentWidget() == frame->tabLogHistory));
        if (PageMain->widget(index) == tabLog)
            tabLogShow();
    });
    connect(btnCustInfo, &QPushButton::clicked, this, [this] { btnCustInfoClick(); });
    // The linked programs: the button's pop-up menu, the link window, the text messages
    // naming this window as their sender, and the settings window when a link is missing.
    PopLinkMenu = new QMenu(this);
    // The menu receives a getter rather than the text itself, so each link action uses the number
    // in the field at the moment it is chosen.
    m_linkMenu = new LinkMenu(
        m_center.db(), m_center.links(), PopLinkMenu, [this] { return edtCall->text(); }, this);
    connect(m_linkMenu, &LinkMenu::ownCustomerRequested, this,
            [this] { m_custPages->openForUser(edtCall->text()); });
    btnCustInfo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnCustInfo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopLinkMenu->popup(btnCustInfo->mapToGlobal(pos)); });
    connect(btnInterFace, &QPushButton::clicked, this, [this] { btnInterFaceClick(); });
    // Gives the link code this window's native id, as 32 bits, to name as the sender of its
    // messages. Calling winId here also creates the native window.
    m_center.links().senderWindow = [this] { return static_cast<quint32>(winId()); };
    // When a link is missing, clicking btnSetup from code opens the settings window through the
    // same path as the user's click.
    connect(&m_center.links(), &ExternalLink::settingsWindowRequested, btnSetup,
            &QPushButton::click);
    // CustPages receives a factory instead of lists, so customer pages always build their choice
    // lists from the master caches as they are at that moment.
    m_custPages = new CustPages(
        *PageMain, m_center.db(), [this] { return CustomerLists::fromMasters(m_center.masters()); },
        this);
    connect(pageTabs, &PageTabBar::closeRequested, m_custPages, &CustPages::closeByMark);
    // The caller's name follows a customer stored for the number shown (a new customer typed
    // in during the call).
    connect(m_custPages, &CustPages::customerSaved, this,
            [this](const QString& key, const QString& name) {
                // The caller name is updated only when the number shown, without separators, is
                // either the saved customer's key or a number that GetCustTelNon assigns to that
                // customer. An empty call line is never updated.
                const QString number = withoutSeparators(edtCall->text());
                QString owner;
                if (!number.isEmpty() &&
                    (number == key || (m_center.db().GetCustTelNon(number, owner) && owner == key)))
                    pnlCallName->setText(name);
            });
    // A customer saved or deleted: this workstation and the others refresh.
    connect(m_custPages, &CustPages::refreshRequested, &m_center, &CallCenter::refreshEverywhere);
    connect(m_custPages, &CustPages::memoRequested, this,
            [this](int logNo, const QString& memo) { editMemo(logNo, memo); });
    connect(m_custPages, &CustPages::callHistoryShown, this,
            [this](bool shown) { btnMemo->setEnabled(shown && m_custPages->currentFrame()); });
    connect(m_custPages, &CustPages::searchRequested, this, [this] {
        // The first column of the chosen row is the customer key. Cancelling, or a row with an
        // empty key, leaves the call line and the pages unchanged.
        TfrmSearch search(SearchDefinition::kCustomers, m_center.db(), this);
        if (search.exec() != QDialog::Accepted || search.currentRow().value(0).isEmpty())
            return;
        edtCall->clear();
        pnlCallName->clear();
        m_custPages->openForUser(search.currentRow().value(0));
    });
    connect(m_custPages, &CustPages::phoneBookRequested, this,
            [this](const QString& telNo) { openTelBook(telNo); });
    // Reception records: the customer pages, the reception page and the search.
    m_custPages->setMasters(&m_center.masters());
    connect(m_custPages, &CustPages::actSearchRequested, this, [this](int custNo) {
        const TfraCust* f = m_custPages->currentFrame();
        m_acceptDay->openSearch(custNo, f ? f->edtCustName->text() : QString());
    });
    connect(m_acceptDay, &AcceptDayTab::showRequested, this,
            [this](const QString& custTelNon, int actNo) {
                // OpenCustTab returns the page index; frameAt gives no frame when that index is
                // not a customer page, and then the record is not selected.
                if (TfraCust* f = m_custPages->frameAt(m_custPages->OpenCustTab(custTelNon)))
                    f->showAcceptRow(actNo);
            });
    connect(m_acceptDay, &AcceptDayTab::callLineCleared, this, [this] {
        edtCall->clear();
        pnlCallName->clear();
    });
    connect(m_acceptDay, &AcceptDayTab::refreshRequested, &m_center,
            &CallCenter::refreshEverywhere);
    connect(m_acceptDay, &AcceptDayTab::openRequested, m_custPages,
            [this](const QString& key, const QString& actNo, bool browse) {
                m_custPages->OpenActInCust(key, actNo, browse, QString());
            });
    connect(m_acceptDay, &AcceptDayTab::rowSelected, this,
            [this](const QString& key, const QString& name) {
                edtCall->setText(key);
                pnlCallName->setText(name);
            });

    // Hints go to the first status panel.
    qApp->installEventFilter(this);
}

// Watches every object in the application, because the filter is installed on qApp.
// m_lastSysCommand 2 marks a close from the window system, which closeEvent turns into hiding in
// resident mode. The Enter branch shows the tooltip of any widget of this window as it is entered,
// and an empty tooltip clears the hint.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // A close request that reaches the native window comes from the window system: the
    // title bar's close button, the window menu or its shortcut.
    if (watched == windowHandle() && event->type() == QEvent::Close && !m_closingFromCode)
        m_lastSysCommand = 2;
    if (event->type() == QEvent::Enter) {
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this)
            statusHint->setText(w->toolTip());
    }
    return QMainWindow::eventFilter(watched, event);
}

// A positive step number is logged as a skipped start-up step; zero or a negative number is logged
// as a skipped shutdown step.
void TfrmMain::skipStep(int step, const char* what)
{
    // Start-up and shutdown steps whose subsystems are not built into this program yet.
    if (step > 0)
        writeLog(QStringLiteral("TfrmMain.FormCreate step %1 skipped: %2")
                     .arg(step)
                     .arg(QLatin1String(what)));
    else
        writeLog(QStringLiteral("TfrmMain.FormDestroy skipped: %1").arg(QLatin1String(what)));
}

void TfrmMain::abortStartup()
{
    // With this flag set, the shutdown sequence and commitSession do nothing.
    m_startupAborted = true;
    // FormCreate runs inside the constructor, before the event loop starts, and
    // QCoreApplication::exit has no effect then. The zero-delay timer delays the exit until the
    // loop runs.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

// Start-up in numbered steps. Steps 9 and 10 (database and login) abort the start when they fail.
// Later steps are guarded one by one, and a few plain statements between them set up widgets that
// later steps need, such as the port window before step 17.
void TfrmMain::FormCreate(const QStringList& args)
{
    // 1. Start-up lines.
    writeLog(QStringLiteral("TfrmMain.FormCreate"));
    writeLog(QStringLiteral("gComputerName=") + gComputerName);
    writeLog(QStringLiteral("gIpAddress=") + gIpAddress);
    writeLog(QStringLiteral("gWindowsUserName=") + gWindowsUserName);
    writeLog(QStringLiteral("gExeDir=") + gExeDir);
    writeLog(QStringLiteral("OS=") + OsInfo::osName());
    writeLog(QStringLiteral("TelCom Version=3.2.2.36"));
    // 2. The application-wide exception handler is RibbotaApplication::notify; hints are shown
    //    by the event filter.
    m_startupAborted = false;
    // 3. Minimum size.
    m_minTrackWidth = width();
    // width() here is still the design width set by buildLayout, so the window cannot be made
    // narrower than its designed size.
    setMinimumSize(m_minTrackWidth, kMinTrackHeight);
    // 4. Reset the window.
    DateTimePicker1->setDate(QDate::currentDate());
    ImgTitle2->hide();
    PageMain->setCurrentIndex(0);
    PageMenu->setCurrentIndex(0);
    setWindowTitle(kTitle);
    m_center.links().clearLaunched();
    // 5. Publish the window id for a second instance.
    runGuarded(QStringLiteral("TfrmMain.FormCreate step 5"), [this] {
        // winId creates the native window if it does not exist yet. That is why windowHandle,
        // tested just below, can install the close filter afterwards.
        writeSetting(QStringLiteral("HANDLE"), QStringLiteral("MAIN_FORM"),
                     QString::number(static_cast<qulonglong>(winId())));
    });
    if (windowHandle())
        windowHandle()->installEventFilter(this);
    // 6. Button pages 84 pixels high.
    PageMenu->setFixedHeight(84);
    // 7. Tray availability is asked of QSystemTrayIcon when the icon is made.
    m_trayIconShown = false;
    // 8. Resident mode.
    if (gConfig.jouchu)
        runGuarded(QStringLiteral("TfrmMain.FormCreate step 8"), [this] { BeginJouchu(); });
    // 9. Database start; an exception here is reported and ends the start like a failure.
    bool dbReady = false;
    // dbReady stays false when InitTables throws, so an exception ends the start just as a false
    // result does.
    runGuarded(QStringLiteral("TfrmMain.FormCreate step 9"),
               [&] { dbReady = m_center.db().InitTables(); });
    if (!dbReady) {
        abortStartup();
        return;
    }
    // 10. Login.
    bool loggedIn = false;
    // With login authentication off, the login step succeeds without asking.
    runGuarded(QStringLiteral("TfrmMain.FormCreate step 10"),
               [&] { loggedIn = !gConfig.loginAuth || loginAtStart(args); });
    if (!loggedIn) {
        abortStartup();
        return;
    }
    // From here every step runs on its own: a step that throws is reported through the
    // application-wide handler and the start goes on, so that the phones still open.
    const auto step = [](int n, const std::function<void()>& fn) {
        // The label carries the step number, so a report shows which start-up step failed, for
        // example "TfrmMain.FormCreate step 17".
        runGuarded(QStringLiteral("TfrmMain.FormCreate step %1").arg(n), fn);
    };
    // 11. Window placement.
    step(11, [this] { ReadRegistry(); });
    // 12. Speech engine (a failure is logged and speech stays silent).
    step(12, [this] {
        if (gConfig.speakEnabled)
            m_center.speaker().createSpeechEngine();
    });
    // 13-14. UDP component, linked-program menu.
    step(13, [this] { m_center.startLan(); });
    step(14, [this] { SetLinkMenu(); });
    // 15. The buttons of "基本" are laid out in their final order by buildLayout().
    // 16. The port window and the hints of the phone buttons.
    m_setTelPort = new TfrmSetTelPort(m_center.supervisor(), this);
    connect(btnPort, &QPushButton::clicked, m_setTelPort, &TfrmSetTelPort::btnPortClick);
    btnCall->setToolTip(QStringLiteral("携帯電話から電話をかけます。"));
    btnPort->setToolTip(QStringLiteral("携帯電話と通信するポートの設定を行います。"));
    connectCallCenter();
    m_notices = new TroubleNotices(this, m_center, [this] { return m_tray; });
    // 17. The configured phones; with none, offer the port settings.
    step(17, [this] {
        // A true result opens the port settings window for the user at once.
        if (m_center.supervisor().startUpPhones())
            m_setTelPort->btnPortClick();
    });
    // 18. Let events run for about 200 ms, then start the supervision.
    step(18, [this] { m_center.supervisor().startSupervision(); });
    // 19. Outgoing-call menu and call-log grid.
    step(19, [this] {
        // These run after the phones have started, because both the menu entries and the
        // visibility of the port column depend on the phones the supervisor holds.
        buildCallMenu();
        InitLogGrid();
    });
    // 20. Version label, log menu.
    statusVersion->setText(versionLabel());
    step(20, [this] {
        writeLog(versionLabel());
        updateLogMenu();
    });
    // 21. Start hidden; without a tray the window starts minimised, never out of reach.
    m_startHidden = gConfig.jouchu && gConfig.jouchuKidou;
    // When resident mode starts hidden but no tray exists, the window starts minimised instead.
    // The explanation waits for the event loop, after the window has been shown.
    if (m_startHidden && !trayAvailable()) {
        m_startHidden = false;
        setWindowState(windowState() | Qt::WindowMinimized);
        QTimer::singleShot(0, this, [this] { explainNoTray(); });
    }
    // 22. Reception tab.
    setAcceptTabVisible(gConfig.useAccept);
    // The master caches are built before the reception grid is set up, which reads them.
    step(22, [this] { m_center.masters().buildAll(); });
    step(22, [this] { m_acceptDay->InitAcceptGrid(); });
    // 23. Banner.
    step(23, [this] {
        // The text title stays in place unless the banner file exists and loads as a picture;
        // bannerStretch decides whether the picture is scaled to the label.
        if (QFileInfo::exists(AppPaths::bannerPath())) {
            QPixmap pm(AppPaths::bannerPath());
            if (!pm.isNull()) {
                ImgTitle->setScaledContents(gConfig.bannerStretch);
                ImgTitle->setPixmap(pm);
            }
        }
    });
    // 24. Backup button.
    btnRecorderSet->setVisible(!gConfig.clientRole);
    // 25. Call log of today.
    step(25, [this] { DateTimePicker1Change(); });
    // 26. The search index of the search windows, read part by part once the window is up,
    // with the events (a call above all) running between the parts.
    m_searchIndex = std::make_unique<SearchIndex>(m_center.db());
    // A zero-interval timer calls loadSearchIndex on each pass of the event loop. Events such as
    // an incoming call are handled between parts, and the timer stops and deletes itself once
    // loading reports it is finished.
    auto* reading = new QTimer(this);
    reading->setInterval(0);
    connect(reading, &QTimer::timeout, this, [this, reading] {
        if (loadSearchIndex()) {
            reading->stop();
            reading->deleteLater();
        }
    });
    reading->start();
}

// Returns true to mean that reading has finished. This includes having no index, and a failure,
// which drops the index so the timer stops instead of retrying every pass.
bool TfrmMain::loadSearchIndex()
{
    if (!m_searchIndex)
        return true;
    try {
        return m_searchIndex->loadSome();
    } catch (const std::exception& e) {
        // Without it the search windows run their statements on the database.
        writeLogAlways(QStringLiteral("SearchIndex.load failed: ") + QString::fromUtf8(e.what()));
        m_searchIndex.reset();
        return true;
    }
}

void TfrmMain::setAcceptTabVisible(bool visible)
{
    // The tab is hidden, not removed, so indexOf(tabAccept) stays valid and the tab can be shown
    // again later.
    PageMain->setTabVisible(PageMain->indexOf(tabAccept), visible);
}

void TfrmMain::btnSetupClick()
{
    writeLog(QStringLiteral("TfrmMain.btnSetupClick"));
    // The callbacks let the settings window apply some changes at once (reception tab, resident
    // mode) without depending on this window.
    SettingsEdit::Effects effects;
    effects.showAcceptTab = [this](bool visible) { setAcceptTabVisible(visible); };
    effects.residentMode = [this](bool on) {
        if (on)
            BeginJouchu();
        else
            EndJouchu();
    };
    effects.db = &m_center.db();
    effects.speaker = &m_center.speaker();
    effects.exePath = QCoreApplication::applicationFilePath();
    bool saved = false;
    {
        // The dialog is destroyed at the end of this block, before any restart close, so no modal
        // window is open when the main window closes.
        TfrmSet set(effects, this);
        saved = set.exec() == QDialog::Accepted;
    }
    if (saved) {
        ImgTitle->setScaledContents(gConfig.bannerStretch);
        // closeFromCode resets the last system command, so closeEvent ends the program instead of
        // hiding it. If the user keeps unsaved input, closeEvent clears restartRequested.
        if (restartRequested) {
            // A restart ends the program in resident mode too.
            closeFromCode();
        }
    }
    // The link menu is rebuilt after every settings dialog, whether or not it was saved.
    SetLinkMenuDefault();
}

bool TfrmMain::loginAtStart(const QStringList& args)
{
    // Credentials come from the command-line arguments. Without them the login dialog is used, and
    // gLoginUser is filled on success in both paths.
    const auto cred = Lifecycle::startCredentials(args);
    if (!cred) {
        if (TfrmLogin::LoginCheck(m_center.db(), gLoginUser, this))
            return true;
        try {
            m_center.db().disconnect();
        } catch (const std::exception&) {
            // Closed all the same; the program ends next.
        }
        return false;
    }
    if (m_center.db().CheckUser(cred->userId, cred->password, gLoginUser)) {
        // The program waits one second after a successful command-line login before start-up
        // continues.
        QThread::msleep(1000);
        return true;
    }
    prompter().warn(
        QStringLiteral("ユーザIDかパスワードが無効です。もしくは有効期限が過ぎています。"));
    writeLog(QStringLiteral("reboot Halt"));
    return false;
}

void TfrmMain::connectCallCenter()
{
    CallCenter* c = &m_center;
    // The call centre asks through this callback whether the window can be seen; a minimised
    // window counts as not visible.
    c->isWindowVisible = [this] { return isVisible() && !isMinimized(); };
    connect(c, &CallCenter::refreshRequested, this, &TfrmMain::RefreshTables);
    // The signal blocker keeps this date change from running DateTimePicker1Change, so the call
    // log is not reloaded and the call line is not cleared.
    connect(c, &CallCenter::dateToToday, this, [this] {
        const QSignalBlocker block(DateTimePicker1);
        DateTimePicker1->setDate(QDate::currentDate());
    });
    connect(c, &CallCenter::callListed, this, [this](int logNo) { selectLogRow(logNo); });
    connect(c, &CallCenter::callerShown, this, [this](const QString& telNo, const QString& name) {
        edtCall->setText(telNo);
        pnlCallName->setText(name);
    });
    connect(c, &CallCenter::calledPhoneShown, this,
            [this](const QString& selfTelNo, const QString& dispName) {
                pnlCalledTelNo->setText(selfTelNo);
                pnlCalledName->setText(dispName);
                pnlCalledTelNo->show();
                pnlCalledName->show();
            });
    connect(c, &CallCenter::focusLogGrid, this, [this] {
        if (PageMain->currentWidget() == tabLog)
            sgdLog->setFocus();
    });
    connect(c, &CallCenter::focusNumberField, this, [this] { edtCall->setFocus(); });
    connect(c, &CallCenter::openMainWindow, this, [this] { Open1Click(); });
    connect(c, &CallCenter::balloonRequested, this, &TfrmMain::ShowHelpBalloon);
    connect(c, &CallCenter::blinkRequested, this, &TfrmMain::TelBringProc);
    connect(c, &CallCenter::customerPageRequested, this,
            [this](const QString& custTelNon, const QString& logNo) {
                // With reception records, a new record for the call opens on the page.
                if (gConfig.useAccept && !logNo.isEmpty())
                    m_custPages->OpenActInCust(custTelNon, QString(), false, logNo);
                else
                    m_custPages->OpenCustTab(custTelNon);
            });
    // When the set of phones changes, the call menu is rebuilt and the port column is shown or
    // hidden again to match.
    connect(&c->supervisor(), &MobileSupervisor::phonesChanged, this, [this] {
        buildCallMenu();
        InitLogGrid();
    });
}

void TfrmMain::InitLogGrid()
{
    writeLog(QStringLiteral("TfrmMain.InitLogGrid"));
    // Fixed widths apply to the first seven columns only. Columns from ColCustTelNon to the end
    // stay hidden; they hold data that code reads, such as the customer key used by a
    // double-click.
    static const int widths[] = {149, 118, 50, 50, 159, 193, 35};
    for (int c = 0; c < 7; ++c)
        sgdLog->setColumnWidth(c, widths[c]);
    // With more than one phone, the port column is shown and titled with the receiving number;
    // with one phone or none it is hidden.
    const bool manyPhones = m_center.supervisor().phoneCount() > 1;
    m_logModel->setPortHeader(manyPhones ? QStringLiteral("自番号(下4桁)")
                                         : QStringLiteral("ポート"));
    sgdLog->setColumnHidden(CallLog::ColPort, !manyPhones);
    sgdLog->setColumnHidden(CallLog::ColAct, !gConfig.useAccept);
    for (int c = CallLog::ColCustTelNon; c < CallLog::ColumnCount; ++c)
        sgdLog->setColumnHidden(c, true);
    sgdLog->horizontalHeader()->setStretchLastSection(false);
}

void TfrmMain::MakeLogGrid()
{
    writeLog(QStringLiteral("TfraCust.MakeLogGrid begin"));
    // The selected call is kept by its log number, not its row, so after a reload that moves rows
    // the same call is selected again. A call that is no longer listed falls back to row 0.
    const int keep = currentLogNo();
    m_logModel->setRows({});
    const QString sql =
        CallLog::makeLogGridSql(DateTimePicker1->date(), RadioGroup1Buttons->checkedId());
    writeLog(QStringLiteral("strSql=") + sql);
    m_logModel->setRows(CallLog::loadDay(m_center.db(), DateTimePicker1->date(),
                                         RadioGroup1Buttons->checkedId(), gConfig.useAccept));
    selectLogRow(keep);
    writeLog(QStringLiteral("TfraCust.MakeLogGrid end"));
}

// Returns 0 when nothing is selected or the current row is the empty row the model shows for a day
// without calls.
int TfrmMain::currentLogNo() const
{
    const int row = sgdLog->currentIndex().row();
    if (!m_logModel->isDataRow(row))
        return 0;
    return m_logModel->cell(row, CallLog::ColLogNo).toInt();
}

// Selects the row whose log number matches; 0, or a number that is not listed, selects row 0. For
// example, if log number 57 is in row 3, row 3 is selected; if 57 is gone, row 0. The current
// column is kept, and column 0 is used when nothing is current.
void TfrmMain::selectLogRow(int logNo)
{
    int row = 0;
    if (logNo > 0) {
        const QString key = QString::number(logNo);
        for (int r = 0; r < m_logModel->rowCount(); ++r) {
            if (m_logModel->cell(r, CallLog::ColLogNo) == key) {
                row = r;
                break;
            }
        }
    }
    if (m_logModel->rowCount() == 0)
        return;
    const int column = std::max(0, sgdLog->currentIndex().column());
    // While the selection is set from code, logGridSelectionChanged does not treat it as a click.
    // The scope guard clears the flag on both returns.
    m_restoringRow = true;
    const auto restored = qScopeGuard([this] { m_restoringRow = false; });
    if (!m_logModel->isDataRow(row)) {
        // A day without calls: its empty row is not selected.
        sgdLog->selectionModel()->clear();
        return;
    }
    sgdLog->selectionModel()->setCurrentIndex(m_logModel->index(row, column),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
}

void TfrmMain::logGridSelectionChanged()
{
    if (!m_restoringRow)
        sgdLogClick();
}

void TfrmMain::RefreshTables(const TUpTable& r)
{
    // refreshBusy is cleared by the scope guard on every return, including a cancelled refresh.
    // refreshCancel starts false so an earlier cancel does not stop this refresh.
    m_center.refreshCancel = false;
    m_center.refreshBusy = true;
    const auto done = qScopeGuard([this] { m_center.refreshBusy = false; });
    writeLog(QStringLiteral("TfrmMain.RefreshTables begin"));
    // The search index reads what changed before its next search.
    if (m_searchIndex)
        m_searchIndex->markStale();
    // After each reload, events run once; an incoming call then stops the refresh.
    const auto cancelled = [this] {
        QCoreApplication::processEvents();
        return m_center.refreshCancel;
    };
    // Flags 0 and 1 reload the call log and the customer pages' call lists; flag 1 also reloads
    // their telephone lists. Each group is followed by a cancel check, so an incoming call can
    // stop the refresh between reloads.
    if (r.flags[0] || r.flags[1]) {
        MakeLogGrid();
        if (cancelled())
            return;
        m_custPages->refreshLog(r.custKey);
        if (r.flags[1])
            m_custPages->refreshTels(r.custKey);
        if (cancelled())
            return;
    }
    if (r.flags[2] || r.flags[3] || r.flags[4] || r.flags[5]) {
        // Flags 2 to 5 refresh the master caches without the options held by flags 6 and 7, which
        // the next group refreshes on its own.
        TUpTable staffAndCodes = r;
        staffAndCodes.flags[6] = staffAndCodes.flags[7] = false;
        m_center.masters().refresh(staffAndCodes);
        if (gConfig.useAccept) {
            m_acceptDay->MakeAcceptGrid(DateTimePicker1->date());
            m_custPages->refreshAccept(r.custNo, r.actNo);
        }
        if (cancelled())
            return;
    }
    if (r.flags[6] || r.flags[7]) {
        TUpTable options;
        options.flags[6] = r.flags[6];
        options.flags[7] = r.flags[7];
        m_center.masters().refresh(options);
        if (cancelled())
            return;
    }
    writeLog(QStringLiteral("TfrmMain.RefreshTables end"));
}

void TfrmMain::DateTimePicker1Change()
{
    writeLog(QStringLiteral("TfrmMain.DateTimePicker1Change"));
    MakeLogGrid();
    if (gConfig.useAccept)
        m_acceptDay->MakeAcceptGrid(DateTimePicker1->date());
    edtCall->clear();
    pnlCallName->clear();
}

void TfrmMain::RadioGroup1Click()
{
    writeLog(QStringLiteral("TfrmMain.RadioGroup1Click"));
    MakeLogGrid();
    edtCall->clear();
    pnlCallName->clear();
}

void TfrmMain::BtnRefreshClick()
{
    writeLog(QStringLiteral("TfrmMain.BtnRefreshClick"));
    // Raises every flag so every group reloads. The title blink afterwards shows the user that the
    // refresh ran.
    TUpTable all = TUpTable::of({0, 1, 2, 3, 4, 5, 6, 7, 8});
    all.custNo = 0;
    all.actNo = 0;
    RefreshTables(all);
    TitleBlink();
}

void TfrmMain::TitleBlink()
{
    writeLog(QStringLiteral("TfrmMain.TitleBlink"));
    m_titleBlinkStep = 0;
    m_titleBlinkTimer->start();
}

// Any click or keyboard move in the grid hides the receiving-phone panels. A data row then fills
// the call line with its number and caller; the empty row leaves the line as it was.
void TfrmMain::sgdLogClick()
{
    writeLog(QStringLiteral("TfrmMain.sgdLogClick"));
    pnlCalledTelNo->hide();
    pnlCalledName->hide();
    const int row = sgdLog->currentIndex().row();
    if (!m_logModel->isDataRow(row))
        return;
    edtCall->setText(m_logModel->cell(row, CallLog::ColTelNo));
    pnlCallName->setText(m_logModel->cell(row, CallLog::ColCaller));
}

// Works only on data rows. The column decides the action: memo, phone book, customer information
// or reception record; other columns do nothing.
void TfrmMain::sgdLogDblClick(int row, int column)
{
    writeLog(QStringLiteral("TfrmMain.sgdLogDblClick"));
    if (!m_logModel->isDataRow(row))
        return;
    switch (column) {
    case CallLog::ColMemo:
        btnMemoClick();
        break;
    case CallLog::ColTelNo:
        openTelBook(m_logModel->cell(row, CallLog::ColTelNo));
        edtCall->setFocus();
        break;
    case CallLog::ColCaller:
        btnCustInfoClick();
        break;
    case CallLog::ColAct:
        // The caller's page on the call's record: a new one when the cell is empty.
        if (gConfig.useAccept) {
            const QString actNo = m_logModel->cell(row, CallLog::ColAct);
            m_custPages->OpenActInCust(m_logModel->cell(row, CallLog::ColCustTelNon), actNo,
                                       !actNo.isEmpty(), m_logModel->cell(row, CallLog::ColLogNo));
        }
        break;
    default:
        break;
    }
}

void TfrmMain::btnMemoClick()
{
    writeLog(QStringLiteral("TfrmMain.btnMemoClick"));
    // On a customer page: the current call of its call history.
    const TfraCust* frame = m_custPages->currentFrame();
    // On a customer page, the memo comes from that page's call grid; otherwise it comes from the
    // main call log.
    const QTableView* grid = frame ? frame->sgdLog : sgdLog;
    const LogGridModel* model = frame ? frame->logModel() : m_logModel;
    const int row = grid->currentIndex().row();
    bool ok = false;
    // An empty or non-numeric log number, as on the empty row or with no row selected, leaves ok
    // false and nothing opens.
    const int logNo = model->cell(row, CallLog::ColLogNo).toInt(&ok);
    if (ok)
        editMemo(logNo, model->cell(row, CallLog::ColMemo));
}

void TfrmMain::editMemo(int logNo, const QString& memo)
{
    // The dialog is told which call it edits. Only an accepted dialog writes the memo.
    m_memo->memoLogNo = logNo;
    m_memo->setText(memo);
    if (m_memo->exec() != QDialog::Accepted)
        return;
    m_center.db().UpdateTelMemo(logNo, m_memo->text());
    // Flag 0 alone reloads the call logs, on this and the other workstations, without the
    // telephone lists.
    m_center.refreshEverywhere(TUpTable::of({0}));
}

void TfrmMain::btnTelBookClick()
{
    writeLog(QStringLiteral("TfrmMain.btnTelBookClick"));
    openTelBook(edtCall->text());
}

void TfrmMain::openTelBook(const QString& telNo)
{
    // The call line takes whatever number and caller the phone book returns.
    const TfrmTels::Outcome out = m_phoneBook->open(telNo);
    edtCall->setText(out.tels.TEL_NO);
    pnlCallName->setText(out.tels.CALLER);
}

// When linking is enabled, the configured external program receives the number in place of the
// built-in customer page.
void TfrmMain::btnCustInfoClick()
{
    writeLog(QStringLiteral("TfrmMain.btnCustInfoClick"));
    if (gConfig.linkEnabled) {
        m_center.links().ExecCustProg(gConfig.linkIfNo, edtCall->text(), 0);
        return;
    }
    m_custPages->openForUser(edtCall->text());
}

void TfrmMain::SetLinkMenu()
{
    m_linkMenu->SetLinkMenu();
}

void TfrmMain::SetLinkMenuDefault()
{
    m_linkMenu->SetLinkMenuDefault();
}

// The link menu is rebuilt after the link window closes, because the links may have been edited
// there.
void TfrmMain::btnInterFaceClick()
{
    writeLog(QStringLiteral("TfrmMain.btnInterFaceClick"));
    {
        TfrmInterface window(m_center.db(), this);
        window.exec();
    }
    SetLinkMenu();
}

// Runs when the number field loses focus or Enter is pressed, and looks the caller's name up for
// whatever was typed.
void TfrmMain::edtCallExit()
{
    writeLog(QStringLiteral("edtCallExit"));
    pnlCallName->setText(m_center.GetCallerName(edtCall->text()));
}

// Refills the call line from the selected row only while the window is visible, so a tab change on
// a hidden window leaves it alone.
void TfrmMain::tabLogShow()
{
    writeLog(isVisible() ? QStringLiteral("TfrmMain.tabLogShow self.Showing=true")
                         : QStringLiteral("TfrmMain.tabLogShow self.Showing=false"));
    if (isVisible())
        sgdLogClick();
}

void TfrmMain::setNamePanelColour(const QColor& c)
{
    // Replaces the panel's whole style sheet. QColor::name gives the "#rrggbb" form, so the pale
    // yellow here matches the colour set in buildLayout.
    pnlCallName->setStyleSheet(QStringLiteral("background:%1;").arg(c.name()));
}

// A new call restarts the blink from step 0, even if an earlier blink is still running.
void TfrmMain::TelBringProc()
{
    writeLog(QStringLiteral("TelBringProc"));
    m_blinkStep = 0;
    m_blinkTimer->start();
}

bool TfrmMain::blinking() const
{
    return m_blinkTimer->isActive();
}

// One entry per usable phone. Devices that are absent or have PortNo -1 are skipped, and each
// action captures the phone's index in the supervisor, which ComTelCall receives.
void TfrmMain::buildCallMenu()
{
    PopCallCom->clear();
    MobileSupervisor& sup = m_center.supervisor();
    for (int i = 0; i < sup.phoneCount(); ++i) {
        MobilePhone* p = sup.device(i);
        if (!p || p->PortNo == -1)
            continue;
        QAction* a = PopCallCom->addAction(p->DispName + QStringLiteral(" から発信"));
        a->setData(i);
        connect(a, &QAction::triggered, this,
                [this, i] { m_center.ComTelCall(i, edtCall->text()); });
    }
}

void TfrmMain::btnCallClick()
{
    writeLog(QStringLiteral("TfrmMain.btnCallClick"));
    MobileSupervisor& sup = m_center.supervisor();
    // With several phones the user picks one from the menu. With exactly one, the call goes out
    // directly unless its TelNoTail is -1. With none, nothing happens.
    if (sup.phoneCount() > 1) {
        buildCallMenu();
        PopCallCom->popup(btnCall->mapToGlobal(btnCall->rect().center()));
    } else if (sup.phoneCount() == 1 && sup.device(0)->TelNoTail != -1) {
        m_center.ComTelCall(0, edtCall->text());
    }
}

void TfrmMain::btnRecorderSetClick()
{
    m_center.db().backupFromButton();
}

// The suffix names the role: stand-alone without LAN mode, otherwise client or server.
QString TfrmMain::versionLabel()
{
    QString role = QStringLiteral(" (ｽﾀﾝﾄﾞｱﾛﾝ)");
    if (gConfig.lanMode)
        role = gConfig.clientRole ? QStringLiteral(" (ｸﾗｲｱﾝﾄ)") : QStringLiteral(" (ｻｰﾊﾞｰ)");
    return QStringLiteral("Mobile Ver. ") + gVersionText + role;
}

void TfrmMain::FormShow()
{
    writeLog(QStringLiteral("TfrmMain.FormShow"));
    sgdLogClick();
    if (PageMain->currentWidget() == tabLog)
        sgdLog->setFocus();
}

// State 1 restores the saved rectangle, with each side no smaller than the minimum size. For
// example, a saved width below m_minTrackWidth becomes m_minTrackWidth. State 2 maximises. Any
// other state, minimised included, starts at the origin with the design size.
void TfrmMain::ReadRegistry()
{
    const RegistrySettings s = RegistryStore::read(kDesignWidth);
    if (s.windowState == 1) {
        QList<QRect> monitors;
        for (QScreen* sc : QGuiApplication::screens())
            monitors << sc->geometry();
        const QPoint saved(s.left, s.top);
        const QPoint p = RegistryStore::placeOnMonitor(saved, monitors);
        const QSize size(std::max(s.width, m_minTrackWidth), std::max(s.height, kMinTrackHeight));
        // placeOnMonitor returns the saved point unchanged only when it lies on a monitor.
        if (p == saved) {
            WindowPlacement::restore(this, QRect(p, size));
        } else {
            // Off every monitor: the whole window, frame included, at the origin.
            move(p);
            resize(size);
        }
    } else if (s.windowState == 2) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        move(0, 0);
        resize(kDesignWidth, kDesignHeight);
    }
    m_acceptDay->setGridWidth(s.actWidth, width());
}

void TfrmMain::WriteRegistry()
{
    // The stored settings are read first, so fields this window does not write keep their values.
    RegistrySettings s = RegistryStore::read(kDesignWidth);
    if (isMaximized())
        s.windowState = 2;
    else if (isMinimized())
        s.windowState = 3;
    else
        s.windowState = 1;
    const QRect g = WindowPlacement::kept(this);
    s.left = g.left();
    s.top = g.top();
    s.width = g.width();
    s.height = g.height();
    s.actWidth = m_acceptDay->gridWidth();
    RegistryStore::write(s);
}

void TfrmMain::updateLogMenu()
{
    ItemLog->setChecked(detailedLogging);
    ItemLogOpen->setEnabled(QFileInfo::exists(OpLog::currentLogPath()));
}

// Turning detailed logging on deletes the current log file first, so the detailed log starts
// empty, and disables the open item until a new file exists. The choice is saved under DEBUG in
// the settings.
void TfrmMain::ItemLogClick()
{
    // The action has already toggled its check mark; decide from the logging state.
    if (detailedLogging) {
        detailedLogging = false;
        ItemLog->setChecked(false);
        writeSetting(QStringLiteral("COMMON"), QStringLiteral("DEBUG"), QStringLiteral("0"));
    } else {
        QFile::remove(OpLog::currentLogPath());
        ItemLogOpen->setEnabled(false);
        ItemLog->setChecked(true);
        detailedLogging = true;
        writeSetting(QStringLiteral("COMMON"), QStringLiteral("DEBUG"), QStringLiteral("1"));
    }
}

void TfrmMain::ItemLogOpenClick()
{
    const QString path = OpLog::currentLogPath();
    if (QFileInfo::exists(path))
        ShellOpen::openUrl(QUrl::fromLocalFile(path));
    else
        prompter().info(QStringLiteral("ログファイルはありません。"));
}

// Switches both close buttons between resident mode (caption, hiding hint, right-click exit menu)
// and normal mode (ending hint, no menu).
void TfrmMain::setCloseButtons(const QString& caption, const QString& hint, bool withMenu)
{
    for (QPushButton* b : {btnClose, btnClose2}) {
        b->setText(caption);
        b->setToolTip(hint);
        b->setContextMenuPolicy(withMenu ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
        b->disconnect(this); // detaches the close menu (and the click handler, restored below)
        connect(b, &QPushButton::clicked, this, [this] { btnCloseClick(); });
        if (withMenu) {
            connect(b, &QWidget::customContextMenuRequested, this,
                    [this, b](const QPoint& pos) { PopClose->popup(b->mapToGlobal(pos)); });
        }
    }
}

// m_trayIconShown makes BeginJouchu and EndJouchu safe to call twice: each returns at once when
// the mode is already in place.
void TfrmMain::BeginJouchu()
{
    if (m_trayIconShown)
        return;
    CreateTaskBarIcon();
    setCloseButtons(QStringLiteral("閉じる"), kHintHide, true);
}

void TfrmMain::EndJouchu()
{
    if (!m_trayIconShown)
        return;
    writeLog(QStringLiteral("TfrmMain.EndJouchu"));
    setCloseButtons(QStringLiteral("終了"), kHintEnd, false);
    DeleteTaskBarIcon();
}

void TfrmMain::CreateTaskBarIcon()
{
    writeLog(QStringLiteral("TfrmMain.CreateTaskBarIcon"));
    m_trayIconShown = true;
    // The tray icon is created once and reused. DeleteTaskBarIcon only hides it, so the same icon
    // is shown again on the next begin.
    if (!m_tray) {
        m_tray = new QSystemTrayIcon(this);
        QIcon icon = windowIcon();
        if (icon.isNull())
            icon = style()->standardIcon(QStyle::SP_ComputerIcon);
        m_tray->setIcon(icon);
        m_tray->setToolTip(kTitle);
        m_tray->setContextMenu(TaskMenu);
        connect(m_tray, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason r) {
                    if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger)
                        Open1Click();
                });
    }
    m_tray->show();
}

void TfrmMain::ShowHelpBalloon(const QString& text)
{
    writeLog(QStringLiteral("TfrmMain.ShowHelpBalloon"));
    // Without a tray icon, or when the system tray is unavailable, the desktop notifier shows the
    // message. Both paths cut the text to 255 characters and show it for 10 seconds.
    if (m_tray && QSystemTrayIcon::isSystemTrayAvailable())
        m_tray->showMessage(QStringLiteral("着信"), text.left(255), QSystemTrayIcon::Information,
                            10000);
    else
        desktopNotifier()->notify(QStringLiteral("着信"), text.left(255), 10000);
}

DesktopNotifier* TfrmMain::desktopNotifier()
{
    // Desktops without a notification area: the desktop's notification service carries the
    // message, a click on it shows the window, and without a service the window comes up.
    if (!m_notifier) {
        m_notifier = new DesktopNotifier(this);
        m_notifier->setObjectName(QStringLiteral("desktopNotifier"));
        connect(m_notifier, &DesktopNotifier::activated, this, &TfrmMain::Open1Click);
        connect(m_notifier, &DesktopNotifier::failed, this, [this](const QString& reason) {
            writeLog(QStringLiteral("TfrmMain.ShowHelpBalloon desktop notification failed: ") +
                     reason);
            Open1Click();
        });
    }
    return m_notifier;
}

void TfrmMain::DeleteTaskBarIcon()
{
    writeLog(QStringLiteral("TfrmMain.DeleteTaskBarIcon"));
    m_trayIconShown = false;
    if (m_tray)
        m_tray->hide();
}

void TfrmMain::Open1Click()
{
    show();
    // Clears only the minimised flag, so a maximised window comes back maximised.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    writeLog(QStringLiteral("TfrmMain.Open1Click end"));
}

void TfrmMain::Exit1Click()
{
    if (!mayDiscardUnsaved())
        return;
    // Ends the event loop directly after the unsaved-input check. This does not pass through
    // closeEvent, so resident mode cannot turn this exit into hiding.
    MobileTimer->stop();
    QCoreApplication::exit(0);
}

// With a tray the window hides; without one it is minimised so it stays reachable from the
// taskbar.
void TfrmMain::hideToTray()
{
    if (trayAvailable()) {
        hide();
        return;
    }
    showMinimized();
    explainNoTray();
}

void TfrmMain::explainNoTray()
{
    writeLog(QStringLiteral("no system tray: the window is minimised instead of hidden"));
    // The note is shown once per run; every later fallback is only logged.
    if (m_noTrayExplained)
        return;
    m_noTrayExplained = true;
    prompter().info(QStringLiteral("このデスクトップには通知領域(タスクトレイ)がないため、"
                                   "画面を隠さずに最小化して待機します。\n"
                                   "画面はタスクバーから開けます。"));
}

void TfrmMain::btnCloseClick()
{
    writeLog(QStringLiteral("TfrmMain.btnCloseClick"));
    if (gConfig.jouchu) {
        hideToTray();
        return;
    }
    // The supervision timer is paused while the close may be asking about unsaved input, and
    // restarted only when the window stayed open.
    const bool timerWasRunning = MobileTimer->isActive();
    MobileTimer->stop();
    closeFromCode();
    if (!m_closed && timerWasRunning)
        MobileTimer->start(); // the user kept the window open
}

bool TfrmMain::mayDiscardUnsaved()
{
    // Once the user has agreed, later closes and the shutdown sequence do not ask again.
    if (m_discardAgreed)
        return true;
    const QStringList lost = m_custPages->unsavedWork();
    if (lost.isEmpty())
        return true;
    if (prompter().confirmDestructive(kDiscardQuestion, PromptButtons::YesNo,
                                      PromptIcon::Warning) != PromptAnswer::Yes)
        return false;
    m_discardAgreed = true;
    writeLog(QStringLiteral("TfrmMain unsaved input discarded: ") +
             lost.join(QStringLiteral(", ")));
    return true;
}

void TfrmMain::closeFromCode()
{
    // Qt delivers a close asked for by code through the window system too (as spontaneous):
    // the flag keeps it from being taken for the user's close button, which hides the window
    // in resident mode. An earlier close from the title bar does not count either.
    const QScopedValueRollback<bool> fromCode(m_closingFromCode, true);
    // Resetting the command makes closeEvent end the program instead of hiding it, even after an
    // earlier title-bar close.
    m_lastSysCommand = 0;
    close();
}

void TfrmMain::btnHelpClick()
{
    writeLog(QStringLiteral("TfrmMain.btnHelpClick"));
    HelpLink::open(QString::fromLatin1(HelpLink::contentsPage));
}

// Anything other than the call-log or reception tab is a customer page.
const char* TfrmMain::helpPageNow() const
{
    const QWidget* page = PageMain->currentWidget();
    if (page == tabLog)
        return "calls.html";
    return page == tabAccept ? "reception.html" : "customers.html";
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only a show from code, such as show() or Open1Click, runs FormShow; a restore by the window
    // system does not.
    if (!event->spontaneous())
        FormShow();
}

void TfrmMain::changeEvent(QEvent* event)
{
    // Minimise, maximise and restore are "other" window commands.
    if (event->type() == QEvent::WindowStateChange && event->spontaneous())
        m_lastSysCommand = 0;
    QMainWindow::changeEvent(event);
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // A close that comes from the window manager (title-bar button, window menu, Alt+F4)
    // is the close command.
    if (event->spontaneous() && !m_closingFromCode)
        m_lastSysCommand = 2;
    writeLog(QStringLiteral("TfrmMain.FormClose"));
    // In resident mode a close from the window system hides the window and the close is ignored.
    if (gConfig.jouchu && (m_lastSysCommand == 1 || m_lastSysCommand == 2)) {
        hideToTray();
        event->ignore();
        return;
    }
    // Refusing to discard keeps the window open and cancels a pending restart.
    if (!mayDiscardUnsaved()) {
        event->ignore();
        if (restartRequested) {
            writeLog(QStringLiteral("TfrmMain.FormClose restart cancelled: unsaved input kept"));
            restartRequested = false;
        }
        return;
    }
    if (gConfig.autoBackup)
        m_center.db().backupOnClose();
    event->accept();
    m_closed = true;
    // The quit is queued on the application, so it runs after this close event has returned.
    QTimer::singleShot(0, qApp, [] { quitApplication(); });
}

void TfrmMain::commitSession()
{
    writeLog(QStringLiteral("TfrmMain.commitSession"));
    // At session end, window placement is saved only when start-up completed and the shutdown
    // sequence has not yet run, since that sequence saves it itself.
    if (!m_startupAborted && !m_shutdown.done())
        runGuarded(QStringLiteral("TfrmMain.commitSession"), [this] { WriteRegistry(); });
}

// Returns the result of the shutdown callable stored by the constructor.
bool TfrmMain::FormDestroy()
{
    return m_shutdown();
}
