/*
 * Edits the application settings on two tabs. build creates the controls and wires the rules that
 * enable one control from another, MakeInterfaceCombo lists the registered external programs, and
 * FormShow loads gConfig into the controls through SettingsEdit::fromConfig. values reads every
 * control back into a TSettings, which the test buttons and SettingsEdit::save receive. The logo
 * image is held apart in m_logo, and m_logoChanged tells save whether it was touched. OK keeps the
 * window open when saving fails, and Cancel rejects without writing.
 */
#include "ui/settings/TfrmSet.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "ui/common/HelpLink.h"
#include "ui/common/InputModes.h"
#include "ui/devices/DialogButtons.h"
#include "ui/devices/EnterFocusFilter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The preview is fixed to this size, so the logo is seen as the banner will show it.
constexpr int kLogoWidth = 225; // the main window's banner
constexpr int kLogoHeight = 35;

QCheckBox* check(const QString& text, QWidget* parent)
{
    return new QCheckBox(text, parent);
}

// A control set in below the one it depends on.
QWidget* indented(QWidget* w)
{
    // The box takes w's parent, and adding w to the box's layout moves w into the box; w must
    // already have a parent.
    auto* box = new QWidget(w->parentWidget());
    auto* row = new QHBoxLayout(box);
    // A 20-pixel left margin sets the control in under the one it depends on; the stretch keeps it
    // at its own width.
    row->setContentsMargins(20, 0, 0, 0);
    row->addWidget(w);
    row->addStretch();
    return box;
}

} // namespace

TfrmSet::TfrmSet(const SettingsEdit::Effects& effects, QWidget* parent)
    : QDialog(parent), m_effects(effects)
{
    HelpLink::attach(this, QStringLiteral("settings.html"));
    setObjectName(QStringLiteral("frmSet"));
    setWindowTitle(QStringLiteral("環境設定"));
    // build must create the widgets before both calls, and the combo is filled before FormShow so
    // the stored program number can be selected in it.
    build();
    MakeInterfaceCombo();
    FormShow();
}

TfrmSet::~TfrmSet() = default;

