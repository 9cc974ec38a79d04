/*
 * Edits the display name and the spoken name stored for one phone number, and the number itself
 * when the caller allows it. The constructor fills the fields from MobileNames::read for the
 * number it was given. btnOKClick cleans and checks an editable number, requires both names,
 * writes them with MobileNames::write and accepts. Any failed check or write shows a message and
 * returns, leaving the window open; telNo() then reports the number the names went under.
 */
#include "ui/devices/TfrmMobileName.h"

#include "app/OpLog.h"
#include "app/Prompter.h"
#include "devices/DeviceWait.h"
#include "devices/MobileNames.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/DialogButtons.h"
#include "ui/devices/EnterFocusFilter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMobileName::TfrmMobileName(const QString& telNo, QWidget* parent, bool numberEditable)
    : QDialog(parent), m_telNo(telNo), m_numberEditable(numberEditable)
{
    HelpLink::attach(this, QStringLiteral("phones.html"));
    setObjectName(QStringLiteral("frmMobileName"));
    setWindowTitle(QStringLiteral("携帯電話の名称設定"));
    auto* grid = new QGridLayout;
    edtTelNo = new QLineEdit(telNo, this);
    // A read-only number also takes no focus (below), so tabbing moves only between the two names
    // and the buttons.
    edtTelNo->setReadOnly(!numberEditable);
    edtTelNo->setMaxLength(20);
    if (!numberEditable)
        edtTelNo->setFocusPolicy(Qt::NoFocus);
    edtName = new QLineEdit(this);
    edtName->setMaxLength(100);
    edtRead = new QLineEdit(this);
    edtRead->setMaxLength(100);
    grid->addWidget(new QLabel(QStringLiteral("電話番号"), this), 0, 0);
    grid->addWidget(edtTelNo, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("着信者名"), this), 1, 0);
    grid->addWidget(edtName, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("（携帯電話の店舗、会社名など）"), this), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("音声読上名"), this), 3, 0);
    grid->addWidget(edtRead, 3, 1);
    grid->addWidget(
        new QLabel(QStringLiteral("ひらがなと全角カナしか音声対応していません。"), this), 4, 1);

    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    DialogButtons::addOkCancel(this, v, &btnOK, &btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMobileName::btnOKClick);

    // Names are looked up under the number passed in; if the user then changes an editable number,
    // they are stored under the new one.
    const TMobileName stored = MobileNames::read(telNo);
    edtName->setText(stored.name);
    edtRead->setText(stored.read);
    EnterFocusFilter::install(this);
    // An editable but empty number must be typed first; in every other case the name is the first
    // field to fill.
    if (numberEditable && telNo.isEmpty())
        edtTelNo->setFocus();
    else
        edtName->setFocus();
}

void TfrmMobileName::btnOKClick()
{
    writeLog(QStringLiteral("TfrmMobileName.btnOKClick"));
    if (m_numberEditable) {
        // Hyphens and spaces as people write numbers are dropped; what is left must be digits.
        QString number = edtTelNo->text().trimmed();
        // Example: " 090-1234 5678 " becomes "09012345678" after trimming and dropping the hyphens
        // and spaces.
        number.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
        if (number.isEmpty()) {
            prompter().warn(QStringLiteral("「電話番号」を入力してください。"));
            edtTelNo->setFocus();
            return;
        }
        // The number must pass DeviceWait::isInt64, must not start with a minus and must have at
        // least four characters, so "123" is refused.
        if (!DeviceWait::isInt64(number) || number.startsWith(QLatin1Char('-')) ||
            number.size() < 4) {
            prompter().warn(QStringLiteral("「電話番号」は数字で入力してください。"));
            edtTelNo->setFocus();
            return;
        }
        // m_telNo is replaced only by a number that passed, so a refused entry leaves telNo()
        // unchanged.
        m_telNo = number;
    }
    if (edtName->text().trimmed().isEmpty()) {
        prompter().warn(QStringLiteral("「着信者名」を入力してください。"));
        edtName->setFocus();
        return;
    }
    if (edtRead->text().trimmed().isEmpty()) {
        prompter().warn(QStringLiteral("「音声読上名」を入力してください。"));
        edtRead->setFocus();
        return;
    }
    try {
        // The names are written as typed; only the emptiness checks above use the trimmed text.
        MobileNames::write(m_telNo, edtName->text(), edtRead->text());
    } catch (const std::exception& e) {
        prompter().error(QString::fromUtf8(e.what()));
        return;
    }
    accept();
}
