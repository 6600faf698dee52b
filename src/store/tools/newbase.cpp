// lexaro-newbase PATH: creates a new, empty word base at PATH.
#include "store/uSchema.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // An option is never taken for a file name ("./-name" reaches such a file).
    if (args.size() != 2 || args[1].startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "usage: lexaro-newbase PATH\n");
        return 2;
    }
    QString error;
    if (!CreateWordBase(args[1], &error)) {
        std::fprintf(stderr, "lexaro-newbase: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
