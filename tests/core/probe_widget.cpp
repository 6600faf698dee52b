// Must not compile as core code: a widget header by its plain name.
#include <QWidget>