void TfrmSet::build()
{
    auto* v = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    // The basic tab is index 0, which FormShow selects on every load.
    PageControl1->addTab(buildBasicTab(), QStringLiteral("基本設定"));
    PageControl1->addTab(buildLinkTab(), QStringLiteral("外部連携"));
    v->addWidget(PageControl1);
    DialogButtons::addOkCancel(this, v, &btnOK, &btnCancel);
    // The buttons' own handlers decide; Cancel closes without writing.
    disconnect(btnCancel, nullptr, this, nullptr);
    connect(btnOK, &QPushButton::clicked, this, &TfrmSet::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSet::btnCancelClick);

    // Every dependent control starts disabled; loading the values enables what they allow.
    for (QWidget* w :
         {static_cast<QWidget*>(chkJouchuOpen), static_cast<QWidget*>(chkJouchuKidou),
          static_cast<QWidget*>(chkShowBalloon), static_cast<QWidget*>(cbxCustProgName),
          static_cast<QWidget*>(lblCustProgName), static_cast<QWidget*>(lblCustProgEx),
          static_cast<QWidget*>(chkAutoKido), static_cast<QWidget*>(cbxCustDbLink)})
        w->setEnabled(false);
    // The speech group and the external database group follow the same rule through their lists.
    for (QWidget* w : m_speechControls + m_custDbControls)
        w->setEnabled(false);

    // These connections exist before FormShow loads the values, so each setChecked that changes a
    // box runs its handler; a box loaded unchecked emits nothing, which is why its dependents
    // start disabled.
    connect(chkJouchu, &QCheckBox::toggled, this, [this] { chkJouchuClick(); });
    connect(chkJouchuOpen, &QCheckBox::toggled, this, [this] { chkJouchuOpenClick(); });
    connect(chkSoundCall, &QCheckBox::toggled, this, [this] { chkSoundCallClick(); });
    connect(cbxName1, &QComboBox::currentIndexChanged, this,
            [this] { cbxNameChange(cbxName1, edtRead1); });
    connect(cbxName2, &QComboBox::currentIndexChanged, this,
            [this] { cbxNameChange(cbxName2, edtRead2); });
    // Only the user's choice of "(なし)" empties its text; showing the stored values keeps it.
    connect(cbxName1, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            edtRead1->clear();
    });
    connect(cbxName2, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            edtRead2->clear();
    });
    connect(chkCustLink, &QCheckBox::toggled, this, [this] { chkCustLinkClick(); });
    connect(cbxCustDbLink, &QCheckBox::toggled, this, [this] { cbxCustDbLinkClick(); });
    connect(chkAutoCustInfo, &QCheckBox::toggled, this, [this] { chkAutoCustInfoClick(); });
    // The startup box runs the same check: if the customer page and the external reference are
    // both on, the reference is turned off.
    connect(cbxStartup, &QCheckBox::toggled, this, [this] { chkAutoCustInfoClick(); });
    // The number beside the slider follows every change of value, including the one FormShow
    // makes.
    connect(TrackBarSpeed, &QSlider::valueChanged, this,
            [this](int value) { lblSpeedValue->setText(QString::number(value)); });
    connect(btnAvaterEntry, &QPushButton::clicked, this, &TfrmSet::btnAvaterEntryClick);
    connect(btnClear, &QPushButton::clicked, this, &TfrmSet::btnClearClick);
    // Stretching only changes how the held image is drawn, but it still counts as a logo change
    // for save.
    connect(btnAvaterStrech, &QPushButton::clicked, this, [this] {
        showLogo();
        m_logoChanged = true;
    });
    connect(btnBackup, &QPushButton::clicked, this, &TfrmSet::btnBackupClick);
    connect(btnSpeakTest, &QPushButton::clicked, this, &TfrmSet::btnSpeakTestClick);
    connect(btnCustDbLinkTest, &QPushButton::clicked, this, &TfrmSet::btnCustDbLinkTestClick);
    // The spoken texts are kana; connection texts, names and folders are typed without the
    // input method.
    for (QWidget* w : {edtRead1, edtRead2})
        applyInputMode(w, SearchInput::Hiragana, gConfig.kanaType);
    // The input mode uses gConfig.kanaType as loaded, not the kana form chosen in this window.
    for (QWidget* w : {editBackup, edtCustDbLinkPath, edtCustDbLinkQuoteStr})
        applyInputMode(w, SearchInput::Off, gConfig.kanaType);
    EnterFocusFilter::install(this);
}

