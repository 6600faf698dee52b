// Must not compile as core code: a GUI header through its module folder.
#include <QtGui/QColor>
