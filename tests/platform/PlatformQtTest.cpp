#include <gtest/gtest.h>

#include <QStringList>

#include "platform/CodePage.h"
#include "platform/CodePageQt.h"
#include "platform/DialogsQt.h"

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