QWidget* TfrmSet::buildBasicTab()
{
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);

    // Left column: start, calls, resident mode, kana form, backup.
    auto* left = new QVBoxLayout;
    auto* start = new QGroupBox(QStringLiteral("起動"), page);
    auto* sv = new QVBoxLayout(start);
    cbxStartup = check(QStringLiteral("スタートアップに登録する（自動起動する）"), start);
    cbxLoginAuth = check(QStringLiteral("ログイン画面を表示する"), start);
    // Carried as in the other editions, not shown as a tool tip.
    cbxLoginAuth->setStatusTip(QStringLiteral("管理者のみ変更可能"));
    cbxUseAccept = check(QStringLiteral("対応内容の登録機能を使う"), start);
    sv->addWidget(cbxStartup);
    sv->addWidget(cbxLoginAuth);
    sv->addWidget(cbxUseAccept);
    left->addWidget(start);

    auto* calls = new QGroupBox(QStringLiteral("着信時・常駐"), page);
    auto* cv = new QVBoxLayout(calls);
    chkAutoCustInfo = check(QStringLiteral("着信時に当ソフトの顧客情報を開く"), calls);
    chkJouchu = check(QStringLiteral("当ソフトを閉じても最小化して常駐する"), calls);
    chkJouchuOpen = check(QStringLiteral("着信時に当ソフトを開く"), calls);
    chkJouchuKidou = check(QStringLiteral("起動時にも最小化する"), calls);
    chkShowBalloon = check(QStringLiteral("着信時にバルーンヘルプ表示する"), calls);
    cv->addWidget(chkAutoCustInfo);
    cv->addWidget(chkJouchu);
    cv->addWidget(indented(chkJouchuOpen));
    cv->addWidget(indented(chkJouchuKidou));
    cv->addWidget(indented(chkShowBalloon));
    auto* pagesRow = new QHBoxLayout;
    pagesRow->addWidget(new QLabel(QStringLiteral("開いておく顧客画面"), calls));
    spnMaxCustPages = new QSpinBox(calls);
    // At least one customer page must stay open; the tool tip tells what happens when more are
    // opened.
    spnMaxCustPages->setRange(1, kMaxCustPagesLimit);
    spnMaxCustPages->setSuffix(QStringLiteral(" 画面まで"));
    spnMaxCustPages->setToolTip(
        QStringLiteral("これより多く開くと、変更のない一番古い顧客画面を閉じます。"));
    pagesRow->addWidget(spnMaxCustPages);
    pagesRow->addStretch();
    cv->addLayout(pagesRow);
    left->addWidget(calls);

    auto* kanaRow = new QHBoxLayout;
    kanaRow->addWidget(new QLabel(QStringLiteral("カナ使用"), page));
    cbxKanaType = new QComboBox(page);
    // The position is the stored kanaType 0, 1 or 2 in this order; FormShow falls back to 0 for
    // any other value.
    cbxKanaType->addItems(
        {QStringLiteral("全角カナ"), QStringLiteral("全角かな"), QStringLiteral("半角ｶﾅ")});
    kanaRow->addWidget(cbxKanaType);
    kanaRow->addStretch();
    left->addLayout(kanaRow);

    auto* backup = new QGroupBox(QStringLiteral("バックアップ"), page);
    auto* bv = new QVBoxLayout(backup);
    cbxBackup = check(QStringLiteral("終了時に全データを自動バックアップする"), backup);
    bv->addWidget(cbxBackup);
    auto* br = new QHBoxLayout;
    lblBackup = new QLabel(QStringLiteral("バックアップ先"), backup);
    editBackup = new QLineEdit(backup);
    btnBackup = new QPushButton(QStringLiteral("参照..."), backup);
    btnBackup->setAutoDefault(false);
    br->addWidget(lblBackup);
    br->addWidget(editBackup, 1);
    br->addWidget(btnBackup);
    bv->addLayout(br);
    lblBackupExplain = new QLabel(
        QStringLiteral("※増設したハードディスクなどの保存場所を指定してください。"), backup);
    bv->addWidget(lblBackupExplain);
    // FormShow enables or disables these five together from the LAN role; the backup checkbox does
    // not disable its own path.
    m_backupControls = {cbxBackup, lblBackup, editBackup, btnBackup, lblBackupExplain};
    left->addWidget(backup);
    left->addStretch();

    // Right column: speech, logo.
    auto* right = new QVBoxLayout;
    auto* speech = new QGroupBox(QStringLiteral("音声"), page);
    auto* spv = new QVBoxLayout(speech);
    chkSoundCall = check(QStringLiteral("着信時に音声呼び出しする"), speech);
    spv->addWidget(chkSoundCall);
    auto* speedRow = new QHBoxLayout;
    lblSpeed = new QLabel(QStringLiteral("速度"), speech);
    TrackBarSpeed = new QSlider(Qt::Horizontal, speech);
    // Speeds run from 50 to 300 in steps of 10; setValue clamps a stored speed outside this range.
    TrackBarSpeed->setRange(50, 300);
    TrackBarSpeed->setPageStep(10);
    TrackBarSpeed->setSingleStep(10);
    TrackBarSpeed->setTickInterval(10);
    TrackBarSpeed->setTickPosition(QSlider::TicksBelow);
    lblSpeedValue = new QLabel(speech);
    lblSpeedValue->setMinimumWidth(30);
    speedRow->addWidget(lblSpeed);
    speedRow->addWidget(TrackBarSpeed, 1);
    speedRow->addWidget(lblSpeedValue);
    spv->addLayout(speedRow);
    lblRead = new QLabel(QStringLiteral("読み上げ"), speech);
    spv->addWidget(lblRead);
    // Index 0 means no name is spoken and disables its text; the index is stored as speakIndex1 or
    // speakIndex2.
    const QStringList names = {QStringLiteral("(なし)"), QStringLiteral("(発信者名)"),
                               QStringLiteral("(着信者名)")};
    cbxName1 = new QComboBox(speech);
    cbxName1->addItems(names);
    edtRead1 = new QLineEdit(speech);
    cbxName2 = new QComboBox(speech);
    cbxName2->addItems(names);
    edtRead2 = new QLineEdit(speech);
    for (auto [name, text] : {std::pair{cbxName1, edtRead1}, std::pair{cbxName2, edtRead2}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(name);
        row->addWidget(text, 1);
        spv->addLayout(row);
    }
    lblReadNote = new QLabel(QStringLiteral("※ひらがなと全角カナしか音声対応していません"), speech);
    spv->addWidget(lblReadNote);
    btnSpeakTest = new QPushButton(QStringLiteral("テスト"), speech);
    btnSpeakTest->setAutoDefault(false);
    btnSpeakTest->setToolTip(QStringLiteral("この設定で読み上げの例を再生します。"));
    auto* testRow = new QHBoxLayout;
    testRow->addStretch();
    testRow->addWidget(btnSpeakTest);
    spv->addLayout(testRow);
    // chkSoundCallClick enables or disables this whole list at once.
    m_speechControls = {lblSpeed, TrackBarSpeed, lblSpeedValue, lblRead,     cbxName1,
                        edtRead1, cbxName2,      edtRead2,      lblReadNote, btnSpeakTest};
    right->addWidget(speech);

    auto* logo = new QGroupBox(QStringLiteral("ロゴ画像"), page);
    auto* lv = new QVBoxLayout(logo);
    imgCustAvater = new QLabel(logo);
    imgCustAvater->setFixedSize(kLogoWidth, kLogoHeight);
    imgCustAvater->setFrameShape(QFrame::Box);
    imgCustAvater->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lv->addWidget(imgCustAvater);
    auto* lb = new QHBoxLayout;
    btnAvaterStrech = new QPushButton(QStringLiteral("調整"), logo);
    // Checkable: its state is the stored bannerStretch and decides whether showLogo scales the
    // image.
    btnAvaterStrech->setCheckable(true);
    btnClear = new QPushButton(QStringLiteral("クリア"), logo);
    btnAvaterEntry = new QPushButton(QStringLiteral("読込..."), logo);
    for (QPushButton* b : {btnAvaterStrech, btnClear, btnAvaterEntry}) {
        b->setAutoDefault(false);
        lb->addWidget(b);
    }
    lb->addStretch();
    lv->addLayout(lb);
    right->addWidget(logo);
    right->addStretch();

    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    return page;
}

