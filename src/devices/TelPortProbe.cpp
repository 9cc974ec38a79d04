/*
 * Tests one port with a phone link of its own, whose device log is wiped and written afresh. The
 * constructor wires the link's handlers: the own-number handler stores the number that probe waits
 * for, and errors and timeouts go straight to the user. probe closes the link, opens the port,
 * asks for the own number, waits for it, and closes the port again on every path once it is open.
 */
#include "devices/TelPortProbe.h"

#include "app/Errors.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "app/ThreadLogger.h"
#include "devices/DeviceWait.h"
#include "devices/TTellAccess.h"
#include "platform/AppPaths.h"

#include <QFile>
#include <QScopeGuard>

namespace {

const QString kCheckConnection = QStringLiteral(
    "携帯電話との通信に失敗しました。\r\n通信設定、携帯電話との接続状態を確認してください。");

} // namespace

QString TelPortProbe::logPath()
{
    return AppPaths::logDir() + QStringLiteral("/mobile_set.txt");
}

TelPortProbe::TelPortProbe(QObject* parent) : QObject(parent)
{
    QFile::remove(logPath());
    // Both log levels are above zero, so the device log is always written.
    m_tell = std::make_unique<TTellAccess>(1000, detailedLogging ? 2 : 1,
                                           std::make_unique<TThreadLogger>(logPath()));
    m_tell->OnReceiveOwnTellNo = [this](TTellAccess*, const QString& telNo) {
        m_ownNumber = telNo;
    };
    m_tell->OnErr = [](TTellAccess*, int code) {
        prompter().error(kCheckConnection + QStringLiteral("(エラー番号:") + QString::number(code) +
                         QLatin1Char(')'));
    };
    m_tell->OnReceiveTimeOut = [](TTellAccess*, const QString& message) {
        prompter().error(kCheckConnection + QLatin1Char('(') + message + QLatin1Char(')'));
    };
}

TelPortProbe::~TelPortProbe() = default;

bool TelPortProbe::probe(int portNo)
{
    // Cleared so that a number from an earlier probe never counts as this port's answer.
    m_ownNumber.clear();
    m_tell->DisConnect();
    DeviceWait::pause();
    try {
        m_tell->Connect(portNo);
    } catch (const RibbotaError& e) {
        // The port cannot be opened: the user reads why and the window stays.
        prompter().error(e.message());
        return false;
    }
    // From here on every return, success included, pauses and then closes the port.
    const auto close = qScopeGuard([this] {
        DeviceWait::pause();
        m_tell->DisConnect();
    });
    DeviceWait::pause();
    try {
        m_tell->SendGetOwnTellNo();
    } catch (const std::exception&) {
        prompter().error(QStringLiteral("携帯電話への接続情報取得に失敗しました。\r\n"
                                        "通信設定、携帯電話との接続状態を確認してください。(COM") +
                         QString::number(portNo) + QLatin1Char(')'));
        return false;
    }
    if (!DeviceWait::waitFor([this] { return !m_ownNumber.isEmpty(); })) {
        writeLog(QStringLiteral("TfrmEntryTelPort: no own number from COM") +
                 QString::number(portNo));
        prompter().error(kCheckConnection);
        return false;
    }
    return true;
}
