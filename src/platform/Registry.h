#pragma once

#include "platform/IniFile.h"

#include <QString>
#include <QStringList>

// The registry stand-in: two INI files, one per hive. A registry key is a section named by its
// full path ("Software\kanterra\ribbota3\Initialize"), each value a key of that section.
enum class RegistryHive
{
    CurrentUser,
    LocalMachine
};

class Registry
{
public:
    explicit Registry(RegistryHive hive);
    // A hive stored in an explicit file (tests, tools).
    explicit Registry(const QString& filePath);

    bool keyExists(const QString& key) const;
    QString readValue(const QString& key, const QString& name,
                      const QString& defaultValue = {}) const;
    // True when the value exists (an empty value exists too).
    bool valueExists(const QString& key, const QString& name) const;
    void writeValue(const QString& key, const QString& name, const QString& value);
    void deleteValue(const QString& key, const QString& name);
    void deleteKey(const QString& key);
    QStringList valueNames(const QString& key) const;
    // Names of the direct subkeys of key.
    QStringList subKeys(const QString& key) const;

    const QString& filePath() const { return m_ini.path(); }

private:
    IniFile m_ini;
};