QWidget* TfrmSet::buildLinkTab()
{
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    chkCustLink = check(QStringLiteral("Access等の他の顧客管理画面と連携する"), page);
    v->addWidget(chkCustLink);
    auto* progRow = new QHBoxLayout;
    lblCustProgName = new QLabel(QStringLiteral("連携プログラム"), page);
    cbxCustProgName = new QComboBox(page);
    cbxCustProgName->setMinimumWidth(260);
    progRow->addSpacing(20);
    progRow->addWidget(lblCustProgName);
    progRow->addWidget(cbxCustProgName);
    progRow->addStretch();
    v->addLayout(progRow);
    lblCustProgEx = new QLabel(
        QStringLiteral("外部接続登録画面で事前に登録した内容をここで選択できます。"), page);
    v->addWidget(indented(lblCustProgEx));
    chkAutoKido = check(QStringLiteral("着信時に自動起動する"), page);
    v->addWidget(indented(chkAutoKido));

    pnlCustLink = new QGroupBox(QStringLiteral("外部顧客データベース"), page);
    auto* pv = new QVBoxLayout(pnlCustLink);
    cbxCustDbLink = check(QStringLiteral("連携先の顧客データベースを参照して顧客名、顧客カナ名を"
                                         "取得する"),
                          pnlCustLink);
    pv->addWidget(cbxCustDbLink);
    auto* form = new QFormLayout;
    // Each label and input join m_custDbControls, so cbxCustDbLinkClick enables them with the
    // group.
    const auto field = [&](const QString& caption, QLineEdit** edit) {
        auto* label = new QLabel(caption, pnlCustLink);
        *edit = new QLineEdit(pnlCustLink);
        form->addRow(label, *edit);
        m_custDbControls << label << *edit;
    };
    field(QStringLiteral("外部顧客データベース接続文字列"), &edtCustDbLinkPath);
    auto* example = new QLabel(
        QStringLiteral("例：Driver=SQLite3;Database=/home/share/customers.db\n"
                       "　　DSN=顧客管理;UID=user;PWD=secret　（ODBC 接続文字列）\n"
                       "　　server:/srv/firebird/CUSTOMER.FDB　（Firebird データベース）"),
        pnlCustLink);
    // Selectable so that the examples can be copied.
    example->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QString(), example);
    m_custDbControls << example;
    field(QStringLiteral("外部顧客DBのテーブル名"), &edtCustDbLinkTableName);
    field(QStringLiteral("外部顧客DBの電話番号フィールド"), &edtCustDbLinkTelFName);
    field(QStringLiteral("外部顧客DBの顧客名フィールド"), &edtCustDbLinkCustFName);
    field(QStringLiteral("外部顧客DBの顧客カナ名フィールド"), &edtCustDbLinkKanaFName);
    field(QStringLiteral("SQL発行時の囲み文字"), &edtCustDbLinkQuoteStr);
    edtCustDbLinkQuoteStr->setMaximumWidth(60);
    pv->addLayout(form);
    btnCustDbLinkTest = new QPushButton(QStringLiteral("接続テスト"), pnlCustLink);
    btnCustDbLinkTest->setAutoDefault(false);
    auto* testRow = new QHBoxLayout;
    testRow->addStretch();
    testRow->addWidget(btnCustDbLinkTest);
    pv->addLayout(testRow);
    // cbxCustDbLink stays out of this list, so disabling the fields never locks the box that
    // enables them again; chkCustLinkClick handles it instead.
    m_custDbControls << btnCustDbLinkTest;
    v->addWidget(pnlCustLink);
    v->addStretch();
    return page;
}

