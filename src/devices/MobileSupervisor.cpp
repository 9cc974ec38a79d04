#include "devices/MobileSupervisor.h"

#include "app/Config.h"
#include "app/Errors.h"
#include "app/OpLog.h"
#include "app/Prompter.h"
#include "app/ThreadLogger.h"
#include "devices/DeviceWait.h"
#include "devices/MobileNames.h"
#include "devices/OfonoModems.h"
#include "devices/OfonoPhone.h"
#include "devices/TCommX.h"
#include "devices/TTellAccess.h"
#include "platform/AppPaths.h"
#include "platform/SerialDeviceMap.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

const QString kConnectFailed = QStringLiteral(
    "携帯電話への接続に失敗しました。\r\n通信設定、携帯電話との接続状態を確認してください。");
const QString kNoPortsQuestion = QStringLiteral(
    "ポートが設定されていません。電話着信できませんので通信ポートの設定を行ってください。\r\n"
    "ただしデモ版では設定不要です。今すぐ設定を行いますか？");

// The last four characters of a number as an integer, or -1.
int tailOf(const QString& telNo)
{
    const QString tail = telNo.right(4);
    bool ok = false;
    const int v = tail.toInt(&ok);
    return ok && DeviceWait::isInt64(tail) ? v : -1;
}

} // namespace

MobileSupervisor::MobileSupervisor(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &MobileSupervisor::MobileTimerTimer);
}

MobileSupervisor::~MobileSupervisor()
{
    m_timer.stop();
    try {
        FreeMobileCom();
    } catch (...) {
        // The log may be gone at the very end.
    }
}

// ---- configuration ---------------------------------------------------------------------------

QStringList MobileSupervisor::readPortList()
{
    const QString value = readSetting(QStringLiteral("MOBILE"), QStringLiteral("PORT_NO_S"));
    if (value.trimmed().isEmpty())
        return {};
    QStringList out;
    for (const QString& e : value.split(QLatin1Char(',')))
        out << e.trimmed();
    return out;
}

void MobileSupervisor::writePortList(const QStringList& ports)
{
    writeSetting(QStringLiteral("MOBILE"), QStringLiteral("PORT_NO_S"),
                 QLatin1Char('"') + ports.join(QLatin1Char(',')) + QLatin1Char('"'));
}

int MobileSupervisor::portNumberOf(const QString& entry)
{
    bool ok = false;
    const int n = entry.toInt(&ok);
    return ok && DeviceWait::isInt64(entry) ? n : -1;
}

