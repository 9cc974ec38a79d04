/*
 * Stores a phone's number, display name and spoken name as three values under a key built from its
 * number, in the user's hive and a machine-wide copy.
 */
#include "devices/MobileNames.h"

#include "platform/Registry.h"

namespace {

TMobileName readFrom(const Registry& reg, const QString& key)
{
    return {reg.readValue(key, QStringLiteral("ID")), reg.readValue(key, QStringLiteral("NAME")),
            reg.readValue(key, QStringLiteral("READ"))};
}

void writeTo(Registry& reg, const QString& key, const QString& telNo, const QString& name,
             const QString& read)
{
    reg.writeValue(key, QStringLiteral("ID"), telNo);
    reg.writeValue(key, QStringLiteral("NAME"), name);
    reg.writeValue(key, QStringLiteral("READ"), read);
}

} // namespace

QString MobileNames::keyOf(const QString& telNo)
{
    // The number is appended as it is; an empty one gives the parent key itself.
    return QStringLiteral("Software\\kanterra\\ribbota3\\mobile\\") + telNo;
}

TMobileName MobileNames::read(const QString& telNo)
{
    const QString key = keyOf(telNo);
    const TMobileName user = readFrom(Registry(RegistryHive::CurrentUser), key);
    // A user entry without "ID" counts as absent, even if it holds a name.
    if (user.exists())
        return user;
    return readFrom(Registry(RegistryHive::LocalMachine), key);
}

void MobileNames::write(const QString& telNo, const QString& name, const QString& read)
{
    const QString key = keyOf(telNo);
    Registry user(RegistryHive::CurrentUser);
    // Outside the try: a failure here reaches the caller and the machine write is not tried.
    writeTo(user, key, telNo, name, read);
    try {
        Registry machine(RegistryHive::LocalMachine);
        writeTo(machine, key, telNo, name, read);
    } catch (const std::exception&) {
        // The machine's copy is a convenience for other users of this computer.
    }
}