void TfrmSet::MakeInterfaceCombo()
{
    cbxCustProgName->clear();
    // Without a database the list stays empty, and FormShow then finds no stored program.
    if (!m_effects.db)
        return;
    // Each item's data is the interface number, which FormShow matches against linkIfNo and values
    // reads back.
    for (const TInterfaceEntry& e : SettingsEdit::interfaces(*m_effects.db))
        cbxCustProgName->addItem(e.name, e.ifNo);
}

void TfrmSet::FormShow()
{
    writeLog(QStringLiteral("TfrmSet.FormShow"));
    PageControl1->setCurrentIndex(0);
    btnOK->setEnabled(true);
    const TSettings s = SettingsEdit::fromConfig(gConfig);
    // findData gives -1 for a program that is no longer registered, which leaves the combo empty;
    // values then stores -1.
    cbxCustProgName->setCurrentIndex(cbxCustProgName->findData(s.linkIfNo));
    chkCustLink->setChecked(s.linkEnabled);
    chkAutoKido->setChecked(s.linkAutoLaunch);
    cbxUseAccept->setChecked(s.useAccept);
    cbxCustDbLink->setChecked(s.custDbLink);
    edtCustDbLinkPath->setText(s.linkDbPath);
    edtCustDbLinkTableName->setText(s.linkTableName);
    edtCustDbLinkTelFName->setText(s.linkCustTelFname);
    edtCustDbLinkCustFName->setText(s.linkCustNameFname);
    edtCustDbLinkKanaFName->setText(s.linkCustKanaFname);
    edtCustDbLinkQuoteStr->setText(s.linkQuoteStr);

    cbxLoginAuth->setChecked(s.loginAuth);
    cbxStartup->setChecked(s.startup);
    chkSoundCall->setChecked(s.speakEnabled);
    TrackBarSpeed->setValue(s.speakSpeed);
    lblSpeedValue->setText(QString::number(TrackBarSpeed->value()));
    edtRead1->setText(s.speakFoot1);
    edtRead2->setText(s.speakFoot2);
    // A stored index outside 0 to 2 selects nothing (-1), and values saves that back as -1.
    cbxName1->setCurrentIndex(s.speakIndex1 >= 0 && s.speakIndex1 <= 2 ? s.speakIndex1 : -1);
    cbxName2->setCurrentIndex(s.speakIndex2 >= 0 && s.speakIndex2 <= 2 ? s.speakIndex2 : -1);
    // These are called directly because setCurrentIndex emits nothing when the index is unchanged,
    // and the text's state also depends on chkSoundCall set just above.
    cbxNameChange(cbxName1, edtRead1);
    cbxNameChange(cbxName2, edtRead2);
    chkAutoCustInfo->setChecked(s.autoCustInfo);
    chkJouchu->setChecked(s.jouchu);
    chkJouchuOpen->setChecked(s.jouchuOpen);
    chkJouchuKidou->setChecked(s.jouchuKidou);
    chkShowBalloon->setChecked(s.showBalloon);
    cbxBackup->setChecked(s.autoBackup);
    editBackup->setText(s.autoBackupPath);
    // An unknown kana form falls back to the first entry.
    cbxKanaType->setCurrentIndex(s.kanaType >= 0 && s.kanaType <= 2 ? s.kanaType : 0);
    spnMaxCustPages->setValue(s.maxCustPages);

    // The banner comes apart from TSettings and is held in m_logo.
    m_logo = SettingsEdit::loadBanner();
    btnAvaterStrech->setChecked(s.bannerStretch);
    showLogo();
    // Loading the stored banner is not a change by the user.
    m_logoChanged = false;
    // A workstation following the shared database of another does not back it up.
    const bool backupAllowed = !(gConfig.lanMode && gConfig.clientRole);
    // This runs after the values are set, so a client workstation still shows its stored backup
    // choice, greyed out.
    for (QWidget* w : m_backupControls)
        w->setEnabled(backupAllowed);
}

