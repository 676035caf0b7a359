#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <memory>

#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/DialogsQt.h"
#include "platform/TranslationsQt.h"

TEST(CodePageQt, AllBytesRoundTripAndStrangersBecomeQuestionMarks) {
    std::string all;
    for (int b = 0; b < 256; ++b) all.push_back(char(b));
    QString q = ToQt(all);
    ASSERT_EQ(q.size(), 256);
    EXPECT_EQ(q[0xA8], QChar(0x0401));  // Ё
    EXPECT_EQ(q[0x98], QChar(0x0098));  // the one unassigned byte keeps its place
    EXPECT_EQ(FromQt(q), all);
    EXPECT_EQ(FromQt(QStringLiteral("д中😀e")), Cp("д??e"_cp));
}

TEST(CodePageQt, FiltersBecomeQtFilters) {
    EXPECT_EQ(QtFilters(Cp("TAVELIN Проект|*.xml|Модуль|*.pua|Другие|*.*"_cp)),
              (QStringList{QStringLiteral("TAVELIN Проект (*.xml)"), QStringLiteral("Модуль (*.pua)"),
                           QStringLiteral("Другие (*)")}));
}

// The toolkit speaks Russian: its standard buttons, the text fields' context
// menu, the editor component's context menu (ours), and the folder browser
// starts in the user's home folder, read off what each dialog shows.
TEST(TranslationsQt, StandardDialogsSpeakRussian) {
    ASSERT_TRUE(InstallRussianTranslations(*QCoreApplication::instance())) << "qt6-translations-l10n is not installed";
    // The message boxes' buttons are the standard buttons, named by the same texts.
    QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel |
                         QDialogButtonBox::Ok);
    EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
    EXPECT_EQ(box.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Отмена"));
    QLineEdit field;
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) texts << a->text().section(QLatin1Char('\t'), 0, 0);  // without the shortcut
    EXPECT_TRUE(texts.join(QLatin1Char('|')).contains(QStringLiteral("Копировать")))
        << texts.join(QLatin1Char('|')).toStdString();
    for (const QString& t : texts)
        EXPECT_FALSE(t.contains(QRegularExpression(QStringLiteral("[A-Za-z]{3}")))) << t.toStdString();
    EXPECT_EQ(QCoreApplication::translate("QsciScintilla", "&Copy"), QStringLiteral("&Копировать"));
    EXPECT_EQ(QCoreApplication::translate("QsciScintilla", "Select All"), QStringLiteral("Выделить все"));

    // The folder browser: Russian, in the home folder.
    TQtDialogs dialogs(nullptr);
    QString seen;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        // Only the platform layer knows the dialog's class: the test reads
        // what the user sees, the folder in its "look in" box.
        auto* fd = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(fd, nullptr);
        ASSERT_TRUE(fd->inherits("QFileDialog"));
        auto* lookIn = fd->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        ASSERT_NE(lookIn, nullptr);
        seen = QDir(lookIn->currentText()).absolutePath();
        for (QPushButton* b : fd->findChildren<QPushButton*>())
            if (b->isVisible()) buttons << b->text();
        fd->reject();
    });
    EXPECT_FALSE(dialogs.BrowseFolder());
    EXPECT_EQ(seen, QDir::homePath());
    EXPECT_TRUE(buttons.join(QLatin1Char('|')).contains(QStringLiteral("Отмена")))
        << buttons.join(QLatin1Char('|')).toStdString();
}
