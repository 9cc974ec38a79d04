/*
 * Builds the totals dialog: value and item combos, a period, the incoming, outgoing or both
 * choice, an optional field for the last four digits of the own mobile, and two groups of the same
 * shape made by makeGroup, one per number and one per customer, of which one is visible. The
 * constructor loads the saved choices, and cbxValueChange, cbxItemChange and applyTopRule decide
 * which controls are enabled. choice() reads every control into a TotalsChoice; CallTotals checks
 * it and builds the report that TotalsPrinter previews, and done saves it on every close.
 */
#include "ui/output/TfrmTotal.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "records/SearchDefinition.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/EnterFocusFilter.h"
#include "ui/output/TotalsPrinter.h"
#include "ui/phonebook/TfrmSearch.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QLabel* namePanel(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(180);
    l->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return l;
}

QDateEdit* datePicker(QWidget* parent)
{
    // Starts on today; the constructor later sets it to the given day.
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    d->setCalendarPopup(true);
    return d;
}

} // namespace

TfrmTotal::Group TfrmTotal::makeGroup(const QString& title, const QString& prefix)
{
    // Value-initialized, so every pointer is null until it is set below.
    Group g{};
    g.box = new QGroupBox(title, this);
    auto* grid = new QGridLayout(g.box);
    g.all = new QRadioButton(QStringLiteral("全体指定"), g.box);
    g.top = new QCheckBox(QStringLiteral("上位表示件数"), g.box);
    g.num = new QSpinBox(g.box);
    // The top count runs from 0 to 99999.
    g.num->setRange(0, 99999);
    g.one = new QRadioButton(QStringLiteral("個別指定"), g.box);
    g.tel = new QLineEdit(g.box);
    g.name = namePanel(g.box);
    g.select = new QPushButton(QStringLiteral("参照..."), g.box);
    g.select->setAutoDefault(false);
    grid->addWidget(g.all, 0, 0);
    grid->addWidget(g.top, 0, 1);
    grid->addWidget(g.num, 0, 2);
    grid->addWidget(g.one, 1, 0);
    grid->addWidget(g.tel, 1, 1, 1, 2);
    grid->addWidget(g.select, 1, 3);
    grid->addWidget(g.name, 2, 1, 1, 3);
    // Parented to this group's box, so 全体指定 and 個別指定 exclude each other within one group only.
    auto* buttons = new QButtonGroup(g.box);
    buttons->addButton(g.all);
    buttons->addButton(g.one);
    g.box->setObjectName(prefix);
    return g;
}