TSettings TfrmSet::values() const
{
    // Every control is read whatever its enabled state, so disabled options keep the values they
    // show.
    TSettings s;
    s.startup = cbxStartup->isChecked();
    s.autoCustInfo = chkAutoCustInfo->isChecked();
    s.jouchu = chkJouchu->isChecked();
    s.jouchuOpen = chkJouchuOpen->isChecked();
    s.jouchuKidou = chkJouchuKidou->isChecked();
    s.showBalloon = chkShowBalloon->isChecked();
    s.loginAuth = cbxLoginAuth->isChecked();
    s.useAccept = cbxUseAccept->isChecked();
    s.kanaType = cbxKanaType->currentIndex();
    s.maxCustPages = spnMaxCustPages->value();
    s.speakEnabled = chkSoundCall->isChecked();
    s.speakSpeed = TrackBarSpeed->value();
    s.speakIndex1 = cbxName1->currentIndex();
    s.speakFoot1 = edtRead1->text();
    s.speakIndex2 = cbxName2->currentIndex();
    s.speakFoot2 = edtRead2->text();
    s.bannerStretch = btnAvaterStrech->isChecked();
    s.autoBackup = cbxBackup->isChecked();
    s.autoBackupPath = editBackup->text();
    s.linkEnabled = chkCustLink->isChecked();
    const int prog = cbxCustProgName->currentIndex();
    // -1 when no program is chosen, otherwise the interface number from the item data.
    s.linkIfNo = prog < 0 ? -1 : cbxCustProgName->itemData(prog).toInt();
    s.linkAutoLaunch = chkAutoKido->isChecked();
    s.custDbLink = cbxCustDbLink->isChecked();
    s.linkDbPath = edtCustDbLinkPath->text();
    s.linkTableName = edtCustDbLinkTableName->text();
    s.linkCustTelFname = edtCustDbLinkTelFName->text();
    s.linkCustNameFname = edtCustDbLinkCustFName->text();
    s.linkCustKanaFname = edtCustDbLinkKanaFName->text();
    s.linkQuoteStr = edtCustDbLinkQuoteStr->text();
    return s;
}

