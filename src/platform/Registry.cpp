/*
 * Stores registry-style keys and values in an IniFile. A key is a section named by its backslash
 * path, and a value is an entry of that section. Each Registry works on one hive file, chosen by
 * hive or given as a path. Subkeys are not stored on their own but derived from the section names
 * that start with the parent's path.
 */
#include "platform/Registry.h"

#include "platform/AppPaths.h"

namespace {

QString hivePath(RegistryHive hive)
{
    return hive == RegistryHive::CurrentUser ? AppPaths::userHivePath()
                                             : AppPaths::machineHivePath();
}

} // namespace

Registry::Registry(RegistryHive hive) : m_ini(hivePath(hive)) {}

Registry::Registry(const QString& filePath) : m_ini(filePath) {}

bool Registry::keyExists(const QString& key) const
{
    // Case-insensitive, so "software\x" finds the section "Software\x".
    return m_ini.sections().contains(key, Qt::CaseInsensitive);
}

QString Registry::readValue(const QString& key, const QString& name,
                            const QString& defaultValue) const
{
    return m_ini.readString(key, name, defaultValue);
}

bool Registry::valueExists(const QString& key, const QString& name) const
{
    return m_ini.keys(key).contains(name, Qt::CaseInsensitive);
}

void Registry::writeValue(const QString& key, const QString& name, const QString& value)
{
    // Reading a value takes off the blanks and one pair of quotes around it. A value that this
    // would change is written in double quotes, so it reads back exactly as written.
    const QChar first = value.isEmpty() ? QChar() : value.front();
    // For example 'abc', quotes included, would read back as abc, so it is stored as "'abc'"; " a"
    // would lose its blank and is stored as " a" inside double quotes.
    const bool quoted =
        value.size() >= 2 && (first == u'"' || first == u'\'') && value.back() == first;
    if (value != value.trimmed() || quoted)
        m_ini.writeString(key, name, u'"' + value + u'"');
    else
        m_ini.writeString(key, name, value);
}

void Registry::deleteValue(const QString& key, const QString& name)
{
    m_ini.deleteKey(key, name);
}

void Registry::deleteKey(const QString& key)
{
    m_ini.deleteSection(key);
}

QStringList Registry::valueNames(const QString& key) const
{
    return m_ini.keys(key);
}

QStringList Registry::subKeys(const QString& key) const
{
    // Key "A" gives prefix "A\": sections "A\B", "A\B\C" and "A\D" yield B and D, each once, and B
    // is found even when only "A\B\C" exists. Section "AB" does not match.
    const QString prefix = key + QLatin1Char('\\');
    QStringList out;
    for (const QString& s : m_ini.sections()) {
        if (!s.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString rest = s.mid(prefix.size());
        const QString child = rest.section(QLatin1Char('\\'), 0, 0);
        // A section such as "A\" or "A\\x" yields an empty child, which is skipped.
        if (!child.isEmpty() && !out.contains(child, Qt::CaseInsensitive))
            out << child;
    }
    return out;
}
