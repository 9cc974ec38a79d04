#include "ui/main/TfrmMain.h"

#include "app/Config.h"
#include "app/Globals.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "app/RegistrySettings.h"
#include "platform/AppPaths.h"
#include "platform/OsInfo.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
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
const QString kHintHide = QStringLiteral("画面を閉じて待機します。");
const QString kHintEnd = QStringLiteral("画面を閉じて終了します。");

QFont bigFont()
{
    QFont f = QApplication::font();
    f.setPixelSize(27);
    return f;
}

} // namespace

TfrmMain::TfrmMain(const QStringList& args, QWidget* parent)
    : QMainWindow(parent), m_shutdown([this] {
          // Shutdown sequence, in this order.
          writeLog(QStringLiteral("TfrmMain.FormDestroy"));
          if (m_startupAborted)
              return;
          WriteRegistry();
          MobileTimer->stop();
          skipStep(0, "close the mobile phones");
          skipStep(0, "DisconnectLine");
          skipStep(0, "SendEndReq to linked programs");
          if (gConfig.jouchu)
              EndJouchu();
          skipStep(0, "release the speech engine");
          skipStep(0, "free the master-data caches");
          OpLog::cleanUp(100);
      })
{
    setObjectName(QStringLiteral("frmMain"));
    buildLayout();
    FormCreate(args);
}

TfrmMain::~TfrmMain()
{
    try {
        FormDestroy();
    } catch (...) {
        // Nothing may escape a destructor; the log is gone if this fails.
    }
}

QPushButton* TfrmMain::menuButton(QWidget* page, const QString& caption)
{
    auto* b = new QPushButton(caption, page);
    b->setFixedSize(92, 47);
    page->layout()->addWidget(b);
    return b;
}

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
    btnMemo = menuButton(basic, QStringLiteral("メモ(M)"));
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
    PageMenu->addTab(basic, QStringLiteral("基本"));
    PageMenu->addTab(maint, QStringLiteral("保守"));
    PopMaster = new QMenu(this);
    for (const char16_t* t : {u"担当者登録", u"対応区分登録", u"対応結果登録", u"顧客補足登録"})
        PopMaster->addAction(QString::fromUtf16(t));
    btnMaster->setMenu(PopMaster);
    btnClose->setToolTip(kHintHide);
    btnClose2->setToolTip(kHintHide);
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

    // Receiving phone panels (shown during an incoming call).
    auto* called = new QHBoxLayout;
    pnlCalledTelNo = new QLabel(central);
    pnlCalledName = new QLabel(central);
    for (QLabel* p : {pnlCalledTelNo, pnlCalledName}) {
        p->setAutoFillBackground(true);
        p->setStyleSheet(QStringLiteral("background:#c0dcc0;"));
        p->setFrameShape(QFrame::Panel);
        p->hide();
        called->addWidget(p);
    }
    called->addStretch();
    v->addLayout(called);

    // Pages.
    PageMain = new QTabWidget(central);
    tabLog = new QWidget;
    auto* logLayout = new QVBoxLayout(tabLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    sgdLog = new QTableView(tabLog);
    sgdLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgdLog->setSelectionMode(QAbstractItemView::SingleSelection);
    sgdLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgdLog->verticalHeader()->hide();
    sgdLog->verticalHeader()->setDefaultSectionSize(21);
    logLayout->addWidget(sgdLog);
    tabAccept = new QWidget;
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

    MobileTimer = new QTimer(this);
    MobileTimer->setInterval(500);

    // Hints go to the first status panel.
    qApp->installEventFilter(this);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    // A close request that reaches the native window comes from the window system: the
    // title bar's close button, the window menu or its shortcut.
    if (watched == windowHandle() && event->type() == QEvent::Close)
        m_lastSysCommand = 2;
    if (event->type() == QEvent::Enter) {
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this)
            statusHint->setText(w->toolTip());
    }
    return QMainWindow::eventFilter(watched, event);
}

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
    m_startupAborted = true;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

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
    setMinimumSize(m_minTrackWidth, kMinTrackHeight);
    // 4. Reset the window.
    DateTimePicker1->setDate(QDate::currentDate());
    ImgTitle2->hide();
    PageMain->setCurrentIndex(0);
    PageMenu->setCurrentIndex(0);
    setWindowTitle(kTitle);
    // 5. Publish the window id for a second instance.
    writeSetting(QStringLiteral("HANDLE"), QStringLiteral("MAIN_FORM"),
                 QString::number(static_cast<qulonglong>(winId())));
    if (windowHandle())
        windowHandle()->installEventFilter(this);
    // 6. Button pages 84 pixels high.
    PageMenu->setFixedHeight(84);
    // 7. Tray availability is asked of QSystemTrayIcon when the icon is made.
    m_trayIconShown = false;
    // 8. Resident mode.
    if (gConfig.jouchu)
        BeginJouchu();
    // 9. Database start.
    skipStep(9, "InitTables");
    // 10. Login.
    if (gConfig.loginAuth) {
        skipStep(10, "login");
        Q_UNUSED(args);
    }
    // 11. Window placement.
    ReadRegistry();
    // 12-14. Speech engine, UDP component, linked-program menu.
    skipStep(12, "speech engine");
    skipStep(13, "UDP component");
    skipStep(14, "linked-program menu");
    // 15. The buttons of "基本" are laid out in their final order by buildLayout().
    // 16. Hints of the phone buttons.
    btnCall->setToolTip(QStringLiteral("携帯電話から電話をかけます。"));
    btnPort->setToolTip(QStringLiteral("携帯電話と通信するポートの設定を行います。"));
    // 17-18. Mobile phones and their supervision.
    skipStep(17, "InitMobileCom");
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    MobileTimer->start(500);
    // 19. Outgoing-call menu and call-log grid.
    skipStep(19, "outgoing-call menu, InitLogGrid");
    // 20. Version label, log menu.
    statusVersion->setText(versionLabel());
    writeLog(versionLabel());
    updateLogMenu();
    // 21. Start hidden.
    m_startHidden = gConfig.jouchu && gConfig.jouchuKidou;
    // 22. Reception tab.
    PageMain->setTabVisible(PageMain->indexOf(tabAccept), gConfig.useAccept);
    skipStep(22, "master-data caches, reception grid");
    // 23. Banner.
    if (QFileInfo::exists(AppPaths::bannerPath())) {
        QPixmap pm(AppPaths::bannerPath());
        if (!pm.isNull()) {
            ImgTitle->setScaledContents(gConfig.bannerStretch);
            ImgTitle->setPixmap(pm);
        }
    }
    // 24. Backup button.
    btnRecorderSet->setVisible(!gConfig.clientRole);
    // 25. Call log of today.
    skipStep(25, "call log of today");
}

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
    if (PageMain->currentWidget() == tabLog)
        sgdLog->setFocus();
}

