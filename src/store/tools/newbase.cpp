// lexaro-newbase PATH: creates a new, empty word base at PATH.
#include "store/uSchema.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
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
