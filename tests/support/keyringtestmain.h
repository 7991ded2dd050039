#pragma once

#include "keyringsession.h"

#ifdef QT_WIDGETS_LIB
#include <QApplication>
using KeyringTestApplication = QApplication;
#else
#include <QCoreApplication>
using KeyringTestApplication = QCoreApplication;
#endif
#include <QTest>

// A QtTest main for suites that use the credential store: outside a private keyring session the
// program starts itself again inside one, so that no test touches the user's own keyring.
#define CORVANTIS_KEYRING_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        if (!corvantis::test::inside_private_keyring()) {                                                              \
            QStringList command;                                                                                       \
            for (int i = 0; i < argc; ++i)                                                                             \
                command.append(QString::fromLocal8Bit(argv[i]));                                                       \
            return corvantis::test::run_in_private_keyring(command);                                                   \
        }                                                                                                              \
        KeyringTestApplication application(argc, argv);                                                                \
        TestClass suite;                                                                                               \
        return QTest::qExec(&suite, argc, argv);                                                                       \
    }
