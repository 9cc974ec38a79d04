/*
 * Loads and stores the main window's placement and the export paths and flags as string values
 * under kInitKey in the current-user hive. Integers are stored as decimal text and flags as "1" or
 * "0", so read returns what write stored. placeOnMonitor is a separate check on the stored corner.
 */
#include "app/RegistrySettings.h"

#include "platform/Registry.h"

namespace RegistryStore {

namespace {

// A missing value, or text that is not a whole number such as "abc", gives def.
int readInt(const Registry& r, const char* name, int def)
{
    bool ok = false;
    const int v = r.readValue(kInitKey, QLatin1String(name)).toInt(&ok);
    return ok ? v : def;
}

bool readBool(const Registry& r, const char* name, bool def)
{
    const QString v = r.readValue(kInitKey, QLatin1String(name));
    // Any text other than "1", such as "true", reads as false.
    if (v.isEmpty())
        return def;
    return v == QLatin1String("1");
}

} // namespace

RegistrySettings read(int designWidth)
{
    RegistrySettings s;
    s.width = designWidth;
    const Registry r(RegistryHive::CurrentUser);
    s.windowState = readInt(r, "frmMainWindowState", 0);
    s.left = readInt(r, "frmMainLeft", 0);
    s.top = readInt(r, "frmMainTop", 0);
    s.height = readInt(r, "frmMainHeight", 250);
    s.width = readInt(r, "frmMainWidth", designWidth);
    s.actWidth = readInt(r, "frmMainActWidth", 0);
    s.expPath = r.readValue(kInitKey, QStringLiteral("ExpPath"));
    s.expTaiPath = r.readValue(kInitKey, QStringLiteral("ExpTaiPath"));
    s.expCustPath = r.readValue(kInitKey, QStringLiteral("ExpCustPath"));
    s.expTelsPath = r.readValue(kInitKey, QStringLiteral("ExpTelsPath"));
    s.exportDelCrlfTel = readBool(r, "ExportDelCrlfTel", true);
    s.exportDelCrlfTai = readBool(r, "ExportDelCrlfTai", true);
    s.exportDelCrlfCust = readBool(r, "ExportDelCrlfCust", true);
    return s;
}

bool write(const RegistrySettings& s)
{
    // The first std::exception ends the remaining writes and returns false; nothing here undoes
    // the values written before it.
    try {
        Registry r(RegistryHive::CurrentUser);
        const auto w = [&r](const char* name, const QString& v) {
            r.writeValue(kInitKey, QLatin1String(name), v);
        };
        const auto b = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
        w("frmMainWindowState", QString::number(s.windowState));
        w("frmMainLeft", QString::number(s.left));
        w("frmMainTop", QString::number(s.top));
        w("frmMainHeight", QString::number(s.height));
        w("frmMainWidth", QString::number(s.width));
        w("frmMainActWidth", QString::number(s.actWidth));
        w("ExpPath", s.expPath);
        w("ExpTaiPath", s.expTaiPath);
        w("ExpCustPath", s.expCustPath);
        w("ExpTelsPath", s.expTelsPath);
        w("ExportDelCrlfTel", b(s.exportDelCrlfTel));
        w("ExportDelCrlfTai", b(s.exportDelCrlfTai));
        w("ExportDelCrlfCust", b(s.exportDelCrlfCust));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QPoint placeOnMonitor(QPoint topLeft, const QList<QRect>& monitors)
{
    // QRect::contains includes the edges. On one 1920x1080 monitor at 0,0, the point 1919,1079 is
    // kept, while 1920,0 gives 0,0, as does an empty monitor list.
    for (const QRect& m : monitors) {
        if (m.contains(topLeft))
            return topLeft;
    }
    return {0, 0};
}

} // namespace RegistryStore