void TfrmSet::showLogo()
{
    // The label is cleared first, so a null image leaves an empty frame.
    imgCustAvater->clear();
    if (m_logo.isNull())
        return;
    // Stretched, the image fills the fixed 225 by 35 frame; otherwise it is drawn at its own size
    // from the top left and cut off at the frame.
    imgCustAvater->setScaledContents(btnAvaterStrech->isChecked());
    imgCustAvater->setPixmap(QPixmap::fromImage(m_logo));
}

// ---- dependent enabling

void TfrmSet::chkJouchuClick()
{
    writeLog(QStringLiteral("TfrmSet.chkJouchuClick"));
    // Both sub-options need the resident mode.
    chkJouchuOpen->setEnabled(chkJouchu->isChecked());
    chkJouchuKidou->setEnabled(chkJouchu->isChecked());
    // The balloon box also depends on chkJouchu, and toggling chkJouchu emits nothing from
    // chkJouchuOpen, so that rule is run here.
    chkJouchuOpenClick();
}

void TfrmSet::chkJouchuOpenClick()
{
    // Example: resident mode on with open-on-call off enables the balloon; turning open-on-call
    // on, or resident mode off, disables it.
    chkShowBalloon->setEnabled(chkJouchu->isChecked() && !chkJouchuOpen->isChecked());
}

void TfrmSet::chkSoundCallClick()
{
    writeLog(QStringLiteral("TfrmSet.chkSoundCallClick"));
    // This enables both texts even for "(なし)", so the per-name rule is applied again below.
    for (QWidget* w : m_speechControls)
        w->setEnabled(chkSoundCall->isChecked());
    cbxNameChange(cbxName1, edtRead1);
    cbxNameChange(cbxName2, edtRead2);
}

// With no entry chosen (-1) the text stays enabled while speech is on; only index 0 disables it.
void TfrmSet::cbxNameChange(QComboBox* name, QLineEdit* text)
{
    // "(なし)" speaks nothing: its text cannot be typed.
    text->setEnabled(name->currentIndex() != 0 && chkSoundCall->isChecked());
}

void TfrmSet::chkCustLinkClick()
{
    writeLog(QStringLiteral("TfrmSet.chkCustLinkClick"));
    const bool on = chkCustLink->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(cbxCustProgName),
                       static_cast<QWidget*>(lblCustProgName), static_cast<QWidget*>(lblCustProgEx),
                       static_cast<QWidget*>(chkAutoKido), static_cast<QWidget*>(cbxCustDbLink)})
        w->setEnabled(on);
    // The database fields depend on both boxes, so their rule runs again with the new link state.
    cbxCustDbLinkClick();
}