QString MobileSupervisor::phoneLogPath(const QString& entry)
{
    // The entry comes from the configuration file: only safe characters go into the name.
    QString safe;
    for (const QChar c : entry)
        safe += (c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('-')
                    ? c
                    : QLatin1Char('_');
    return AppPaths::logDir() + QStringLiteral("/mobile") + safe + QStringLiteral(".txt");
}

QStringList MobileSupervisor::selectablePorts()
{
    QList<int> configured;
    for (const QString& e : readPortList())
        configured << portNumberOf(e);
    SerialDeviceMap map;
    map.scan();
    QStringList out;
    for (const SerialDeviceMap::Entry& e : map.entries()) {
        if (e.portNo > 100 || configured.contains(e.portNo) || !QFileInfo::exists(e.devicePath))
            continue;
        out << QStringLiteral("COM") + QString::number(e.portNo);
        if (out.size() == 31)
            break;
    }
    return out;
}

QList<MobileSupervisor::HandsFreeEntry> MobileSupervisor::readHandsFreeList()
{
    const QString value = readSetting(QStringLiteral("MOBILE"), QStringLiteral("OFONO_S"));
    QList<HandsFreeEntry> out;
    if (value.trimmed().isEmpty())
        return out;
    for (const QString& e : value.split(QLatin1Char(','))) {
        const QString entry = e.trimmed();
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        bool ok = false;
        const int port = eq > 0 ? entry.left(eq).trimmed().toInt(&ok) : -1;
        const QString id = eq > 0 ? entry.mid(eq + 1).trimmed() : QString();
        const bool taken = std::any_of(out.cbegin(), out.cend(), [&](const HandsFreeEntry& h) {
            return h.portNo == port || h.id == id;
        });
        if (!ok || port <= 0 || !OfonoModems::isValidId(id) || taken) {
            writeLog(QStringLiteral("OFONO_S entry left out: ") + entry.left(80));
            continue;
        }
        out.append({port, id});
    }
    return out;
}

void MobileSupervisor::writeHandsFreeList(const QList<HandsFreeEntry>& phones)
{
    QStringList entries;
    for (const HandsFreeEntry& h : phones)
        entries << QString::number(h.portNo) + QLatin1Char('=') + h.id;
    writeSetting(QStringLiteral("MOBILE"), QStringLiteral("OFONO_S"),
                 QLatin1Char('"') + entries.join(QLatin1Char(',')) + QLatin1Char('"'));
}

int MobileSupervisor::nextHandsFreePort()
{
    QSet<int> used;
    for (const QString& e : readPortList())
        used.insert(portNumberOf(e));
    for (const HandsFreeEntry& h : readHandsFreeList())
        used.insert(h.portNo);
    int n = 101;
    while (used.contains(n))
        ++n;
    return n;
}

void MobileSupervisor::removePhones(const QSet<int>& portNos)
{
    QStringList ports = readPortList();
    const qsizetype serialBefore = ports.size();
    ports.removeIf([&](const QString& e) { return portNos.contains(portNumberOf(e)); });
    if (ports.size() != serialBefore)
        writePortList(ports);
    QList<HandsFreeEntry> handsFree = readHandsFreeList();
    const qsizetype before = handsFree.size();
    handsFree.removeIf([&](const HandsFreeEntry& h) { return portNos.contains(h.portNo); });
    if (handsFree.size() != before)
        writeHandsFreeList(handsFree);
}

int MobileSupervisor::checkIntervalMs()
{
    // An interval below one second would check the phones without pause.
    return std::max(gConfig.checkInterval, 1) * 1000;
}

// ---- the phones table ------------------------------------------------------------------------

MobilePhone* MobileSupervisor::device(int index) const
{
    if (index < 0 || index >= phoneCount())
        return nullptr;
    return m_phones[static_cast<size_t>(index)].get();
}

TTellAccess* MobileSupervisor::phone(int index) const
{
    return qobject_cast<TTellAccess*>(device(index));
}

OfonoPhone* MobileSupervisor::handsFree(int index) const
{
    return qobject_cast<OfonoPhone*>(device(index));
}

void MobileSupervisor::phoneReported(MobilePhone* phone, const QString& telNo,
                                     const QDateTime& when)
{
    StartTelThread(telNo, QString(), phone->TelNoTail, phone->ReadName, when);
    Q_EMIT calledPhone(phone->SelfTelNo, phone->DispName);
}

void MobileSupervisor::bindHandlers(OfonoPhone* p)
{
    p->OnReceiveTellNo = [this](OfonoPhone* sender, const QString& telNo, const QDateTime& when) {
        if (sender)
            phoneReported(sender, telNo, when);
    };
    p->OnStateChanged = [this](OfonoPhone* sender) {
        // In reach again with a known number: active at once, not only at the next check.
        sender->Active =
            sender->reachable() && !sender->SelfTelNo.isEmpty() && sender->TelNoTail != -1;
        Q_EMIT phoneStateChanged();
    };
}

void MobileSupervisor::bindHandlers(TTellAccess* p)
{
    p->OnReceiveOwnTellNo = [this](TTellAccess*, const QString& telNo) {
        m_receivedOwnTelNo = telNo;
    };
    p->OnReceiveTellNo = [this](TTellAccess* sender, const QString& telNo) {
        if (sender)
            phoneReported(sender, telNo, sender->reportTime());
    };
}

void MobileSupervisor::StartTelThread(const QString& telNo, const QString& logNo, int portNo,
                                      const QString& calledReadName, const QDateTime& when)
{
    Q_EMIT incomingCall(telNo, logNo, portNo, calledReadName,
                        when.isValid() ? when : QDateTime::currentDateTime());
    writeLog(QStringLiteral("StartTelThread TelNo=") + telNo + QStringLiteral(" LogNo=") + logNo +
             QStringLiteral(" PortNo=") + QString::number(portNo) +
             QStringLiteral(" CalledReadName=") + calledReadName);
}

bool MobileSupervisor::waitOwnNumber()
{
    return DeviceWait::waitFor([this] { return !m_receivedOwnTelNo.isEmpty(); });
}

void MobileSupervisor::InitMobileCom()
{
    writeLog(QStringLiteral("TfrmMain.InitMobileCom"));
    freePhones(); // announced together with the new table below
    const quint64 generation = ++m_generation;
    const QStringList ports = readPortList();
    const int logLevel = detailedLogging ? 2 : 1;
    for (const QString& entry : ports) {
        const QString logPath = phoneLogPath(entry);
        QFile::remove(logPath);
        auto p =
            std::make_unique<TTellAccess>(1000, logLevel, std::make_unique<TThreadLogger>(logPath));
        p->PortNo = portNumberOf(entry);
        bindHandlers(p.get());
        m_phones.push_back(std::move(p));
    }
    for (const HandsFreeEntry& h : readHandsFreeList()) {
        const QString logPath = phoneLogPath(QStringLiteral("BT") + QString::number(h.portNo));
        QFile::remove(logPath);
        auto p =
            std::make_unique<OfonoPhone>(h.id, logLevel, std::make_unique<TThreadLogger>(logPath));
        p->PortNo = h.portNo;
        bindHandlers(p.get());
        m_phones.push_back(std::move(p));
    }
    // Whatever happens below, the windows learn that the table changed.
    try {
        openPhones(ports, generation);
    } catch (...) {
        Q_EMIT phonesChanged();
        throw;
    }
    Q_EMIT phonesChanged();
}

void MobileSupervisor::openPhones(const QStringList& ports, quint64 generation)
{
    // A wait below may see the table rebuilt by the port list window: this run is then over.
    const auto rebuilt = [this, generation] { return generation != m_generation; };
    bool connectFailed = false;
    for (int i = 0; i < static_cast<int>(ports.size()); ++i) {
        const QString& entry = ports[i];
        TTellAccess* p = phone(i);
        try {
            p->Connect(p->PortNo);
        } catch (const RibbotaError& e) {
            connectFailed = true;
            writeLog(QStringLiteral("Connectエラー COM") + entry + QStringLiteral(" E.Message=") +
                     e.message());
            continue;
        }
        DeviceWait::pause();
        if (rebuilt())
            return;
        m_receivedOwnTelNo.clear();
        try {
            p->SendGetOwnTellNo();
        } catch (const std::exception& e) {
            writeLog(QStringLiteral("SendGetOwnTellNoエラー COM") + entry +
                     QStringLiteral(" E.Message=") + exceptionMessage(e));
            continue;
        }
        waitOwnNumber();
        if (rebuilt())
            return;
        QString telNo = m_receivedOwnTelNo;
        if (!DeviceWait::isInt64(telNo))
            telNo.clear();
        SetMobileActive(i, telNo);
        if (!telNo.isEmpty() && !MobileNames::read(telNo).exists() && askPhoneName) {
            askPhoneName(telNo);
            if (rebuilt())
                return;
        }
        loadNames(i);
    }
    // The hands-free phones follow the serial ones in the table.
    for (int i = static_cast<int>(ports.size()); i < phoneCount(); ++i) {
        if (!openHandsFree(i, generation, &connectFailed))
            return;
    }
    if (connectFailed)
        prompter().error(kConnectFailed);
}

QString MobileSupervisor::ownNumberOf(const OfonoPhone* p)
{
    QString telNo = p->subscriberNumber();
    if (telNo.isEmpty())
        telNo = OfonoPhone::storedOwnNumber(p->id());
    return DeviceWait::isInt64(telNo) ? telNo : QString();
}

bool MobileSupervisor::openHandsFree(int index, quint64 generation, bool* connectFailed)
{
    OfonoPhone* p = handsFree(index);
    if (!p)
        return true;
    try {
        p->Connect(p->PortNo);
    } catch (const RibbotaError& e) {
        *connectFailed = true;
        writeLog(QStringLiteral("Connectエラー ") + p->portName() + QStringLiteral(" E.Message=") +
                 e.message());
        return generation == m_generation;
    }
    if (generation != m_generation)
        return false;
    const QString telNo = ownNumberOf(p);
    SetMobileActive(index, telNo);
    if (!telNo.isEmpty() && !MobileNames::read(telNo).exists() && askPhoneName) {
        askPhoneName(telNo);
        if (generation != m_generation)
            return false;
    }
    loadNames(index);
    return true;
}

void MobileSupervisor::FreeMobileCom()
{
    if (freePhones())
        Q_EMIT phonesChanged();
}

bool MobileSupervisor::freePhones()
{
    writeLog(QStringLiteral("TfrmMain.FreeMobileCom"));
    ++m_generation;
    if (m_phones.empty())
        return false;
    std::vector<std::unique_ptr<MobilePhone>> phones;
    phones.swap(m_phones);
    for (auto& p : phones) {
        if (auto* serial = qobject_cast<TTellAccess*>(p.get())) {
            serial->OnReceiveTellNo = nullptr;
            serial->OnReceiveOwnTellNo = nullptr;
        } else if (auto* o = qobject_cast<OfonoPhone*>(p.get())) {
            o->OnReceiveTellNo = nullptr;
            o->OnStateChanged = nullptr;
        }
        p->DisConnect();
        DeviceWait::pause();
        // A phone whose event is being handled further up the stack goes when that is over.
        if (p->inEvent())
            p.release()->deleteLater();
        else
            p.reset();
    }
    return true;
}

bool MobileSupervisor::SetMobileActive(int index, const QString& telNo)
{
    writeLog(QStringLiteral("SetMobileActive i=") + QString::number(index) +
             QStringLiteral(" TelNo=") + telNo);
    MobilePhone* p = device(index);
    if (!p)
        return false;
    const bool changed = p->SelfTelNo != telNo;
    p->SelfTelNo = telNo;
    p->TelNoTail = tailOf(telNo);
    p->Active = !telNo.isEmpty() && p->TelNoTail != -1 && p->reachable();
    // The names belong to the number: a new number brings its own (or none).
    if (changed)
        loadNames(index);
    return changed;
}

void MobileSupervisor::reloadNames(const QString& telNo)
{
    bool changed = false;
    for (int i = 0; i < phoneCount(); ++i) {
        MobilePhone* p = device(i);
        if (telNo.isEmpty() || p->SelfTelNo != telNo)
            continue;
        const QString name = p->DispName;
        const QString read = p->ReadName;
        loadNames(i);
        changed = changed || name != p->DispName || read != p->ReadName;
    }
    if (changed)
        Q_EMIT phonesChanged();
}

void MobileSupervisor::loadNames(int index)
{
    MobilePhone* p = device(index);
    if (!p)
        return;
    if (p->SelfTelNo.isEmpty()) {
        p->DispName.clear();
        p->ReadName.clear();
        return;
    }
    const TMobileName n = MobileNames::read(p->SelfTelNo);
    p->DispName = n.name;
    p->ReadName = n.read;
}

bool MobileSupervisor::CheckOwnTelNo(int index)
{
    TTellAccess* p = phone(index);
    if (!p)
        return false;
    m_receivedOwnTelNo.clear();
    try {
        p->SendGetOwnTellNo();
    } catch (const std::exception& e) {
        writeLog(QStringLiteral("SendGetOwnTellNoエラー COM") + QString::number(p->PortNo) +
                 QStringLiteral(" E.Message=") + exceptionMessage(e));
        return false;
    }
    waitOwnNumber();
    return !m_receivedOwnTelNo.isEmpty();
}

void MobileSupervisor::rearm()
{
    m_timer.setInterval(checkIntervalMs());
    m_timer.start();
    writeLog(QStringLiteral("MobileTimerTimer end"));
}

void MobileSupervisor::MobileTimerTimer()
{
    // A check that is waiting lets events run; the timer, started again meanwhile by the
    // port list window, must not begin a second check inside it.
    if (m_checkRunning)
        return;
    m_checkRunning = true;
    m_timer.stop();
    m_namesChanged = false;
    m_namesWanted.clear();
    writeLog(QStringLiteral("MobileTimerTimer begin"));
    try {
        checkPhones();
    } catch (...) {
        m_checkRunning = false;
        rearm();
        throw;
    }
    m_checkRunning = false;
    rearm();
    // Announced once the check is over, so that a window opened for them never runs inside
    // one of the check's waits.
    const QStringList wanted = std::exchange(m_namesWanted, {});
    if (std::exchange(m_namesChanged, false))
        Q_EMIT phonesChanged();
    for (const QString& telNo : wanted)
        Q_EMIT phoneNameWanted(telNo);
}

void MobileSupervisor::checkPhones()
{
    const quint64 generation = m_generation;
    const auto rebuilt = [this, generation] {
        if (generation == m_generation)
            return false;
        writeLog(QStringLiteral("MobileTimerTimer: the phones were set up again, check ended"));
        return true;
    };

    for (int i = 0; i < phoneCount(); ++i) {
        QCoreApplication::processEvents();
        // With the port list window open the remaining phones wait for the next check.
        if (rebuilt() || m_portWindowVisible)
            return;
        if (handsFree(i)) {
            if (!checkHandsFree(i, rebuilt))
                return;
            continue;
        }
        TTellAccess* p = phone(i);
        if (!p || p->PortNo == -1)
            continue;
        // A port that is closed, or whose device went away (unplugged), cannot answer: it is
        // closed and opened anew below at once instead of after a wait for an answer, so a
        // phone that is back is reporting again after the first check.
        const bool reachable = p->comm().isOpen() && !p->comm().hungUp();
        bool answered = false;
        if (reachable) {
            answered = CheckOwnTelNo(i);
            if (rebuilt())
                return;
            if (!answered && p->requestMode() == TTellAccess::RequestMode::Call) {
                // A call was placed from this phone while the check waited: the dial opened
                // the port anew and the phone is busy with the call. Closing the port now
                // would drop DTR under the call; the phone is left as the dial left it (open,
                // reporting rings) and asked again at the next check.
                writeLog(QStringLiteral("MobileTimerTimer: a call was placed from COM") +
                         QString::number(p->PortNo) + QStringLiteral(" during the check"));
                continue;
            }
            if (!answered && p->requestMode() == TTellAccess::RequestMode::Incoming) {
                // A ring cut into the exchange and the answer was dropped with it: the phone is
                // there and reporting calls. Reconnecting would close its port and lose the
                // calls of the next interval, so ask once more; if rings keep cutting in, the
                // port stays open as it is.
                writeLog(QStringLiteral("MobileTimerTimer: a ring cut into the check of COM") +
                         QString::number(p->PortNo));
                answered = CheckOwnTelNo(i);
                if (rebuilt())
                    return;
                if (!answered && p->requestMode() == TTellAccess::RequestMode::Incoming)
                    continue;
            }
        }
        writeLog(answered ? QStringLiteral("FTelNo=") + m_receivedOwnTelNo
                          : QStringLiteral("not ActiveCheck"));
        if (!answered) {
            // The phone is closed and opened again in this check, not left closed until the
            // next one: every call of the interval would be lost meanwhile.
            p->DisConnect();
            DeviceWait::pause();
            if (rebuilt())
                return;
            try {
                p->Connect(p->PortNo);
            } catch (const RibbotaError& e) {
                writeLog(QStringLiteral("Connectエラー COM") + QString::number(p->PortNo) +
                         QStringLiteral(" E.Message=") + e.message());
                continue;
            }
            DeviceWait::pause();
            if (rebuilt())
                return;
            const bool again = CheckOwnTelNo(i);
            if (rebuilt())
                return;
            if (!again)
                continue;
        }
        QString telNo = m_receivedOwnTelNo;
        if (!DeviceWait::isInt64(telNo))
            telNo.clear();
        confirmOwnNumber(i, telNo);
        DeviceWait::pause();
        if (rebuilt())
            return;
        try {
            p->SendGetTellNo();
        } catch (const std::exception& e) {
            writeLog(QStringLiteral("SendGetTellNoエラー COM") + QString::number(p->PortNo) +
                     QStringLiteral(" E.Message=") + exceptionMessage(e));
        }
    }
}

void MobileSupervisor::confirmOwnNumber(int index, const QString& telNo)
{
    if (SetMobileActive(index, telNo)) {
        // A phone reached only now (or swapped on its cable): its names came with its
        // number; without stored names the phone name window is offered after the check.
        m_namesChanged = true;
        if (!telNo.isEmpty() && !MobileNames::read(telNo).exists() &&
            !m_namesWanted.contains(telNo))
            m_namesWanted << telNo;
    }
}

bool MobileSupervisor::checkHandsFree(int index, const std::function<bool()>& rebuilt)
{
    OfonoPhone* p = handsFree(index);
    const bool wasActive = p->Active;
    if (!p->isConnected()) {
        // oFono was not there (or not yet): try again, as a closed serial port is reopened.
        try {
            p->Connect(p->PortNo);
        } catch (const RibbotaError& e) {
            writeLog(QStringLiteral("Connectエラー ") + p->portName() +
                     QStringLiteral(" E.Message=") + e.message());
            return !rebuilt();
        }
    } else {
        const bool answered = p->refresh();
        // The wait may have seen the table rebuilt: p is gone then.
        if (rebuilt())
            return false;
        if (!answered)
            writeLog(QStringLiteral("GetModems not answered ") + p->portName());
    }
    if (rebuilt())
        return false;
    const QString telNo = ownNumberOf(p);
    writeLog(p->reachable() ? QStringLiteral("FTelNo=") + telNo
                            : QStringLiteral("not ActiveCheck ") + p->portName());
    confirmOwnNumber(index, telNo);
    if (wasActive != p->Active)
        Q_EMIT phoneStateChanged();
    return true;
}

// ---- start-up and the port list window ------------------------------------------------------

bool MobileSupervisor::startUpPhones()
{
    FreeMobileCom();
    InitMobileCom();
    if (phoneCount() > 0)
        return false;
    return prompter().ask(PromptIcon::Error, kNoPortsQuestion, PromptButtons::YesNo) ==
           PromptAnswer::Yes;
}

void MobileSupervisor::startSupervision()
{
    DeviceWait::pause();
    m_timer.setInterval(500);
    m_timer.start();
}

void MobileSupervisor::beginPortSettings()
{
    writeLog(QStringLiteral("TfrmMain.btnPortClick"));
    m_timer.stop();
}

void MobileSupervisor::endPortSettings()
{
    DeviceWait::pause();
    m_timer.setInterval(500);
    m_timer.start();
}
