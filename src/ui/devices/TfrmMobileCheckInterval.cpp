/*
 * Lets the user set how many seconds pass between phone checks. The constructor builds the
 * explanatory text, a spin box seeded from gConfig.checkInterval and the OK and Cancel buttons.
 * btnOKClick writes the value to the settings first, then updates gConfig and closes.
 */
#include "ui/devices/TfrmMobileCheckInterval.h"

#include "app/Config.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "ui/common/HelpLink.h"
#include "ui/devices/DialogButtons.h"
#include "ui/devices/EnterFocusFilter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmMobileCheckInterval::TfrmMobileCheckInterval(QWidget* parent) : QDialog(parent)
{
    HelpLink::attach(this, QStringLiteral("phones.html"));
    setObjectName(QStringLiteral("frmMobileCheckInterval"));
    setWindowTitle(QStringLiteral("携帯チェック頻度の変更"));
    auto* v = new QVBoxLayout(this);
    for (const char16_t* t :
         {u"携帯電話との通信状態を定期的にチェックして、", u"切断している場合は自動接続します。",
          u"チェック頻度は通常は5～10秒でよいですが、着信しない場合や",
          u"着信が不安定な場合にはもっと大きい秒数を設定してください。"})
        v->addWidget(new QLabel(QString::fromUtf16(t), this));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("通信チェック頻度"), this));
    edtInterval = new QSpinBox(this);
    // The spin box holds the value to 5..9999 seconds, so btnOKClick never sees less than five; a
    // stored 3 would show as 5.
    edtInterval->setRange(5, 9999);
    edtInterval->setValue(gConfig.checkInterval);
    row->addWidget(edtInterval);
    row->addWidget(new QLabel(QStringLiteral("秒間隔"), this));
    row->addStretch();
    v->addLayout(row);
    DialogButtons::addOkCancel(this, v, &btnOK, &btnCancel);
    connect(btnOK, &QPushButton::clicked, this, &TfrmMobileCheckInterval::btnOKClick);
    EnterFocusFilter::install(this);
    edtInterval->setFocus();
}

void TfrmMobileCheckInterval::btnOKClick()
{
    writeLog(QStringLiteral("TfrmMobileCheckInterval.btnOKClick"));
    // interpretText commits text still being typed, so pressing OK right after typing 30 saves 30
    // and not the value shown before.
    edtInterval->interpretText();
    const int seconds = edtInterval->value();
    try {
        writeSetting(QStringLiteral("MOBILE"), QStringLiteral("CHECK_INTERVAL"), seconds);
    } catch (const std::exception& e) {
        prompter().error(QString::fromUtf8(e.what()));
        return;
    }
    // gConfig changes only after the setting was written; a failed write keeps the old value and
    // leaves the window open with an error shown.
    gConfig.checkInterval = seconds;
    writeLog(QStringLiteral("CHECK_INTERVAL=") + QString::number(seconds));
    accept();
}
