// main of the test programs that need widgets: one QApplication for the whole
// program, on the offscreen platform unless the caller chose another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A home of the program's own, so its data and configuration folders
    // (the unsaved-text journal, the state file) are nobody else's: a copy
    // that a test leaves behind (a project left unsaved) is never offered
    // to a test of another program running beside it or after it. Child
    // processes the tests start share it.
    QTemporaryDir home;
    if (home.isValid()) qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // The program's data folder (the unsaved-text journal) away from the user's.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
