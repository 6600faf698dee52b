#include <QtTest>
class TstX : public QObject { Q_OBJECT
private slots:
    void placeholder() {}
};
QTEST_MAIN(TstX)
#include "tst_settingsdlg.moc"
