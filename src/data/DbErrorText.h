#pragma once

#include <QString>

class FbError;

// What the user is told when the database refuses something: a Japanese sentence that names
// the cause (too long, already there, still in use, changed at another workstation, the
// connection lost) and the field when it is known. The engine's own text belongs in the log.
namespace DbErrorText {

// field: the input's label as the window shows it (empty when the window does not know it).
QString forUser(const FbError& error, const QString& field = {});

// The column the engine names in a key violation ("Problematic key value is ("IF_NO" = 1)"),
// empty when it names none.
QString keyColumn(const QString& engineText);

} // namespace DbErrorText