void TfrmSet::cbxCustDbLinkClick()
{
    writeLog(QStringLiteral("TfrmSet.cbxCustDbLinkClick"));
    // Example: link on with the reference on enables the fields; turning either one off disables
    // them.
    const bool on = cbxCustDbLink->isChecked() && chkCustLink->isChecked();
    for (QWidget* w : m_custDbControls)
        w->setEnabled(on);
    // The caller's own customer page and the external reference exclude each other.
    if (cbxCustDbLink->isChecked() && chkAutoCustInfo->isChecked())
        chkAutoCustInfo->setChecked(false);
}

// Turning the reference off here emits its toggle, which disables the database fields. The reverse
// uncheck in cbxCustDbLinkClick lands here with this box unchecked, so the two handlers do not
// trigger each other again.
void TfrmSet::chkAutoCustInfoClick()
{
    if (chkAutoCustInfo->isChecked() && cbxCustDbLink->isChecked()) {
        cbxCustDbLink->setChecked(false);
        // The user is told because a second box changed without being clicked.
        prompter().warn(QStringLiteral("外部顧客データベースの参照は無効にしました。"));
    }
}

// ---- buttons

void TfrmSet::btnAvaterEntryClick()
{
    writeLog(QStringLiteral("TfrmSet.btnAvaterEntryClick"));
    m_logoChanged = true;
    const QString path = prompter().chooseOpenFile(
        QStringLiteral("ロゴ画像"), QString(),
        QStringLiteral("JPEG イメージファイル (*.jpg);;ビットマップ (*.bmp);;画像ファイル (*.jpg "
                       "*.jpeg *.bmp *.png)"));
    // An empty path means the chooser was cancelled; the held logo stays.
    if (path.isEmpty())
        return;
    const QImage image = SettingsEdit::loadPictureFile(path);
    // An unreadable file is reported with its path, and the previous logo is kept.
    if (image.isNull()) {
        prompter().warn(QStringLiteral("画像ファイルを読み込めませんでした。\r\n") + path);
        return;
    }
    m_logo = image;
    showLogo();
}

void TfrmSet::btnClearClick()
{
    // A null image shows as an empty frame and reaches save marked as changed.
    m_logo = QImage();
    showLogo();
    m_logoChanged = true;
}

void TfrmSet::btnBackupClick()
{
    const QString current = editBackup->text();
    // The chooser starts in the typed folder only when that folder exists as a directory.
    const QString start = !current.isEmpty() && QFileInfo(current).isDir() ? current : QString();
    const QString folder = prompter().chooseFolder(QStringLiteral("バックアップ先"), start);
    // The chosen folder is shown with the platform's separators.
    if (!folder.isEmpty())
        editBackup->setText(QDir::toNativeSeparators(folder));
}

void TfrmSet::btnSpeakTestClick()
{
    // Without a speaker nothing plays; the sample uses the values on screen, not the saved ones.
    if (m_effects.speaker)
        SettingsEdit::speakSample(values(), *m_effects.speaker);
}

void TfrmSet::btnCustDbLinkTestClick()
{
    // The connection settings are tested as typed, before they are saved.
    SettingsEdit::testCustDbLink(values());
}

void TfrmSet::btnOKClick()
{
    // m_settingsSaved becomes true only after a save that succeeded.
    m_settingsSaved = false;
    // The button is disabled while saving so a second click cannot start another save, and it is
    // enabled again whether or not the save worked.
    btnOK->setEnabled(false);
    const bool saved = SettingsEdit::save(values(), m_logo, m_logoChanged, m_effects);
    btnOK->setEnabled(true);
    // A failed save leaves the window open with the values as typed.
    if (!saved)
        return;
    m_settingsSaved = true;
    accept();
}

void TfrmSet::btnCancelClick()
{
    writeLog(QStringLiteral("TfrmSet.btnCancelClick"));
    // Nothing is written; any values changed on screen are dropped.
    reject();
}
