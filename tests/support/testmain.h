#ifndef DRAGNDROP_TESTMAIN_H
#define DRAGNDROP_TESTMAIN_H

#include <QApplication>
#include <QLocale>
#include <QTest>

// A QApplication on the offscreen platform with a fixed locale, so that texts
// compare the same on every machine.
#define DRAGNDROP_TEST_MAIN(TestClass)                                                             \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QLocale::setDefault(QLocale::c());                                                         \
        QApplication app(argc, argv);                                                              \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

#endif
