/*
 * Sends every exception through one handler, which logs the technical message, shows the user text
 * through the prompter, then passes the technical message to the hook set by
 * setAppExceptionReconnect. runGuarded runs one step, catches whatever it throws and hands that to
 * the same handler, so the caller can go on with its next step.
 */
#include "app/AppException.h"

#include "app/Errors.h"
#include "app/OpLog.h"
#include "app/Prompter.h"

#include <QDebug>

namespace {

// A function-local static, so the hook exists and is empty before anyone installs one; handle
// skips an empty hook.
std::function<void(const QString&)>& reconnectHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

} // namespace

void setAppExceptionReconnect(std::function<void(const QString&)> hook)
{
    reconnectHook() = std::move(hook);
}

namespace {

void handle(const QString& message, const QString& shown)
{
    try {
        writeLogAlways(QStringLiteral("This is on AppException Proc., E.Message=") + message);
    } catch (...) {
        // The log itself failed: say so on stderr, the user still sees the message.
        qWarning().noquote() << "AppException (log not writable):" << message;
    }
    prompter().error(shown);
    if (reconnectHook()) {
        try {
            reconnectHook()(message);
        } catch (...) {
            // A failing reconnect must not throw out of the handler.
        }
    }
}

} // namespace

void handleAppException(const QString& message)
{
    handle(message, message);
}

void handleAppException(const std::exception& e)
{
    handle(exceptionMessage(e), userMessage(e));
}

bool runGuarded(const QString& what, const std::function<void()>& step)
{
    QString message;
    QString shown;
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        message = exceptionMessage(e);
        shown = userMessage(e);
    } catch (...) {
        message = shown = QStringLiteral("不明なエラーが発生しました。");
    }
    // Logging the failed step can throw too; that is swallowed so the error is still shown and
    // passed to the hook.
    try {
        writeLogAlways(what + QStringLiteral(" failed"));
    } catch (...) {
    }
    handle(message, shown);
    return false;
}
