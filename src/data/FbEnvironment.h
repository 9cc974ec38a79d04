#pragma once

#include <QString>

namespace Firebird {
class IMaster;
class IUtil;
class IProvider;
} // namespace Firebird

// The Firebird client library as this program uses it. Before the first call into the
// library the process environment is prepared:
//  - FIREBIRD (the client's root folder with firebird.conf, firebird.msg, intl/ and plugins/,
//    among them the embedded engine Engine12) is set to the installed root when it is not
//    set, so a plain file path opens the database inside the process;
//  - FIREBIRD_LOCK is set to a folder of the user's own when it is not set, so a user who is
//    not root can open a database embedded (the library's default /tmp/firebird belongs to
//    whoever made it first).
namespace FbEnvironment {

// Idempotent; called by every entry point below.
void prepare();

// The root folder found for the client library (empty when none was found).
QString rootDir();
// The lock folder in effect (FIREBIRD_LOCK).
QString lockDir();

Firebird::IMaster* master();
Firebird::IUtil* util();
// The dispatcher: routes "host:path" to the remote provider and a plain path to the engine.
Firebird::IProvider* provider();

// The client library answers SIGINT and SIGTERM itself: when the engine is loaded it puts
// a handler of its own before the program's, and a thread of its own then shuts every
// connection down while the main thread may be in the middle of a statement or a detach,
// which hangs or crashes the process. A program that handles SIGINT, SIGTERM and SIGHUP
// itself calls this once its handlers are in place: they are put back after every attach
// (the engine and the remote provider load on the first one), and the library's shutdown on
// a signal is declined should a signal come in between. The program then closes its
// connections in its own order. Programs without a handler keep the library's behaviour.
void leaveSignalsToApplication();
// Called after each attach; puts the program's handlers back when the library replaced them.
void reclaimSignals();

} // namespace FbEnvironment