TfrmTotal::TfrmTotal(TdmCmn& db, const QDate& day, bool portShown, QWidget* parent)
    : QDialog(parent), m_db(db), m_totals(db)
{
    HelpLink::attach(this, QStringLiteral("totals.html"));
    writeLog(QStringLiteral("TfrmTotal.FormCreate"));
    setWindowTitle(QStringLiteral("集計印刷"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QGridLayout;
    cbxValue = new QComboBox(this);
    // Index 0 is なし and 1 is 通話回数; cbxValueChange tests for 1.
    cbxValue->addItems({QStringLiteral("なし"), QStringLiteral("通話回数")});
    lblItem = new QLabel(QStringLiteral("項目"), this);
    cbxItem = new QComboBox(this);
    // Index 1 is per customer; cbxItemChange tests for it.
    cbxItem->addItems(
        {QStringLiteral("発着信電話番号別"), QStringLiteral("顧客別（代表電話番号別）")});
    form->addWidget(new QLabel(QStringLiteral("集計"), this), 0, 0);
    form->addWidget(cbxValue, 0, 1);
    form->addWidget(lblItem, 1, 0);
    form->addWidget(cbxItem, 1, 1);
    dtpFrom = datePicker(this);
    dtpTo = datePicker(this);
    auto* period = new QHBoxLayout;
    period->addWidget(dtpFrom);
    period->addWidget(new QLabel(QStringLiteral("～"), this));
    period->addWidget(dtpTo);
    period->addStretch();
    form->addWidget(new QLabel(QStringLiteral("期間"), this), 2, 0);
    form->addLayout(period, 2, 1);
    v->addLayout(form);

    ragKubun = new QGroupBox(QStringLiteral("発着"), this);
    auto* kubunRow = new QHBoxLayout(ragKubun);
    kubunButtons = new QButtonGroup(ragKubun);
    // Button ids are 0 着信, 1 発信, 2 全て; the saved kubun is looked up by id, and choice() stores the
    // checked id.
    int id = 0;
    for (const QString& t :
         {QStringLiteral("着信"), QStringLiteral("発信"), QStringLiteral("全て")}) {
        auto* r = new QRadioButton(t, ragKubun);
        kubunButtons->addButton(r, id++);
        kubunRow->addWidget(r);
    }
    ragKubun->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    v->addWidget(ragKubun);

    pnlPort = new QWidget(this);
    auto* portRow = new QHBoxLayout(pnlPort);
    portRow->setContentsMargins(0, 0, 0, 0);
    // Shown only when portShown is set; the checkbox enables the four-digit field.
    cbxPort = new QCheckBox(QStringLiteral("自携帯番号(下4桁)"), pnlPort);
    edtPort = new QLineEdit(pnlPort);
    edtPort->setMaxLength(4);
    edtPort->setFixedWidth(60);
    portRow->addWidget(cbxPort);
    portRow->addWidget(edtPort);
    portRow->addStretch();
    v->addWidget(pnlPort);

    // The Group copies are what the rule methods loop over; the named fields below point to the
    // same widgets.
    m_tel = makeGroup(QStringLiteral("発着信番号"), QStringLiteral("gbxTel"));
    m_cust = makeGroup(QStringLiteral("代表番号"), QStringLiteral("gbxCust"));
    gbxTel = m_tel.box;
    rabTelAll = m_tel.all;
    cbxTelAll = m_tel.top;
    edtTelNum = m_tel.num;
    rabTelOne = m_tel.one;
    edtTelTel = m_tel.tel;
    pnlTelName = m_tel.name;
    btnTelSelect = m_tel.select;
    gbxCust = m_cust.box;
    rabCustAll = m_cust.all;
    cbxCustAll = m_cust.top;
    edtCustNum = m_cust.num;
    rabCustOne = m_cust.one;
    edtCustTel = m_cust.tel;
    pnlCustName = m_cust.name;
    btnCustSelect = m_cust.select;
    // Both groups take the same place; one of them is shown.
    v->addWidget(gbxTel);
    v->addWidget(gbxCust);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnPrint = new QPushButton(QStringLiteral("OK(&O)"), this);
    btnClose = new QPushButton(QStringLiteral("閉じる(&X)"), this);
    btnPrint->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    v->addLayout(buttons);

    // Creation order: dates, the saved choices, the value rule, the item rule, the port panel,
    // the top-N rules.
    const TotalsChoice saved = TotalsChoice::load();
    // The value and item rules called below can override these saved radio and checkbox states.
    rabCustAll->setChecked(saved.custAll);
    rabCustOne->setChecked(!saved.custAll);
    rabTelAll->setChecked(saved.telAll);
    rabTelOne->setChecked(!saved.telAll);
    cbxCustAll->setChecked(saved.custTop);
    cbxTelAll->setChecked(saved.telTop);
    edtCustNum->setValue(saved.custNum);
    edtTelNum->setValue(saved.telNum);
    // An out-of-range saved id gives a null button, and then no 発着 choice is checked.
    if (QAbstractButton* b = kubunButtons->button(saved.kubun))
        b->setChecked(true);
    // qBound keeps a saved index within the two entries; a stored 5 becomes 1.
    cbxValue->setCurrentIndex(qBound(0, saved.value, 1));
    // The slots are connected only at the end of the constructor, so each rule is called here
    // explicitly after its combo is set.
    cbxValueChange();
    cbxItem->setCurrentIndex(qBound(0, saved.item, 1));
    // Called after cbxValueChange, which may have reset the item combo to 0.
    cbxItemChange();
    pnlPort->setVisible(portShown);
    // The port choice always starts unchecked with its field disabled; it is not restored from the
    // saved choice.
    cbxPort->setChecked(false);
    edtPort->setEnabled(false);
    // Run after the top checkboxes are set, so each number field follows its checkbox.
    applyTopRule();
    dtpFrom->setDate(day);
    dtpTo->setDate(day);

    connect(cbxValue, &QComboBox::currentIndexChanged, this, [this] { cbxValueChange(); });
    connect(cbxItem, &QComboBox::currentIndexChanged, this, [this] { cbxItemChange(); });
    connect(cbxTelAll, &QCheckBox::toggled, this, [this] { applyTopRule(); });
    connect(cbxCustAll, &QCheckBox::toggled, this, [this] { applyTopRule(); });
    connect(cbxPort, &QCheckBox::toggled, edtPort, &QWidget::setEnabled);
    // textEdited fires only for typing, not for setText, so the select buttons set the radio and
    // the name themselves.
    connect(edtTelTel, &QLineEdit::textEdited, this, [this](const QString& text) {
        writeLog(QStringLiteral("TfrmTotal.edtTelTelChange"));
        rabTelOne->setChecked(true);
        pnlTelName->setText(m_totals.telName(text));
    });
    connect(edtCustTel, &QLineEdit::textEdited, this, [this](const QString& text) {
        writeLog(QStringLiteral("TfrmTotal.edtCustTelChange"));
        rabCustOne->setChecked(true);
        pnlCustName->setText(m_totals.custName(text));
    });
    connect(rabTelAll, &QRadioButton::clicked, this,
            [] { writeLog(QStringLiteral("TfrmTotal.rabTelAllClick")); });
    connect(rabTelOne, &QRadioButton::clicked, this,
            [] { writeLog(QStringLiteral("TfrmTotal.rabTelOneClick")); });
    connect(rabCustAll, &QRadioButton::clicked, this,
            [] { writeLog(QStringLiteral("TfrmTotal.rabCustAllClick")); });
    connect(rabCustOne, &QRadioButton::clicked, this,
            [] { writeLog(QStringLiteral("TfrmTotal.rabCustOneClick")); });
    connect(btnTelSelect, &QPushButton::clicked, this, [this] { btnTelSelectClick(); });
    connect(btnCustSelect, &QPushButton::clicked, this, [this] { btnCustSelectClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
    EnterFocusFilter::install(this);
}

void TfrmTotal::applyOneRule(const Group& g, bool enabled)
{
    // Only the individual row is switched; the 全体指定 radio stays enabled.
    g.one->setEnabled(enabled);
    g.tel->setEnabled(enabled);
    g.select->setEnabled(enabled);
}

void TfrmTotal::cbxValueChange()
{
    // Counting calls forces 全体指定 and disables the individual row while allowing a top count; なし
    // forces the first item, unchecks and disables the top count, and enables the individual row.
    const bool count = cbxValue->currentIndex() == 1;
    if (count) {
        for (const Group* g : {&m_tel, &m_cust}) {
            g->all->setChecked(true);
            applyOneRule(*g, false);
            g->top->setEnabled(true);
        }
    } else {
        cbxItem->setCurrentIndex(0);
        for (const Group* g : {&m_tel, &m_cust}) {
            g->top->setChecked(false);
            g->top->setEnabled(false);
            applyOneRule(*g, true);
        }
    }
    cbxItem->setEnabled(count);
    lblItem->setEnabled(count);
    // The top checkboxes may have changed above, so the number fields are updated to match.
    applyTopRule();
}

void TfrmTotal::cbxItemChange()
{
    writeLog(QStringLiteral("TfrmTotal.cbxItemChange"));
    const bool perCustomer = cbxItem->currentIndex() == 1;
    // The hidden group is also disabled, so it cannot take focus.
    gbxTel->setVisible(!perCustomer);
    gbxTel->setEnabled(!perCustomer);
    gbxCust->setVisible(perCustomer);
    gbxCust->setEnabled(perCustomer);
}

void TfrmTotal::applyTopRule()
{
    // A number field needs its checkbox both enabled and checked; with なし the checkbox is
    // disabled, so the field stays disabled.
    edtTelNum->setEnabled(cbxTelAll->isEnabled() && cbxTelAll->isChecked());
    edtCustNum->setEnabled(cbxCustAll->isEnabled() && cbxCustAll->isChecked());
}

TotalsChoice TfrmTotal::choice() const
{
    TotalsChoice c;
    c.value = cbxValue->currentIndex();
    c.item = cbxItem->currentIndex();
    c.from = dtpFrom->date();
    c.to = dtpTo->date();
    // checkedId is -1 when no button is checked; that is stored as 0, 着信.
    c.kubun = qMax(0, kubunButtons->checkedId());
    // isHidden reads the flag set from portShown, whether or not the dialog is on screen.
    c.portShown = !pnlPort->isHidden();
    c.portChecked = cbxPort->isChecked();
    c.port = edtPort->text();
    c.telAll = rabTelAll->isChecked();
    c.telTop = cbxTelAll->isChecked();
    c.telNum = edtTelNum->value();
    c.telTel = edtTelTel->text();
    c.custAll = rabCustAll->isChecked();
    c.custTop = cbxCustAll->isChecked();
    c.custNum = edtCustNum->value();
    c.custTel = edtCustTel->text();
    return c;
}

void TfrmTotal::btnPrintClick()
{
    TotalsReport report;
    CallTotals::Field bad = CallTotals::Field::None;
    // On false, bad names the field to focus, and None leaves focus where it is.
    if (!m_totals.btnPrintClick(choice(), report, &bad)) {
        QWidget* focus = nullptr;
        switch (bad) {
        case CallTotals::Field::TelTel:
            focus = edtTelTel;
            break;
        case CallTotals::Field::TelNum:
            focus = edtTelNum;
            break;
        case CallTotals::Field::CustTel:
            focus = edtCustTel;
            break;
        case CallTotals::Field::CustNum:
            focus = edtCustNum;
            break;
        case CallTotals::Field::Port:
            focus = edtPort;
            break;
        case CallTotals::Field::None:
            break;
        }
        if (focus)
            focus->setFocus();
        return;
    }
    // The report is moved into the printer, which previews it over this dialog.
    TotalsPrinter(std::move(report)).preview(this);
}

void TfrmTotal::btnTelSelectClick()
{
    writeLog(QStringLiteral("TfrmTotal.btnTelSelectClick"));
    TfrmSearch search(SearchDefinition::kPhoneBook, m_db, this);
    if (search.exec() != QDialog::Accepted)
        return;
    // Column 0 of the chosen row is taken as the phone number.
    const QString tel = search.currentRow().value(0);
    edtTelTel->setText(tel);
    rabTelOne->setChecked(true);
    pnlTelName->setText(m_totals.telName(tel));
}

void TfrmTotal::btnCustSelectClick()
{
    writeLog(QStringLiteral("TfrmTotal.btnCustSelectClick"));
    // The linked customer database uses its own search definition.
    TfrmSearch search(gConfig.custDbLink ? SearchDefinition::kLinkedCustomers
                                         : SearchDefinition::kCustomers,
                      m_db, this);
    if (search.exec() != QDialog::Accepted)
        return;
    const QString tel = search.currentRow().value(0);
    edtCustTel->setText(tel);
    rabCustOne->setChecked(true);
    pnlCustName->setText(m_totals.custName(tel));
}

void TfrmTotal::BtnCloseClick()
{
    writeLog(QStringLiteral("TfrmTotal.BtnCloseClick"));
    close();
}

void TfrmTotal::done(int result)
{
    // Every way of closing comes here (the button, Esc, the title bar).
    writeLog(QStringLiteral("TfrmTotal.FormClose"));
    // Saved before the base done, whatever the result, so the choice on screen at close is the one
    // loaded next time.
    choice().save();
    QDialog::done(result);
}