void TfrmMain::ReadRegistry()
{
    const RegistrySettings s = RegistryStore::read(kDesignWidth);
    if (s.windowState == 1) {
        QList<QRect> monitors;
        for (QScreen* sc : QGuiApplication::screens())
            monitors << sc->geometry();
        const QPoint p = RegistryStore::placeOnMonitor(QPoint(s.left, s.top), monitors);
        move(p);
        resize(std::max(s.width, m_minTrackWidth), std::max(s.height, kMinTrackHeight));
    } else if (s.windowState == 2) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        move(0, 0);
        resize(kDesignWidth, kDesignHeight);
    }
}

void TfrmMain::WriteRegistry()
{
    RegistrySettings s = RegistryStore::read(kDesignWidth);
    if (isMaximized())
        s.windowState = 2;
    else if (isMinimized())
        s.windowState = 3;
    else
        s.windowState = 1;
    const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    s.left = frameGeometry().left();
    s.top = frameGeometry().top();
    s.width = g.width();
    s.height = g.height();
    RegistryStore::write(s);
}

void TfrmMain::updateLogMenu()
{
    ItemLog->setChecked(detailedLogging);
    ItemLogOpen->setEnabled(QFileInfo::exists(OpLog::currentLogPath()));
}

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
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    else
        prompter().info(QStringLiteral("ログファイルはありません。"));
}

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
    if (m_tray)
        m_tray->showMessage(QStringLiteral("着信"), text.left(255), QSystemTrayIcon::Information,
                            10000);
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
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    writeLog(QStringLiteral("TfrmMain.Open1Click end"));
}

void TfrmMain::Exit1Click()
{
    MobileTimer->stop();
    QCoreApplication::exit(0);
}

void TfrmMain::hideToTray()
{
    hide();
}

void TfrmMain::btnCloseClick()
{
    writeLog(QStringLiteral("TfrmMain.btnCloseClick"));
    if (gConfig.jouchu) {
        hideToTray();
        return;
    }
    MobileTimer->stop();
    close();
}

void TfrmMain::btnHelpClick()
{
    writeLog(QStringLiteral("TfrmMain.btnHelpClick"));
    const QString help = gExeDir + QStringLiteral("help/index.html");
    if (QFileInfo::exists(help)) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
            prompter().warn(QStringLiteral("プログラムの起動に失敗しました。"));
    } else {
        prompter().warn(QStringLiteral("ヘルプファイルが見つかりません。"));
    }
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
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
    if (event->spontaneous())
        m_lastSysCommand = 2;
    writeLog(QStringLiteral("TfrmMain.FormClose"));
    if (gConfig.jouchu && (m_lastSysCommand == 1 || m_lastSysCommand == 2)) {
        hideToTray();
        event->ignore();
        return;
    }
    if (gConfig.autoBackup)
        skipStep(0, "automatic backup");
    event->accept();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

bool TfrmMain::FormDestroy()
{
    return m_shutdown();
}
