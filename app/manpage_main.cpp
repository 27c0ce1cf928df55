// Writes the manual page knobwerk.1 from the program's option table.
//
//   knobwerk_manpage OUT.1
#include <QFile>
#include <cstdio>

#include "app/options.h"
#include "panel/qt_text.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: knobwerk_manpage OUT.1\n");
        return 2;
    }
    QFile out(kw::toQString(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(kw::manPage().toUtf8()) < 0 || !out.flush()) {
        std::fprintf(stderr, "knobwerk_manpage: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
