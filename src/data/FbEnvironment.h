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

} // namespace FbEnvironment
