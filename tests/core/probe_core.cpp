// Compiles as core code: Qt Core's headers stay reachable behind the guard.
#include <QString>
#include <QtCore/QStringList>

QStringList probeCore() {
    return {QString()};
}
