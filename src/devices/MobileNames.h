#pragma once

#include <QString>

// A phone's names, kept under its own number: "ID" (the number; the entry exists when this is
// not empty), "NAME" (display name) and "READ" (spoken name).
struct TMobileName
{
    QString id;
    QString name;
    QString read;
    bool exists() const { return !id.isEmpty(); }
};

// The phone names in the registry stand-in, key "Software\kanterra\ribbota3\mobile\<number>".
// Reading looks in the user's hive first and in the machine's hive when the user's entry has
// no "ID"; writing goes to the user's hive, then to the machine's (a failure there is ignored).
class MobileNames
{
public:
    static QString keyOf(const QString& telNo);
    static TMobileName read(const QString& telNo);
    // Throws IniWriteError when the user's hive cannot be written.
    static void write(const QString& telNo, const QString& name, const QString& read);
};
